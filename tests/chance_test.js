// What random home slots give a session (page/rules/chance.js), and the verdict
// on its walks that page/rules/cost.js builds on it, against sessions replayed
// here by the program's rules, apart from the page's code: every sequence
// of home slots in small tables, exactly; random homes in larger ones,
// within the simulation's error; how often random sessions are told their
// walks are longer or shorter than chance gives; the cause named in
// sessions made to have one; the sentences as a table of cases.
//
//   node chance_test.js PATH/TO/view
'use strict';
const path = require('path');
const view = path.resolve(process.argv[2]);
const chance = require(path.join(view, 'chance.js'));
const replay = require(path.join(view, 'replay.js'));
const walkOrder = require(path.join(view, 'walk_order.js'));
const { checker, seeded } = require('./node_kit.js');
const costRules = require(path.join(view, 'cost.js'));

const check = checker();
const { expect, expectNear, expectSaid } = check;

const { STEP, LIMIT, play, dataOf } = require('./played_sessions.js');
const LOOKS = LIMIT - 1;
// A deterministic stream of numbers in [0, 1), so that failures repeat.
const random = seeded;

const sessionOf = (M, words) => replay.create(dataOf(M, words));
const costOf = (session) => costRules.costOf(session, walkOrder.of(session));

// pattern: the word of each store, by index; homes: a home for each word.
// The slots each store looks at, up to the store before an abort.
function costsOf(M, pattern, homes) {
  const { steps, ending } = play(M, pattern.map((w) => [w, homes[w]]));
  const costs = [];
  for (let i = 0; i < steps.length; i += 3) costs.push(steps[i + 2] + 1);
  if (ending === 'aborted') costs.pop();  // an abort is no store
  return costs;
}
const firstOfPattern = (pattern) => Int32Array.from(pattern, (w) => pattern.indexOf(w));
const distinctOf = (pattern) => new Set(pattern).size;
// The value below which a share p of the values lies: the least v with at
// least p of them at or below it.
function lowestWith(values, p) {
  const sorted = values.slice().sort((a, b) => a - b);
  let k = 0;
  for (const v of sorted) {
    while (k < sorted.length && sorted[k] <= v) ++k;
    if (k >= p * sorted.length - 1e-9) return v;
  }
  return NaN;
}

// ---- Every sequence of home slots -------------------------------------------

// Each store's mean among the sequences that reach it, and the middle 90%
// of the mean walk over the whole pattern, counted over all M^n sequences.
for (const [M, pattern] of [[7, [0, 1, 2, 3]], [10, [0, 1, 0, 2, 3]], [5, [0, 1, 2, 3, 4, 5]], [3, [0, 1, 2, 0, 3]],
                            [15, [0, 1, 2]], [1, [0, 0, 0]], [11, [0, 1, 2, 3]], [2, [0, 1, 1, 0]]]) {
  const words = distinctOf(pattern), count = pattern.length;
  const sums = new Array(count).fill(0), reached = new Array(count).fill(0), finals = [];
  const homes = new Array(words).fill(0);
  for (;;) {
    const costs = costsOf(M, pattern, homes);
    let total = 0;
    costs.forEach((c, k) => { sums[k] += c; ++reached[k]; total += c; });
    if (costs.length === count) finals.push(total / count);
    let d = 0;
    while (d < words && ++homes[d] === M) homes[d++] = 0;
    if (d === words) break;
  }
  const name = 'M = ' + M + ', words ' + pattern.join(' ');
  const band = chance.bandOf(M, STEP, LOOKS, firstOfPattern(pattern), count, 1);
  const last = band.checkpoints.length - 1;
  expect(name + ': every sequence, and how many reach the end', [band.exact, band.runs, band.survivors[last]],
         [true, M ** words, finals.length]);
  expect(name + ': each store\u2019s mean where reached',
         Array.from(band.expected, (v) => Number.isNaN(v) ? null : Math.round(v * 1e12) / 1e12),
         sums.map((s, k) => (reached[k] ? Math.round(s / reached[k] * 1e12) / 1e12 : null)));
  expect(name + ': the middle 90% of the mean walk', [band.low[last], band.high[last]],
         [lowestWith(finals, 0.05), lowestWith(finals, 0.95)]);
  // The expectation worked out alone, where it says it is exact.
  const model = chance.expectationOf(M, STEP, LOOKS);
  pattern.forEach((w, k) => {
    if (pattern.indexOf(w) !== k) return;
    const { value, exact } = model.next();
    if (exact) expectNear(name + ': store ' + (k + 1) + ' worked out exactly', value, sums[k] / reached[k], 1e-9);
  });
}

