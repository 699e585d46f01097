// Sessions played by the program's rule, apart from the page's code, for
// the tests of the page's rules (walk_rules_test.js, chance_test.js).
'use strict';

const STEP = 5, LIMIT = 1000;

// The steps of words put into a table of M slots, each word given as
// [word index, home slot]: a walk from home looks at home + 5c (mod M) for
// c = 0, 1, ... until it meets a free slot or the word itself; the limit is
// met when the location just written would make LIMIT - 1 looks, before it
// is looked at. { steps (word, home, probes each), ending }.
function play(M, words, limit = LIMIT) {
  const table = new Map();
  const steps = [];
  for (const [word, home] of words) {
    let slot = home, probes = 0;
    while (table.has(slot) && table.get(slot) !== word) {
      ++probes;
      slot = (home + (STEP * probes) % M) % M;
      if (probes + 1 === limit) { steps.push(word, home, probes); return { steps, ending: 'aborted' }; }
    }
    table.set(slot, word);
    steps.push(word, home, probes);
  }
  return { steps, ending: 'inputEnded' };
}
const distinct = (words) => Math.max(-1, ...words.map(([w]) => w)) + 1;
function dataOf(M, words, limit = LIMIT) {
  const { steps, ending } = play(M, words, limit);
  return { M, words: Array.from({ length: distinct(words) }, (_, k) => 'w' + k), steps, ending,
           texts: {}, probeStep: STEP, collisionLimit: limit };
}

module.exports = { STEP, LIMIT, play, dataOf };
