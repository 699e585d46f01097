// The goals a learner reaches by choosing words (page/rules/goals.js), under node:
// each kind on short sessions played by the program's rule (met, met late,
// not met, no longer possible, an abort), and a challenge link read, with
// what it says of each field it cannot read.
'use strict';

const path = require('path');
const { checker } = require('./node_kit.js');
const view = process.argv[2] || path.join(__dirname, '..', 'page', 'rules');
global.hashprobeFormat = require(path.join(view, 'format.js'));
global.hashprobeSentences = require(path.join(view, 'sentences.js'));
const replay = require(path.join(view, 'replay.js'));
const goals = require(path.join(view, 'goals.js'));
const { dataOf } = require('./played_sessions.js');

const check = checker();
const { expect } = check;

const goalOf = (fields) => {
  const { goal, error } = goals.parse(fields);
  if (error) throw new Error(fields + ': ' + error);
  return goal;
};

// [link fields, M, words as [word, home], told (default all), ended, result]
const CASES = [
  ['goal=collide', 11, [[0, 3], [1, 3]], undefined, false, { state: 'met', step: 2 }],
  ['goal=collide', 11, [[0, 3], [1, 4], [2, 4]], undefined, false, { state: 'met', step: 3 }],
  // The word met again at home is no collision of two words.
  ['goal=collide', 11, [[0, 3], [0, 3]], undefined, false, { state: 'open', left: Infinity }],
  ['goal=collide', 11, [[0, 3], [0, 3]], undefined, true, { state: 'missed', why: 'the program has ended' }],
  // In predict mode only the steps told count.
  ['goal=collide', 11, [[0, 3], [1, 3]], 1, false, { state: 'open', left: Infinity }],
  ['goal=collide&words=1', 11, [[0, 3], [1, 3]], undefined, false, { state: 'missed', why: 'the one word allowed is used' }],
  ['goal=collide&words=3', 11, [[0, 3], [1, 5]], undefined, false, { state: 'open', left: 1 }],
  ['goal=home:5', 11, [[0, 3], [1, 5]], undefined, false, { state: 'met', step: 2 }],
  ['goal=home:0&size=11', 11, [[0, 3]], undefined, false, { state: 'open', left: Infinity }],
  ['goal=home:0&size=10', 11, [[0, 0]], undefined, false, { state: 'other size', size: 10 }],
  // 3 taken: the word walks on 5, to slot 8.
  ['goal=land:8', 11, [[0, 3], [1, 3]], undefined, false, { state: 'met', step: 2 }],
  ['goal=land:3', 11, [[0, 3], [1, 3]], undefined, false, { state: 'met', step: 1 }],
  // Slots 3 and 8 taken, then 2 (13 mod 11) free: three slots looked at.
  ['goal=walk:3', 11, [[0, 3], [1, 3], [2, 3]], undefined, false, { state: 'met', step: 3 }],
  ['goal=walk:4', 11, [[0, 3], [1, 3], [2, 3]], undefined, false, { state: 'open', left: Infinity }],
  // M = 17: the walk order is 0, 5, 10, 15, 3, ...; 0, 5 and 10 in a row.
  ['goal=cluster:3', 17, [[0, 0], [1, 10], [2, 1], [3, 5]], undefined, false, { state: 'met', step: 4 }],
  ['goal=cluster:3', 17, [[0, 0], [1, 10], [2, 1]], undefined, false, { state: 'open', left: Infinity }],
  ['goal=cluster:20', 17, [[0, 0]], undefined, false, { state: 'missed', why: 'a table of 17 slots has no room for it' }],
  ['goal=same-home:3', 11, [[0, 3], [1, 3], [0, 3], [2, 3]], undefined, false, { state: 'met', step: 4 }],
  ['goal=same-home:3', 11, [[0, 3], [1, 3], [0, 3]], undefined, false, { state: 'open', left: Infinity }],
  // M = 10: 7 and 2 taken, a third word from 7 walks between them and aborts.
  ['goal=abort:3&size=10', 10, [[0, 7], [1, 7], [2, 7]], undefined, false, { state: 'met', step: 3 }],
  ['goal=abort:2&size=10', 10, [[0, 7], [1, 7], [2, 7]], undefined, false, { state: 'missed', why: 'the 2 words allowed are used' }],
  ['goal=abort:5', 10, [[0, 7], [1, 2]], undefined, false, { state: 'open', left: 3 }],
  ['goal=full', 3, [[0, 0], [1, 0], [2, 2]], undefined, false, { state: 'met', step: 3 }],
  ['goal=full', 10, [[0, 7], [1, 7], [2, 7]], undefined, false, { state: 'missed', why: 'the program aborted at step 3' }],
];
for (const [fields, M, words, told, ended, want] of CASES) {
  const session = replay.create(dataOf(M, words));
  expect(fields + ', M = ' + M + ', ' + JSON.stringify(words) + (told ? ', ' + told + ' told' : ''),
         goals.check(goalOf(fields), session, told === undefined ? session.stepCount : told, ended), want);
}
expect('no table yet', goals.check(goalOf('goal=collide'), replay.create({ ...dataOf(10, []), M: 0 }), 0, false), { state: 'waiting' });

