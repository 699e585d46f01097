// What a second run of the program, with another table size, is fed
// (web/comparison.js), under node: the size typed, read or refused in one
// line; and runs of the first session's news and the second's, with what
// goes to the second program after each: nothing before its table is made,
// each word once and in order as the first reads it, the end of its input
// once, and nothing after a size it refused.
'use strict';

const path = require('path');
const { checker } = require('./node_kit.js');
const comparison = require(path.resolve(process.argv[2] || path.join(__dirname, '..', 'web', 'comparison.js')));

const check = checker();
const { expect } = check;

// [typed, what parseSize gives]
const SIZES = [
  ['11', { size: 11 }],
  [' 13\n', { size: 13 }],
  ['007', { size: 7 }],
  ['1', { size: 1 }],
  ['2147483647', { size: 2147483647 }],
  ['2147483648', { error: 'A table has at most 2,147,483,647 slots.' }],
  ['99999999999999999999', { error: 'A table has at most 2,147,483,647 slots.' }],
  ['0', { error: 'A table needs at least 1 slot.' }],
  ['000', { error: 'A table needs at least 1 slot.' }],
  ['', { error: 'Type a table size: a whole number of slots, such as 11.' }],
  ['  ', { error: 'Type a table size: a whole number of slots, such as 11.' }],
  ['-5', { error: 'A table size is a whole number of slots, such as 11: not \u201c-5\u201d.' }],
  ['1e3', { error: 'A table size is a whole number of slots, such as 11: not \u201c1e3\u201d.' }],
  ['12.0', { error: 'A table size is a whole number of slots, such as 11: not \u201c12.0\u201d.' }],
  ['0x10', { error: 'A table size is a whole number of slots, such as 11: not \u201c0x10\u201d.' }],
  ['10 cat', { error: 'A table size is a whole number of slots, such as 11: not \u201c10 cat\u201d.' }],
  ['\uff11\uff11', { error: 'A table size is a whole number of slots, such as 11: not \u201c\uff11\uff11\u201d.' }],
];
for (const [typed, want] of SIZES) expect('parseSize(' + JSON.stringify(typed) + ')', comparison.parseSize(typed), want);

// A run: events in order, each with what goes to the second program after it.
//   ['first', words, ended]: the first session has read these words more
//     (steps of the words, as texts), and whether its program has ended;
//   ['second', fields]: the second session's news (merged in);
//   ['exit']: the second program ended.
// Each event's result: [bytes sent (latin1, or null), input ended, feed's state].
const latin1 = (bytes) => (bytes ? Buffer.from(bytes).toString('latin1') : null);
function play(events) {
  const feed = comparison.feed(13);
  const first = { words: [], steps: [] };
  const second = {};
  let firstEnded = false;
  const results = [];
  for (const [kind, a, b] of events) {
    if (kind === 'first') {
      for (const word of a) {
        let index = first.words.indexOf(word);
        if (index < 0) index = first.words.push(word) - 1;
        first.steps.push(index, 0, 0);
      }
      firstEnded = Boolean(b);
    } else if (kind === 'second') {
      Object.assign(second, a);
      feed.second(second);
    } else if (kind === 'exit') feed.exited();
    const { bytes, end } = feed.take(first, firstEnded);
    results.push([latin1(bytes), end, feed.state]);
  }
  return results;
}

const TABLE = { M: 13, retryCount: 0, ending: 'cut' };
// [what it shows, events, results]
const RUNS = [
  ['words wait for the table, then go at once, in order, one a line',
   [['first', ['cat', 'act']], ['second', { M: 0, ending: 'cut', waitingFor: 'size' }], ['second', TABLE], ['first', ['tac']]],
   [[null, false, 'sizing'], [null, false, 'sizing'], ['cat\nact\n', false, 'feeding'], ['tac\n', false, 'feeding']]],
  ['a word read again is a step of its own, and goes again',
   [['second', TABLE], ['first', ['cat', 'cat']], ['first', ['dog', 'cat']]],
   [[null, false, 'feeding'], ['cat\ncat\n', false, 'feeding'], ['dog\ncat\n', false, 'feeding']]],
  ['a byte that is not UTF-8 goes as the byte; other characters as UTF-8',
   [['second', TABLE], ['first', ['\udcffa', 'caf\u00e9', '\ud83d\ude00']]],
   [[null, false, 'feeding'], ['\xffa\ncaf\xc3\xa9\n\xf0\x9f\x98\x80\n', false, 'feeding']]],
  ['the first ended before the table was made: its words, then the end, once',
   [['first', ['cat'], true], ['second', TABLE], ['second', { steps: [0, 7, 0] }], ['first', [], true]],
   [[null, false, 'sizing'], ['cat\n', true, 'feeding'], [null, false, 'feeding'], [null, false, 'feeding']]],
  ['the end follows the last word, and nothing goes after it',
   [['second', TABLE], ['first', ['cat']], ['first', ['act'], true], ['first', ['tac'], true]],
   [[null, false, 'feeding'], ['cat\n', false, 'feeding'], ['act\n', true, 'feeding'], [null, false, 'feeding']]],
  ['no words at all: the end alone',
   [['second', TABLE], ['first', [], true]],
   [[null, false, 'feeding'], [null, true, 'feeding']]],
  ['the size asked for again (no memory for the table): no word goes',
   [['first', ['cat']], ['second', { M: 0, retryCount: 1, ending: 'cut', waitingFor: 'size' }], ['first', ['act'], true]],
   [[null, false, 'sizing'], [null, false, 'failed'], [null, false, 'failed']]],
  ['the second ended before its table: refused',
   [['first', ['cat']], ['second', { M: 0, ending: 'noTableSize' }]],
   [[null, false, 'sizing'], [null, false, 'failed']]],
  ['the second program exited before its table: refused',
   [['first', ['cat']], ['exit']],
   [[null, false, 'sizing'], [null, false, 'failed']]],
  ['the second program exiting after its table (an abort) changes nothing of the feed',
   [['second', TABLE], ['first', ['cat']], ['exit'], ['first', ['act']]],
   [[null, false, 'feeding'], ['cat\n', false, 'feeding'], [null, false, 'feeding'], ['act\n', false, 'feeding']]],
];
for (const [what, events, want] of RUNS) expect(what, play(events), want);

expect('the second program is started with its size, on a line', latin1(comparison.feed(13).input), '13\n');
expect('bytesOfText: a lone low surrogate stands for its byte', comparison.bytesOfText('a\udc80b'),
       ['a', new Uint8Array([0x80]), 'b']);

check.done();