// ---- Random home slots in larger tables -----------------------------------------

// n new words' sessions with random homes, replayed here: each store's mean
// and its standard error among those that reach it. Where most sessions
// abort before the end, only those that get there count.
function simulated(M, n, runs, seed) {
  const next = random(seed);
  const sums = new Float64Array(n), squares = new Float64Array(n), reached = new Float64Array(n);
  const pattern = Array.from({ length: n }, (_, k) => k);
  for (let r = 0; r < runs; ++r) {
    const homes = pattern.map(() => Math.floor(next() * M));
    costsOf(M, pattern, homes).forEach((c, k) => { sums[k] += c; squares[k] += c * c; ++reached[k]; });
  }
  return Array.from(sums, (s, k) => {
    const mean = s / reached[k], variance = squares[k] / reached[k] - mean * mean;
    return { mean, error: Math.sqrt(Math.max(variance, 1e-12) / reached[k]), reached: reached[k] };
  });
}
// Homes over the whole table when 5 divides M, not within the chain the
// word fell into: M = 10, cat and act (homes 7 and 7), the second store
// 1.1 (one home in 10 is the first word's), where its chain alone gives 1.5.
{
  const session = sessionOf(10, [[0, 7], [1, 7]]);
  const cost = costOf(session);
  costRules.settle(cost);
  expect('M = 10, cat act: the second store against whole-table homes, and within its chain',
         [cost.predicted[1], cost.inChain[1]], [1.1, 1.5]);
}
for (const [M, n, runs, seed] of [[100, 15, 20000, 1], [10, 6, 20000, 2], [101, 60, 4000, 3], [35, 30, 6000, 4]]) {
  const model = chance.expectationOf(M, STEP, LOOKS);
  const band = chance.bandOf(M, STEP, LOOKS, Int32Array.from({ length: n }, (_, k) => k), n, n * 2);
  const want = simulated(M, n, runs, seed);
  for (let k = 0; k < n; ++k) {
    const { value, exact } = model.next();
    const got = exact ? value : band.expected[k];
    // Where the page replays sessions too, its own error adds to ours: at
    // most as large as ours times the root of the ratio of runs.
    const error = want[k].error * (exact ? 1 : 1 + Math.sqrt(runs / band.runs));
    expectNear('M = ' + M + ', store ' + (k + 1) + ' of ' + n + ' new words (' + (exact ? 'exact' : 'replayed') + ')',
               got, want[k].mean, 4.5 * error);
  }
}
// Near a full table the limit counts: at M = 2003, the sessions that reach
// store 1,980 without an abort look at far fewer slots there than a table
// filled with no limit would.
{
  const M = 2003, n = 1980;
  const band = chance.bandOf(M, STEP, LOOKS, Int32Array.from({ length: n }, (_, k) => k), n, 1);
  const model = chance.expectationOf(M, STEP, LOOKS);
  let unlimited = 0;
  for (let k = 0; k < n; ++k) unlimited = model.next().value;
  const want = simulated(M, n, 800, 5)[n - 1];
  const error = want.error * (1 + Math.sqrt(want.reached / band.survivors[band.checkpoints.length - 1]));
  expectNear('M = 2003, store 1,980 of sessions without an abort', band.expected[n - 1], want.mean, 4.5 * error);
  expect('M = 2003, store 1,980: the limit counted is well below the table filled with no limit',
         band.expected[n - 1] < 0.8 * unlimited, true);
}

// ---- The verdict ----------------------------------------------------------------

// Random sessions: the verdict calls their walks longer or shorter than
// chance gives about one time in ten, and less where the mean takes few
// values, so that its highest ones are shared by more than a twentieth of
// the sessions.
for (const [M, n, sessions, seed, fewest] of [[101, 40, 200, 6, 0.02], [503, 250, 120, 8, 0.02], [20, 12, 200, 7, 0]]) {
  const next = random(seed);
  let told = 0;
  for (let s = 0; s < sessions; ++s) {
    const session = sessionOf(M, Array.from({ length: n }, (_, k) => [k, Math.floor(next() * M)]));
    if (session.ending === 'aborted') { --s; continue; }
    if (costRules.verdictOf(session, costOf(session)).side) ++told;
  }
  expect('M = ' + M + ', ' + n + ' random homes: ' + told + ' of ' + sessions + ' told beyond chance, about 10% at most',
         told >= fewest * sessions && told <= 0.16 * sessions, true);
}