// A link's goal read, and what it says of what it cannot read.
const LINKS = [
  ['#goal=abort:3&size=10', { goal: { kind: 'abort', target: 3, size: 10, words: 3 } }],
  ['goal=full&input=10%0Acat', { goal: { kind: 'full', target: 0, size: 0, words: 0 } }],
  ['goal=home:4&size=10&words=2', { goal: { kind: 'home', target: 4, size: 10, words: 2 } }],
  ['goal=same-home:2', { goal: { kind: 'same-home', target: 2, size: 0, words: 0 } }],
  ['input=cat', { error: 'The challenge link names no goal: it needs goal= and one of ' + goals.SYNTAX + '.' }],
  ['goal=explode', { error: 'The challenge link\u2019s goal \u201cexplode\u201d is not one this page knows: ' + goals.SYNTAX + '.' }],
  ['goal=collide:3', { error: 'The challenge link\u2019s goal \u201ccollide:3\u201d is not one this page knows: ' + goals.SYNTAX + '.' }],
  ['goal=walk', { error: 'The challenge link\u2019s goal \u201cwalk\u201d is not one this page knows: ' + goals.SYNTAX + '.' }],
  ['goal=walk:0', { error: 'The challenge link\u2019s goal \u201cwalk:0\u201d needs a whole number from 1 after \u201cwalk:\u201d.' }],
  ['goal=same-home:1', { error: 'The challenge link\u2019s goal \u201csame-home:1\u201d needs a whole number from 2 after \u201csame-home:\u201d.' }],
  ['goal=home:-1', { error: 'The challenge link\u2019s goal \u201chome:-1\u201d needs a whole number after \u201chome:\u201d.' }],
  ['goal=home:12&size=10', { error: 'The challenge link\u2019s goal \u201chome:12\u201d names slot 12, but a table of 10 slots has slots 0 to 9.' }],
  ['goal=full&size=0', { error: 'The challenge link\u2019s size \u201c0\u201d is not a table size from 1 to 2,147,483,647.' }],
  ['goal=full&size=2147483648', { error: 'The challenge link\u2019s size \u201c2147483648\u201d is not a table size from 1 to 2,147,483,647.' }],
  ['goal=full&words=none', { error: 'The challenge link\u2019s words \u201cnone\u201d is not a number of words from 1.' }],
];
for (const [fields, want] of LINKS) expect('the link ' + fields, goals.parse(fields), want);

// Every built-in challenge is a goal the page can read, and says itself.
for (const challenge of goals.CHALLENGES) {
  const { goal, error } = goals.parse(challenge.link);
  expect(challenge.title + ': its link reads', error, undefined);
  if (goal) expect(challenge.title + ': a sentence', /^[A-Z].*\.$/.test(goals.describe(goal)), true);
}
expect('at least six challenges', goals.CHALLENGES.length >= 6, true);

// What the hints claim of the fold holds: by the program's rule, apart
// from the page's code (tests/dialogue_model.py's my_hash, here in short).
{
  const homeOf = (word, M) => {
    let sum = 0;
    [...Buffer.from(word, 'latin1')].forEach((byte, k) => { sum = (sum + (((byte ^ 0x80) - 0x80) << (8 * (k % 4)))) >>> 0; });
    return sum % M;
  };
  expect('the hints: cat and nat share a home slot of 11', homeOf('cat', 11), homeOf('nat', 11));
  expect('the hints: so does yat', homeOf('yat', 11), homeOf('cat', 11));
  expect('the hints: dat is one slot on from cat in 13', homeOf('dat', 13), (homeOf('cat', 13) + 1) % 13);
  const hints = goals.CHALLENGES.map((challenge) => challenge.hint).join(' ');
  expect('the hints name those words', ['cat and nat', 'cat, nat and yat', 'mod 13'].every((text) => hints.includes(text)), true);
}

// The record to copy.
{
  const session = replay.create(dataOf(10, [[0, 7], [1, 7], [2, 7]]));
  const goal = goalOf('goal=abort:3&size=10');
  expect('the record', goals.record(goal, session, 3, goals.check(goal, session, 3, true), 'Break the program'),
         'hashprobe challenge: Break the program\nGoal: Make the program abort within 3 words (M = 10).\n' +
         'Table size: M = 10\nWords (3): w0 w1 w2\nResult: Met at step 3: it took 3 words.\n');
}

check.done();
