// The page's expected walk for random home slots (page/rules/expectation.js)
// against walks of random homes: counted over every sequence of homes in
// small rings, and simulated in larger ones, with the limit on the slots a
// walk looks at both out of reach and well within it.
//
//   node expectation_test.js PATH/TO/page/rules/expectation.js
'use strict';
const { chainCosts, largeTable } = require(require('path').resolve(process.argv[2]));

const { checker, seeded } = require('./node_kit.js');
const check = checker();
const expectNear = (what, got, want, tolerance) => check.expectNear(what, got, want, tolerance, { relative: true });

// Words with the given homes go into a ring of L slots by linear probing,
// with no limit. Gives each word's D (taken slots it crossed) and the table.
function fill(L, homes) {
  // next[s]: a slot at or after s that may be free (union-find by halving).
  const next = new Int32Array(L).map((_, s) => s), taken = new Uint8Array(L);
  const find = (s) => {
    while (next[s] !== s) { next[s] = next[next[s]]; s = next[s]; }
    return s;
  };
  const crossed = [];
  for (const home of homes) {
    const slot = find(home);
    crossed.push((slot - home + L) % L);
    taken[slot] = 1;
    next[slot] = (slot + 1) % L;  // never all taken: words fill at most L - 1 slots here
  }
  return { crossed, taken };
}
// The cost of a new word from each home of a table, averaged over the L homes:
// min(1 + D, K), D the taken slots from the home on.
function meanInsertion(L, taken, K) {
  let free = taken.indexOf(0);
  if (free < 0) return K;
  let run = 0, sum = 0;
  for (let k = 1; k <= L; ++k) {  // backwards round the ring from a free slot
    const s = (free - k + L) % L;
    run = taken[s] ? run + 1 : 0;
    sum += Math.min(1 + run, K);
  }
  return sum / L;
}
const meanFound = (crossed, K) => crossed.reduce((s, d) => s + Math.min(1 + d, K), 0) / crossed.length;

// The page's figures with n words in a ring of L.
function page(L, n, K) {
  const chain = chainCosts(L, K);
  for (let k = 0; k < n; ++k) chain.add();
  return { insertion: chain.insertion(), found: chain.found() };
}

// Every one of the L^n sequences of homes: exact.
function everySequence(L, n, K) {
  let insertion = 0, found = 0, count = 0;
  const homes = new Array(n).fill(0);
  for (;;) {
    const { crossed, taken } = fill(L, homes);
    insertion += meanInsertion(L, taken, K);
    if (n) found += meanFound(crossed, K);
    ++count;
    let k = 0;
    while (k < n && ++homes[k] === L) homes[k++] = 0;
    if (k === n) break;
  }
  return { insertion: insertion / count, found: n ? found / count : 1 };
}

// A fixed seed: the same homes every run.
const random = seeded(0x9e3779b9);
function simulated(L, n, K, rounds) {
  let insertion = 0, found = 0;
  for (let r = 0; r < rounds; ++r) {
    const homes = Array.from({ length: n }, () => Math.floor(random() * L));
    const { crossed, taken } = fill(L, homes);
    insertion += meanInsertion(L, taken, K);
    found += meanFound(crossed, K);
  }
  return { insertion: insertion / rounds, found: found / rounds };
}

// Small rings, every sequence of homes, the limit out of reach and within it.
for (const [L, K] of [[1, 999], [2, 999], [3, 999], [5, 999], [7, 999], [7, 3], [6, 2], [8, 4]]) {
  for (let n = 0; n < L && Math.pow(L, n) <= 1e5; ++n) {
    const got = page(L, n, K), want = everySequence(L, n, K);
    expectNear('new word, L = ' + L + ', n = ' + n + ', K = ' + K, got.insertion, want.insertion, 1e-9);
    if (n) expectNear('word found, L = ' + L + ', n = ' + n + ', K = ' + K, got.found, want.found, 1e-9);
  }
}

// Larger rings against a simulation, within 2%: (L, n, K, rounds).
const simulations = [
  [100, 50, 999, 2000],
  [100, 99, 999, 4000],       // one free slot
  [1000, 900, 999, 6000],
  [3000, 2990, 999, 1500],    // walks often reach the limit
  [2000, 1999, 999, 1000],    // one free slot: most walks reach it
  [1200, 1100, 999, 600],
  [400, 390, 25, 2000],       // a low limit, deep into the long runs
  [5000, 3000, 40, 200],
];
for (const [L, n, K, rounds] of simulations) {
  const got = page(L, n, K), want = simulated(L, n, K, rounds);
  const what = 'L = ' + L + ', n = ' + n + ', K = ' + K;
  expectNear('new word against a simulation, ' + what, got.insertion, want.insertion, 0.02);
  expectNear('word found against a simulation, ' + what, got.found, want.found, 0.02);
}

// A full ring: every walk meets the limit; a found word's cost stays finite.
{
  const full = page(7, 7, 999);
  expectNear('a full ring of 7: a new word meets the limit', full.insertion, 999, 0);
  expectNear('a full ring of 7: a word found', full.found, everySequence(7, 6, 999).found * 6 / 7 + everySequence(7, 6, 999).insertion / 7, 1e-9);
}
// The largest table: its walks approach the large-table limit, which a
// thousandth of a percent away from full they still follow.
{
  const L = 2147483647, n = 300000, alpha = n / L;
  const got = page(L, n, 999);
  expectNear('2147483647 slots, 300000 words: a new word', got.insertion, largeTable(alpha, true), 1e-6);
  expectNear('2147483647 slots, 300000 words: a word found', got.found, largeTable(alpha, false), 1e-6);
}

check.done();
