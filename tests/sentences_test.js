// The page's sentences that count and list things (page/rules/sentences.js, and
// those of the walk order and the walks' costs that use it), as tables of
// cases written from the rules: a count with its noun, one or many; a
// list joined by "and" or "or"; none, both, all and the only one of a
// whole; and a walk counted one way throughout (the slots it looks at are
// its home slot and the probe locations it examines; an aborted walk's last
// location is written and never looked at). Tables of M = 1, 5, 10, 20 and
// 1003 slots, at their edges: one slot, chains of one slot, a home slot at
// the end of its row, a walk stopped by the limit beside a free slot.
//
//   node sentences_test.js PATH/TO/view
'use strict';
const path = require('path');
const { checker } = require('./node_kit.js');
const view = path.resolve(process.argv[2]);
const sentences = require(path.join(view, 'sentences.js'));
const replay = require(path.join(view, 'replay.js'));
const walkOrder = require(path.join(view, 'walk_order.js'));
const costRules = require(path.join(view, 'cost.js'));
const { dataOf } = require('./played_sessions.js');

const check = checker();
const { expect } = check;
// Sessions of words given as [word index, home slot], played by the program's rule.
const sessionOf = (M, words) => replay.create(dataOf(M, words));
const said = (order, i) => order.describe(i, true).map((s) => s.text);
const figure = (session, name) => Object.fromEntries(session.figures())[name];

// ---- Lists, choices and shares ------------------------------------------------

for (const [items, all, one] of [
  [[], '', ''],
  [['a'], 'a', 'a'],
  [['a', 'b'], 'a and b', 'a or b'],
  [['a', 'b', 'c'], 'a, b and c', 'a, b or c'],
]) expect('the list ' + JSON.stringify(items), [sentences.allOf(items), sentences.oneOf(items)], [all, one]);

// Slots a new word's home may be, as alternatives: one is "slot", never "any of".
for (const [slots, text] of [
  [[4], 'slot 4'],
  [[0, 1], 'slot 0 or 1'],
  [[0, 5, 7], 'slot 0, 5 or 7'],
  [[0, 1, 2, 3], 'slot 0, 1, 2 or 3'],
  [[0, 1, 2, 3, 4], 'one of the 5 slots 0, 1, 2, 3, \u2026'],
  [[1000, 2000], 'slot 1,000 or 2,000'],
]) expect('the choice of ' + JSON.stringify(slots), sentences.slotChoice(slots), text);

// [part, whole, said]: none, both, all, and the one slot of a table of one.
for (const [part, total, text] of [
  [0, 10, 'none of the 10 slots taken'],
  [3, 10, '3 of the 10 slots taken'],
  [10, 10, 'all 10 slots taken'],
  [1, 2, '1 of the 2 slots taken'],
  [2, 2, 'both slots taken'],
  [0, 1, 'the one slot free'],
  [1, 1, 'the one slot taken'],
  [1000, 1003, '1,000 of the 1,003 slots taken'],
]) expect(part + ' of ' + total, sentences.partOf(part, total, 'slot', 'slots', 'taken', 'free'), text);

// The histogram's bars: [first, last probe count, words, title].
for (const [first, last, count, title] of [
  [0, 0, 2, '0 probes: 2 words'],
  [1, 1, 1, '1 probe: 1 word'],
  [2, 2, 0, '2 probes: 0 words'],
  [2, 3, 1, '2\u20133 probes: 1 word'],
  [512, 999, 3, '512\u2013999 probes: 3 words'],
  [999, 999, 1, '999 probes: 1 word'],
]) expect('the bar of ' + first + ' to ' + last, sentences.barTitle(first, last, count), title);

// ---- What steps of 5 reach, by M ----------------------------------------------------

// A walk looks at 999 slots at most: its home slot and 998 probe locations.
const LIMITED = 'a walk looks at no more than 999 slots, its home slot and 998 probe locations: ' +
  'the limit is met as it writes the next, before that is looked at';