// The parts of the difference add up to it: the new words' walks less
// their expectations, over random sessions and made ones.
for (const [M, homes] of [[101, Array.from({ length: 70 }, (_, k) => (k * k * 7) % 101)], [100, Array.from({ length: 60 }, (_, k) => (k * 13) % 40 * 5 % 100)],
                          [17, [0, 0, 0, 5, 10, 15, 3, 8, 13, 1, 6]], [10, [7, 7, 2, 4, 9]]]) {
  const session = sessionOf(M, homes.map((h, k) => [k, h]));
  const p = costOf(session).parts;
  expectNear('M = ' + M + ': the parts add up to the difference', p.homes + p.depth + p.table + p.chains,
             p.looked - p.predicted, 1e-9 * p.looked);
}

// Sentences, and the cause each names.
const sentences = [
  // Each word's home taken by the one before, as hashing alike words can:
  // 10 of the 11 homes taken on arrival, where random homes would take
  // 0/17 + 1/17 + ... + 10/17 = 3.2.
  ['M = 17, each home in the run just ahead', 17, [0, 0, 0, 5, 10, 15, 3, 8, 13, 1, 6], 1, [
    'Walks were longer than random home slots give, beyond chance: over 11 stores a walk looked at 2.73 slots on average',
    'random home slots give 11 stores in a table of 17 slots a mean walk this long or longer only',
    'Most of the difference is how often a home slot was already taken: 10 of the 11 new words found their home slot taken ' +
    'when they came, where random home slots would give about 3.2.',
  ]],
  // Every home in chain 0 of M = 100, at random within it: 15 words in its
  // 20 slots, where random homes over the table put about 3 in each chain.
  ['M = 100, every home in one chain', 100, [20, 70, 20, 85, 70, 35, 45, 20, 5, 85, 5, 15, 45, 60, 10], 1, [
    'Walks were longer than random home slots give, beyond chance: over 15 stores a walk looked at 1.87 slots on average, ' +
    'against 1.08 for random home slots (1.7\u00d7)',
    'Most of the difference is how the words fell into the 5 chains that walks keep to (slots \u2261 0\u20134 mod 5): ' +
    '15, 0, 0, 0, 0 words, chain loads 0.75 0.00 0.00 0.00 0.00, where random home slots spread them about evenly, 3.0 a chain: ' +
    'with their chains as loaded, random home slots within them would give 1.85 slots a walk, with chains loaded at random 1.08.',
  ]],
  // 60 words at 60 homes, none met: no walk looks past its home.
  ['M = 101, no home met', 101, Array.from({ length: 60 }, (_, k) => (k * 37) % 101), -1, [
    'Walks were shorter than random home slots give, beyond chance: over 60 stores a walk looked at 1.00 slots on average',
    'a mean walk this short or shorter in none of the 500 random sessions.',
    '(From 500 random sessions of the program\u2019s rules, seeded, so the same on every page.)',
  ]],
  // Within chance: a few words, one collision.
  ['M = 101, one collision in 8', 101, [3, 40, 3, 77, 12, 90, 55, 21], 0, [
    'Walks were as long as random home slots give, within chance: over 8 stores a walk looked at 1.13 slots on average',
    '9 times in 10, random home slots give 8 stores in a table of 101 slots a mean walk from 1.00 to ',
  ]],
  // 2,000 of 2,003 slots filled with no collision: random homes seldom
  // get so far without an abort.
  ['M = 2003, 2,000 stores', 2003, Array.from({ length: 2000 }, (_, k) => k), 0, [
    'Walks: over 2,000 stores a walk looked at 1.00 slots on average, against ',
    'Random home slots seldom get this far without an abort: ',
    ' random sessions did, too few to say how far chance alone moves the mean.',
  ]],
];
for (const [name, M, homes, side, phrases] of sentences) {
  const session = sessionOf(M, homes.map((h, k) => [k, h]));
  const verdict = costRules.verdictOf(session, costOf(session));
  expect(name + ': the side', verdict.side, side);
  expectSaid(name, verdict.verdict, phrases);
  if (side === 0) expect(name + ': no cause named', verdict.verdict.includes('Most of the difference'), false);
}

check.done();