const ABORTS = 'so an insertion can abort while other slots are still free';
for (const [M, text] of [
  [1, 'M = 1: the one slot is every word\u2019s home slot, and every probe location is that slot again.'],
  [2, 'M = 2 is not a multiple of 5: steps of 5 from the home slot reach every slot.'],
  [7, 'M = 7 is not a multiple of 5: steps of 5 from the home slot reach every slot.'],
  [999, 'M = 999 is not a multiple of 5: steps of 5 from the home slot reach every slot.'],
  [1003, 'M = 1,003 is not a multiple of 5: steps of 5 from the home slot reach every slot, but ' + LIMITED + '.'],
  [5, 'M = 5 is a multiple of 5: a walk moves in steps of 5 and can reach only M / 5 = 1 slot from its home slot ' +
      '(the home slot itself: a step of 5 comes back to it), ' + ABORTS + '.'],
  [10, 'M = 10 is a multiple of 5: a walk moves in steps of 5 and can reach only M / 5 = 2 slots from its home slot ' +
       '(home and home + 5, mod M), ' + ABORTS + '.'],
  [15, 'M = 15 is a multiple of 5: a walk moves in steps of 5 and can reach only M / 5 = 3 slots from its home slot ' +
       '(home, home + 5 and home + 10, mod M), ' + ABORTS + '.'],
  [20, 'M = 20 is a multiple of 5: a walk moves in steps of 5 and can reach only M / 5 = 4 slots from its home slot ' +
       '(home, home + 5, home + 10, \u2026, mod M), ' + ABORTS + '.'],
  // Chains of 999 slots: a walk can look at every one; of 1,000 it cannot.
  [4995, 'M = 4,995 is a multiple of 5: a walk moves in steps of 5 and can reach only M / 5 = 999 slots from its home slot ' +
         '(home, home + 5, home + 10, \u2026, mod M), ' + ABORTS + '.'],
  [5000, 'M = 5,000 is a multiple of 5: a walk moves in steps of 5 and can reach only M / 5 = 1,000 slots from its home slot ' +
         '(home, home + 5, home + 10, \u2026, mod M), ' + ABORTS + '; and ' + LIMITED + '.'],
]) expect('what walks reach, M = ' + M, sentences.reach(M, 5, 999), text);

// ---- The walk order's sentences -----------------------------------------------------

const CLUSTER = ' A cluster is a run of taken slots that every walk into it must cross to its end.';
for (const [M, text] of [
  [1, 'M = 1 is not a multiple of 5, so the walk order is one ring of one slot, slot 0: every probe comes back to it.'],
  [2, 'M = 2 is not a multiple of 5, so the walk order is one ring through both slots, 0, 1; ' +
      'from the ring\u2019s last slot it goes on at its first.'],
  [3, 'M = 3 is not a multiple of 5, so the walk order is one ring through all 3 slots, 0, 2, 1; ' +
      'from the ring\u2019s last slot it goes on at its first.'],
  [7, 'M = 7 is not a multiple of 5, so the walk order is one ring through all 7 slots, 0, 5, 3, 1, \u2026; ' +
      'from the ring\u2019s last slot it goes on at its first.'],
  [5, 'M = 5 is a multiple of 5, so the walk order is five separate chains of M / 5 = 1 slot each, one a row: ' +
      'slot 0, then slot 1, and so on. A walk never leaves its home slot, a chain of its own: every probe comes back to it.'],
  [10, 'M = 10 is a multiple of 5, so the walk order is five separate chains of M / 5 = 2 slots each, one a row: ' +
       'slots 0, 5; then 1, 6; and so on. A walk never leaves its home slot\u2019s chain; from a chain\u2019s last slot it goes on at its first.'],
  [15, 'M = 15 is a multiple of 5, so the walk order is five separate chains of M / 5 = 3 slots each, one a row: ' +
       'slots 0, 5, 10; then 1, 6, 11; and so on. A walk never leaves its home slot\u2019s chain; from a chain\u2019s last slot it goes on at its first.'],
  [20, 'M = 20 is a multiple of 5, so the walk order is five separate chains of M / 5 = 4 slots each, one a row: ' +
       'slots 0, 5, 10, \u2026; then 1, 6, 11, \u2026; and so on. A walk never leaves its home slot\u2019s chain; ' +
       'from a chain\u2019s last slot it goes on at its first.'],
]) expect('the walk order, M = ' + M, walkOrder.of(sessionOf(M, [])).intro(), text + CLUSTER);

// Homes that would abort, one slot or more, one chain or more.
{
  // M = 5: a word at home 2 fills its chain of one slot; the next word there aborts.
  const five = sessionOf(5, [[0, 2], [1, 2]]);
  expect('M = 5: one home slot, its chain full', said(walkOrder.of(five), 1).find((t) => t.includes('would abort')),
         '1 home slot would abort: its chain is full, so the walk from there meets only taken slots, ' +
         'although 4 slots are free in the other chains, which it never reaches.');
  // M = 10: chain 2 is slots 2 and 7; chains 2 and 3 full.
  const ten = sessionOf(10, [[0, 7], [1, 2], [2, 3], [3, 8]]);
  expect('M = 10: two home slots, their chain full', said(walkOrder.of(ten), 2).find((t) => t.includes('would abort')),
         '2 home slots would abort: their chain is full, so the walk from there meets only taken slots, ' +
         'although 8 slots are free in the other chains, which it never reaches.');
  expect('M = 10: four home slots, their 2 chains full', said(walkOrder.of(ten), 4).find((t) => t.includes('would abort')),
         '4 home slots would abort: their 2 chains are full, so the walk from there meets only taken slots, ' +
         'although 6 slots are free in the other chains, which it never reaches.');
  // M = 1: the ring is the one slot.
  const one = sessionOf(1, [[0, 0]]);
  expect('M = 1: the ring full', said(walkOrder.of(one), 1).find((t) => t.includes('would abort')),
         '1 home slot would abort: the ring is full, so the walk from there meets only taken slots.');
}
// The longest clusters and the homes that cross them: one, two or five of them.
for (const [M, words, text] of [
  // Chains of 4 (0, 5, 10, 15 and 1, 6, 11, 16): runs 0, 5 and 1, 6.
  [20, [[0, 0], [1, 5], [2, 1], [3, 6]], 'The longest clusters, the most a walk can cross: 2 clusters of 2 slots each, ' +
     'slots 0 and 5; slots 1 and 6. A new word whose home is slot 0 or 1 looks at 3 slots.'],
  [20, [[0, 0], [1, 5]], 'The longest cluster, the most a walk can cross: 2 slots, slots 0 and 5. ' +
     'A new word whose home is slot 0 looks at 3 slots.'],
  [20, [[0, 0], [1, 1], [2, 2], [3, 3], [4, 4]], 'The longest clusters, the most a walk can cross: 5 clusters of 1 slot each, ' +
     'slot 0; slot 1; slot 2; and 2 more. A new word whose home is one of the 5 slots 0, 1, 2, 3, \u2026 looks at 2 slots.'],
]) {
  const session = sessionOf(M, words);
  expect('M = ' + M + ', ' + words.length + ' words: the longest clusters', said(walkOrder.of(session), words.length).find((t) => t.startsWith('The longest')), text);
}

// A walk along its row, by where its home slot lies: the row's end is no
// place to run to when the walk starts there.
{
  // M = 10, chain 2 in walk order is 2, 7: 7 is the row's end.
  const ten = walkOrder.of(sessionOf(10, [[0, 7], [1, 7]]));
  expect('M = 10: a walk from the row\u2019s end', ten.walkShapeOf(2),
         'Step 2\u2019s walk starts at the row\u2019s end, its home slot 7, and goes on at the row\u2019s start, slot 2.');
  // M = 7, the ring 0, 5, 3, 1, 6, 4, 2: from 4 past 2, the end, to 0.
  const seven = walkOrder.of(sessionOf(7, [[0, 4], [1, 2], [2, 4]]));
  expect('M = 7: a walk to the row\u2019s end and on', seven.walkShapeOf(3),
         'Step 3\u2019s walk runs to the row\u2019s end, slot 2, and goes on at its start, slot 0.');
  // M = 1: the walk of an abort comes back to the one slot.
  const one = sessionOf(1, [[0, 0], [1, 0]]);
  expect('M = 1: an abort round the ring of one slot', walkOrder.of(one).walkShapeOf(2),
         'Step 2\u2019s walk goes round its ring of 1 slot more than once, looking at its one slot again and again, until the limit stops it.');
}

// ---- A walk stopped by the limit, counted one way: M = 1003 -------------------------

// The ring from slot 0 taken to 998 places past it (999 slots), each word at
// its own home; the next word at home 0 looks at those 999, writes its 999th
// probe location, slot 5 * 999 mod 1003 = 983, which is free, and aborts.
{
  const M = 1003, ring = Array.from({ length: 999 }, (_, p) => (5 * p) % M);
  const session = sessionOf(M, ring.map((slot, k) => [k, slot]).concat([[999, 0]]));
  const order = walkOrder.of(session), cost = costRules.costOf(session, order);
  expect('M = 1003: the abort', [session.isAbort(1000), session.probesOf(1000), session.slotOf(1000), session.wordAt(983, 999)],
         [true, 999, 983, -1]);
  const walk = order.walkShapeOf(1000), outcome = sentences.abortOf(session, 1000);
  expect('M = 1003: the abort\u2019s walk along its row', walk,
         'Step 1,000\u2019s walk is a straight run along the row of 999 slots looked at, then its last location, slot 983, ' +
         'written but never looked at: that slot is free, and the word would have gone there.');
  expect('M = 1003: the abort\u2019s outcome', outcome,
         'Aborted: the home slot and the first 998 probe locations were taken; the limit of 1000 collisions came before ' +
         'location 999, slot 983, was looked at (it is free: the word would have gone there), so the word was not saved and ' +
         'the program ended.');
  // Every sentence of the session's walks counts 999 slots looked at, none 1,000.
  const all = [walk, outcome, sentences.reach(M, 5, 999), costRules.storeText(session, cost, 1000), ...said(order, 999),
               sentences.figuresCounts(session)].join(' | ');
  expect('M = 1003: no walk of 1,000 slots', all.match(/1,000 (slots|of them)|at most 1,000/g), null);
  expect('M = 1003: 999 slots looked at, said wherever a walk\u2019s slots are counted',
         ['of 999 slots looked at', 'looked at 999 slots', 'no more than 999 slots', 'looks at 999 slots and aborts']
           .filter((phrase) => !all.includes(phrase)), []);
  expect('M = 1003: the figures of walks, the abort apart',
         [figure(session, 'Mean walk (probes per word)'), figure(session, 'Probe locations written'), figure(session, 'Longest walk')],
         ['0.00', '999', '999 probes']);
}

// ---- What the figures count, the aborted word kept apart ----------------------------

{
  // cat, act, tac in M = 10: homes 7, 7, 7; act goes to 2, and tac finds the
  // chain of 2 and 7 full and aborts after 999 probe locations.
  const session = sessionOf(10, [[0, 7], [1, 7], [2, 7]]);
  const cost = costRules.costOf(session, walkOrder.of(session));
  const verdict = costRules.verdictOf(session, cost).verdict;
  expect('cat act tac: the mean walk of the stores, not of the aborted word',
         [figure(session, 'Mean walk (probes per word)'), figure(session, 'Collisions (home slot taken)'),
          /a walk looked at ([\d.]+) slots on average/.exec(verdict)[1]],
         ['0.50', '2', '1.50']);
  expect('cat act tac: what the figures count', sentences.figuresCounts(session),
         'Collisions (home slot taken): the steps whose home slot held a word, step 3 among them; the program counts one more ' +
         'at each probe location a walk writes, and so met its limit of 1000 at step 3. The mean walk is of the 2 stores, the ' +
         'aborted word left out: 0.50 probe locations, or 1.50 slots looked at with the home slot, as the walks\u2019 cost counts ' +
         'them. The probe locations written and the longest walk count the aborted word\u2019s 999, the last never looked at.');
  expect('cat act tac: the abort\u2019s last location, taken', sentences.abortOf(session, 3),
         'Aborted: the home slot and the first 998 probe locations were taken; the limit of 1000 collisions came before ' +
         'location 999, slot 2, was looked at (it holds a word too), so the word was not saved and the program ended.');
}
for (const [name, M, words, text] of [
  ['one store, no collision', 10, [[0, 3]], 'The mean walk is of the one store: 0.00 probe locations, or 1.00 slots looked at ' +
     'with the home slot, as the walks\u2019 cost counts them.'],
  ['a word found again', 10, [[0, 7], [1, 7], [0, 7]], 'Collisions (home slot taken): the steps whose home slot held a word; ' +
     'the program counts one more at each probe location a walk writes. The mean walk is of the 3 stores: 0.33 probe locations, ' +
     'or 1.33 slots looked at with the home slot, as the walks\u2019 cost counts them.'],
  ['M = 1: the second word aborts, its collision the only one', 1, [[0, 0], [1, 0]], 'Collisions (home slot taken): the steps ' +
     'whose home slot held a word, step 2 alone; the program counts one more at each probe location a walk writes, and so met ' +
     'its limit of 1000 at step 2. The mean walk is of the one store, the aborted word left out: 0.00 probe locations, or 1.00 ' +
     'slots looked at with the home slot, as the walks\u2019 cost counts them. The probe locations written and the longest walk ' +
     'count the aborted word\u2019s 999, the last never looked at.'],
  ['no step', 10, [], ''],
]) expect('what the figures count: ' + name, sentences.figuresCounts(sessionOf(M, words)), text);

// ---- A store's cost at the edges of a whole ---------------------------------------------

for (const [name, M, words, i, phrases] of [
  ['M = 1, the one slot free', 1, [[0, 0]], 1, ['with the one slot free before it']],
  ['M = 5, a chain of one slot', 5, [[0, 2], [1, 3]], 2, ['with 1 of the 5 slots taken before it',
     'Its chain is its home slot alone, free before it']],
  ['M = 10, none taken', 10, [[0, 7]], 1, ['with none of the 10 slots taken before it', 'Its chain of 2 slots held 0 of them']],
  ['M = 10, a word found again in a full chain', 10, [[0, 7], [1, 7], [0, 7]], 3, ['with 2 of the 10 slots taken before it',
     'Its chain of 2 slots held 2 of them']],
]) {
  const session = sessionOf(M, words);
  const text = costRules.storeText(session, costRules.costOf(session, walkOrder.of(session)), i);
  expect('a store\u2019s cost, ' + name, phrases.filter((p) => !text.includes(p)), []);
  expect('a store\u2019s cost, ' + name + ': never "of the 1 slot"', /of the 1 slot\b|1 slots/.test(text), false);
}

check.done();
