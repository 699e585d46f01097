// The page's rules of the walk order, the fold and the walks' costs
// (page/rules/walk_order.js, page/rules/folding.js, page/rules/cost.js), as tables of cases:
// the expected values are worked out by hand, or by a small walk of the
// table written here apart from the page's code.
//
//   node walk_rules_test.js PATH/TO/view
'use strict';
const path = require('path');
const { isDeepStrictEqual } = require('util');
const { checker, seeded } = require('./node_kit.js');
const view = path.resolve(process.argv[2]);
const replay = require(path.join(view, 'replay.js'));
const walkOrder = require(path.join(view, 'walk_order.js'));
const folding = require(path.join(view, 'folding.js'));
const costRules = require(path.join(view, 'cost.js'));

const check = checker();
const { expect, expectSaid } = check;

const { STEP, LIMIT, dataOf } = require('./played_sessions.js');
// A deterministic stream of numbers in [0, 1), so that failures repeat.
const random = seeded;

// ---- Sessions, played here by the program's rule ------------------------------

const sessionOf = (M, words, limit) => replay.create(dataOf(M, words, limit));
// Words that take these slots in turn, each at its own home.
const atSlots = (slots) => slots.map((slot, k) => [k, slot]);
// The walk order of a table by the rule alone: chain c is c, c + 5, ... (mod M).
function chainsOf(M) {
  const g = M % 5 === 0 ? 5 : 1;
  return Array.from({ length: g }, (_, c) => Array.from({ length: M / g }, (_, p) => (c + STEP * p) % M));
}
// The table after step i of a session, slot -> word.
function tableAt(session, i) {
  const table = new Map();
  for (let k = 1; k <= i; ++k) {
    if (session.isAbort(k)) break;
    const slot = session.slotOf(k);
    if (!table.has(slot)) table.set(slot, session.wordOf(k));
  }
  return table;
}
// Where a new word's walk from each home slot would end, by walking it:
// { draws: free slot -> homes ending there, when more than 1; aborting }.
function landings(M, taken, limit = LIMIT) {
  const ends = new Map();
  let aborting = 0;
  for (let home = 0; home < M; ++home) {
    let slot = home, probes = 0, aborted = false;
    while (taken.has(slot)) {
      ++probes;
      if (probes + 1 === limit) { aborted = true; break; }
      slot = (home + (STEP * probes) % M) % M;
    }
    if (aborted) ++aborting; else ends.set(slot, (ends.get(slot) || 0) + 1);
  }
  return { draws: new Map([...ends].filter(([, n]) => n > 1).sort((a, b) => a[0] - b[0])), aborting };
}
// The clusters of taken slots along each chain, a run round a chain's end
// one run, each as its slots in walk order, in walk order of their first.
function clustersOf(M, taken) {
  const runs = [];
  for (const chain of chainsOf(M)) {
    if (chain.every((s) => taken.has(s))) { runs.push(chain.slice()); continue; }
    const found = [];
    let run = null;
    for (const slot of chain) {
      if (taken.has(slot)) { if (!run) found.push(run = []); run.push(slot); } else run = null;
    }
    if (found.length > 1 && taken.has(chain[0]) && taken.has(chain[chain.length - 1])) {
      found[found.length - 1].push(...found.shift());
    }
    found.sort((a, b) => chain.indexOf(a[0]) - chain.indexOf(b[0]));
    runs.push(...found);
  }
  return runs;
}
const sortedDraws = (clusters) => new Map([...clusters.draws].sort((a, b) => a[0] - b[0]));
const runSlots = (order, r) => Array.from({ length: r.length }, (_, k) => order.slotAt(r.chain, (r.start + k) % order.chainLength));

// ---- The walk order -------------------------------------------------------------

// The chains, worked by hand: 5 steps round 7 slots; five chains of 2 in 10.
for (const [M, chains] of [
  [1, [[0]]],
  [3, [[0, 2, 1]]],
  [7, [[0, 5, 3, 1, 6, 4, 2]]],
  [12, [[0, 5, 10, 3, 8, 1, 6, 11, 4, 9, 2, 7]]],
  [10, [[0, 5], [1, 6], [2, 7], [3, 8], [4, 9]]],
  [15, [[0, 5, 10], [1, 6, 11], [2, 7, 12], [3, 8, 13], [4, 9, 14]]],
]) {
  const order = walkOrder.of(sessionOf(M, []));
  const got = Array.from({ length: order.chains }, (_, c) => Array.from({ length: order.chainLength }, (_, p) => order.slotAt(c, p)));
  expect('M = ' + M + ': the chains in walk order', got, chains);
  const places = chains.flatMap((chain, c) => chain.map((slot, p) => [slot, c, p])).sort((a, b) => a[0] - b[0]);
  expect('M = ' + M + ': each slot\u2019s chain and position', places.map(([slot]) => [slot, order.chainOf(slot), order.positionOf(slot)]), places);
}
// Tables too large to list: a slot's position p in chain c is the one with
// c + 5p = slot (mod M), checked in exact arithmetic, past 2^53 as products go.
for (const M of [2147483647, 2147483645, 1000003, 999999995]) {
  const order = walkOrder.of(sessionOf(M, []));
  const next = random(M);
  const wrong = [];
  for (let k = 0; k < 200; ++k) {
    const slot = k < 3 ? [0, 1, M - 1][k] : Math.floor(next() * M);
    const c = order.chainOf(slot), p = order.positionOf(slot);
    if (!(p >= 0 && p < order.chainLength && Number.isInteger(p)) ||
        (BigInt(c) + 5n * BigInt(p)) % BigInt(M) !== BigInt(slot) || order.slotAt(c, p) !== slot) wrong.push(slot);
  }
  expect('M = ' + M + ': positions along the chains', [order.chains, wrong], [M % 5 ? 1 : 5, []]);
}
expect('no walk order while there is no table', walkOrder.of(replay.create({ M: 0, texts: {}, probeStep: STEP, collisionLimit: LIMIT })), null);

// Clusters, worked by hand: (name, M, words, step, runs as slots, longest,
// aborting, free slots that draw more than their own home).
for (const [name, M, words, step, runs, longest, aborting, draws] of [
  ['M = 7 at the start', 7, atSlots([0, 5, 1]), 0, [], 0, 0, []],
  // Along 0, 5, 3, 1, 6, 4, 2: a run of 0 and 5, then 1 alone.
  ['M = 7, three words', 7, atSlots([0, 5, 1]), 3, [[0, 5], [1]], 2, 0, [[3, 3], [6, 2]]],
  // A fourth word's home is 0: 0 and 5 taken, it goes to 3, joining the runs.
  ['M = 7, the runs joined', 7, [...atSlots([0, 5, 1]), [3, 0]], 4, [[0, 5, 3, 1]], 4, 0, [[6, 5]]],
  // Positions 5, 6 and 0 (slots 4, 2, 0): one run round the ring's end.
  ['M = 7, a run round the end', 7, atSlots([4, 2, 0]), 3, [[4, 2, 0]], 3, 0, [[5, 4]]],
  ['M = 7, a full ring', 7, atSlots([0, 1, 2, 3, 4, 5, 6]), 7, [[0, 5, 3, 1, 6, 4, 2]], 7, 7, []],
  // The chain of 2 and 7 full, 4 alone in the chain of 4 and 9.
  ['M = 10, five chains', 10, atSlots([7, 2, 4]), 3, [[2, 7], [4]], 2, 2, [[9, 2]]],
  // In the chain 1, 6, 11: 11 then 1, one run round the chain's end.
  ['M = 15, a run round a chain\u2019s end', 15, atSlots([11, 1, 3]), 3, [[11, 1], [3]], 2, 0, [[6, 3], [8, 2]]],
  ['M = 1, full', 1, atSlots([0]), 1, [[0]], 1, 1, []],
]) {
  const order = walkOrder.of(sessionOf(M, words));
  const clusters = order.clustersAt(step);
  expect('clusters: ' + name, [clusters.runs.map((r) => runSlots(order, r)), clusters.longest ? clusters.longest.length : 0,
                               clusters.aborting, [...sortedDraws(clusters)]], [runs, longest, aborting, draws]);
}

// The collision limit: a walk looks at LIMIT - 1 slots at most, so a free
// slot draws no more than LIMIT - 1 homes, and a home with LIMIT - 1 taken
// slots from it on aborts. With a limit of 5 a walk looks at 4 slots.
for (const [name, M, limit, taken, drawsAfter, aborting] of [
  ['3 taken before a free slot, limit 5', 7, 5, 3, 4, 0],
  ['4 taken before a free slot, limit 5', 7, 5, 4, 4, 1],
  ['6 taken before a free slot, limit 5', 7, 5, 6, 4, 3],
  ['998 taken along 1001', 1001, LIMIT, 998, 999, 0],
  ['999 taken along 1001', 1001, LIMIT, 999, 999, 1],
  ['1000 taken along 1001', 1001, LIMIT, 1000, 999, 2],
]) {
  const ring = chainsOf(M)[0];
  const order = walkOrder.of(sessionOf(M, atSlots(ring.slice(0, taken)), limit));
  const clusters = order.clustersAt(taken);
  expect('the limit: ' + name, [order.drawsOf(clusters, ring[taken]), clusters.aborting, clusters.limitRuns.length],
         [drawsAfter, aborting, aborting ? 1 : 0]);
}

// Random sessions, at every step: the clusters, where a new word lands and
// how many homes abort, against the table walked here.
for (const [M, words, limit, seed] of [[7, 9, LIMIT, 1], [10, 12, LIMIT, 2], [25, 30, LIMIT, 3], [31, 40, 6, 4],
                                        [40, 45, 4, 5], [1005, 600, LIMIT, 6], [13, 20, 3, 7]]) {
  const next = random(seed);
  const list = Array.from({ length: words }, () => [Math.floor(next() * words * 0.8), 0]);
  for (const item of list) item[1] = (item[0] * 7919 + 3) % M;  // a word's home is its own
  const session = sessionOf(M, list, limit);
  const order = walkOrder.of(session);
  const wrong = [];
  // Every step of a small table; every 20th of the large one, which costs its walks.
  for (let i = 0; i <= session.stepCount; i += M > 100 && i + 20 < session.stepCount ? 20 : 1) {
    const taken = tableAt(session, i);
    const clusters = order.clustersAt(i);
    const want = landings(M, taken, limit);
    const runs = clustersOf(M, taken);
    const got = { runs: clusters.runs.map((r) => runSlots(order, r)), draws: sortedDraws(clusters), aborting: clusters.aborting };
    const longest = Math.max(0, ...runs.map((r) => r.length));
    const outlined = [...taken.keys()].filter((s) => order.isLongest(clusters, s)).sort((a, b) => a - b);
    const wantOutlined = runs.filter((r) => r.length === longest).flat().sort((a, b) => a - b);
    if (!isDeepStrictEqual(got, { runs, draws: want.draws, aborting: want.aborting }) || !isDeepStrictEqual(outlined, wantOutlined)) {
      wrong.push(i);
    }
  }
  expect('M = ' + M + ', limit ' + limit + ': clusters and landings at every step', wrong, []);
}

// What the sentences say, worked by hand along the ring of 7 (0, 5, 3, 1, 6, 4, 2).
{
  // Homes 0, 5, 1, then 0 again for a new word: 0 -> 5 -> 3; then new
  // words at their free homes 6, 4 and 2.
  const seven = [...atSlots([0, 5, 1]), [3, 0], [4, 6], [5, 4], [6, 2]];
  const session = sessionOf(7, seven);
  const order = walkOrder.of(session);
  const shapes = [1, 4, 5, 7].map((i) => order.walkShapeOf(i));
  expect('walk shapes along the ring of 7', shapes, [
    'Step 1\u2019s walk is its home slot alone.',
    'Step 4\u2019s walk is a straight run of 3 slots along the row.',
    'Step 5\u2019s walk is its home slot alone.',
    'Step 7\u2019s walk is its home slot alone.',
  ]);
  // A word from 6 with 6, 4 and 2 taken: 6, 4, 2 and on at the start, 0, 5, 3: free.
  const round = sessionOf(7, [...atSlots([6, 4, 2, 0, 5]), [5, 6]]);
  expect('a walk round the ring\u2019s end', walkOrder.of(round).walkShapeOf(6),
         'Step 6\u2019s walk runs to the row\u2019s end, slot 2, and goes on at its start, slot 0.');
  const full = sessionOf(7, [...atSlots([0, 1, 2, 3, 4, 5, 6]), [7, 3]]);
  const fullOrder = walkOrder.of(full);
  expect('an abort in a full ring', [full.isAbort(8), fullOrder.walkShapeOf(8)],
         [true, 'Step 8\u2019s walk goes round its ring of 7 slots more than once, looking at the same slots again and again, until the limit stops it.']);
  expectSaid('a full ring\u2019s sentences', fullOrder.describe(8, true).map((s) => s.text).join(' | '),
             ['7 home slots would abort: the ring is full, so the walk from there meets only taken slots.',
              'The longest cluster, the most a walk can cross: 7 slots, slots 0, 5, \u2026, 2 \u2014 the whole ring']);
  expect('no walk said while the walk is not shown', fullOrder.describe(8, false).some((s) => s.text.includes('walk goes round')), false);
  expect('the longest cluster\u2019s sentence is marked', order.describe(3, true).filter((s) => s.longest).length, 1);
  // Two clusters of 3 along the ring of 11 (0, 5, 10, 4, 9, 3, 8, 2, 7, 1, 6), one round its end.
  const eleven = walkOrder.of(sessionOf(11, atSlots([6, 0, 5, 9, 3, 8])));
  const said = eleven.describe(6, true).map((s) => s.text).join(' | ');
  expectSaid('tied clusters, named', said, ['2 clusters of 3 slots each, slots 9, 3, 8; slots 6, 0, 5',
                                           'Slots 2 and 10 draw the most, 4 each']);
  expect('a tie counted in the figures', eleven.figuresAt(6)[0], ['Longest cluster along the walk', '3 (2 clusters this long)']);
  // Five chains of 201: 200 of the first chain taken is not a full chain.
  const chain = chainsOf(1005)[0];
  const loads = walkOrder.of(sessionOf(1005, atSlots(chain.slice(0, 200))));
  expect('chain loads: 200 of 201 is not 1.00', [loads.headOf(0, loads.clustersAt(200)), loads.figuresAt(200)[2][1]],
         ['Chain of slots \u2261 0 (mod 5): 200 of 201 taken, chain load 0.995', '0.995 0.00 0.00 0.00 0.00']);
  expectSaid('the limit before the free slot',
             walkOrder.of(sessionOf(1001, atSlots(chainsOf(1001)[0].slice(0, 999)))).describe(999, true).map((s) => s.text).join(' | '),
             ['1 home slot would abort at the limit of 1000 collisions', 'the free slot at its cluster\u2019s end (slot ' + (999 * 5 % 1001) + ')']);
}

// A large table shows its walk's chain in a window: the home slot and the
// whole of a short walk in order, the start and end of a long one.
{
  const M = 1031, home = M - 60;
  const ring = chainsOf(M)[0];
  const at = ring.indexOf(home);
  for (const [name, probes] of [['a walk of 26 slots', 25], ['a walk of 60 slots', 59]]) {
    const walk = ring.slice(at, at + probes + 1).concat(ring.slice(0, Math.max(0, at + probes + 1 - M)));
    const session = sessionOf(M, [...atSlots(walk.slice(0, probes)), [probes, home]]);
    const order = walkOrder.of(session);
    const i = session.stepCount;
    const positions = order.positionsToShow(order.chainOf(home), i);
    const shown = positions.map((p) => (p < 0 ? -1 : order.slotAt(0, p)));
    const start = shown.indexOf(home);
    const gap = shown.indexOf(-1);
    expect('a large table\u2019s window: ' + name, [session.probesOf(i), start, probes < 36 ? shown.slice(start, start + probes + 1) : [],
                                                    gap >= 0, gap >= 0 && shown.slice(gap + 1).includes(walk[probes])],
           [probes, 6, probes < 36 ? walk : [], probes >= 36, probes >= 36]);
  }
}

// A session grown in pieces gives the order of one added at once, asked
// at steps along the way (its answers kept by step, its slots merged in).
{
  const M = 50, next = random(9);
  const list = Array.from({ length: 45 }, (_, k) => [k, Math.floor(next() * M)]);
  const whole = sessionOf(M, list);
  const data = dataOf(M, list);
  const grown = replay.create({ M: 0, texts: {}, probeStep: STEP, collisionLimit: LIMIT });
  expect('no order before the table size', walkOrder.of(grown), null);
  grown.add({ M, words: data.words });
  const order = walkOrder.of(grown);
  const asked = [];
  const steps = data.steps.length / 3;
  for (let at = 0, size = 1; at < steps; at += size, size = size % 7 + 1) {
    grown.add({ steps: data.steps.slice(3 * at, 3 * (at + size)), ending: at + size >= steps ? data.ending : 'cut' });
    asked.push(order.clustersAt(at + size), order.clustersAt(Math.floor(at / 2)));
  }
  const wholeOrder = walkOrder.of(whole);
  const same = [];
  for (let i = 0; i <= whole.stepCount; ++i) same.push(isDeepStrictEqual(order.clustersAt(i), wholeOrder.clustersAt(i)));
  expect('grown in pieces: the clusters at every step', same.indexOf(false), -1);
  expect('the same order object for the same session', walkOrder.of(grown), order);
}

// ---- The fold ---------------------------------------------------------------------

// A word's bytes, from its text as the page carries it.
const lone = (b) => String.fromCharCode(0xdc00 + b);
// The fold by the rule: each byte signed, widened, shifted by 8 (k mod 4), summed mod 2^32.
function foldBytes(bytes) {
  let total = 0n;
  bytes.forEach((b, k) => { total = (total + ((BigInt(b >= 0x80 ? b - 256 : b) & 0xffffffffn) << BigInt(8 * (k % 4)))) & 0xffffffffn; });
  return Number(total);
}
for (const [name, text, bytes, sum] of [
  // c, a, t: 0x63 + 0x61 << 8 + 0x74 << 16.
  ['cat', 'cat', [0x63, 0x61, 0x74], 0x746163],
  // A lone 0xE9 is -23: 0xFFE9 << 16, plus 0x6261.
  ['a byte that is no UTF-8', 'ab' + lone(0xe9), [0x61, 0x62, 0xe9], 0xffe96261],
  // é is C3 A9: -61 + (-87 << 8).
  ['a character of 2 bytes', '\u00e9', [0xc3, 0xa9], 0xffffa8c3],
  ['a character of 3 bytes', '\u20ac', [0xe2, 0x82, 0xac], null],
  ['a character of 4 bytes', 'a\u{1F480}', [0x61, 0xf0, 0x9f, 0x92, 0x80], null],
  // -128 << 24 is 0x80000000: the fifth byte starts again at shift 0.
  ['shifts wrap every four bytes', '\u0001\u0002\u0003' + lone(0x80) + '\u0004', [1, 2, 3, 0x80, 4], 0x80030205],
  ['a lone byte after a character past U+FFFF', '\u{1F480}' + lone(0xff), [0xf0, 0x9f, 0x92, 0x80, 0xff], null],
]) {
  const seen = [];
  folding.forEachByte(text, (b) => seen.push(b));
  const fold = folding.foldOf(text);
  expect('the fold of ' + name, [seen, fold.length, fold.sum], [bytes, bytes.length, sum === null ? foldBytes(bytes) : sum]);
  if (sum !== null) expect('the hand-worked sum is the rule\u2019s, ' + name, foldBytes(bytes), sum);
  // The running sums, row by row, and each row's signed value and shift.
  const want = bytes.map((b, k) => [k, b, b >= 0x80 ? b - 256 : b, 8 * (k % 4), foldBytes(bytes.slice(0, k + 1))]);
  expect('the rows of ' + name, fold.rows.map((r) => [r.position, r.byte, r.signed, r.shift, r.running]), want);
}
expect('a home slot of a sum past 2^31', folding.homeOf(0xffffffff, 10), 5);
expect('the characters the rows say', ['c', '\u0001', lone(0xe9), '\u00e9', '\u{1F480}', '\u200d'].map((text) => {
  const rows = [];
  folding.forEachByte(text, (byte, character) => rows.push(folding.characterOf({ byte, character })));
  return rows;
}), [
  [{ text: 'c' }],
  [{ text: '\\x01' }],
  [{ text: '\\xE9 (no UTF-8)' }],
  [{ code: 'U+00E9 ', glyph: '\u00e9', rest: ', byte 1 of 2' }, { text: '\u2190 (same character)' }],
  [{ code: 'U+1F480 ', glyph: '\u{1F480}', rest: ', byte 1 of 4' }, ...Array(3).fill({ text: '\u2190 (same character)' })],
  [{ code: 'U+200D ', glyph: '\u200d', rest: ', byte 1 of 3' }, ...Array(2).fill({ text: '\u2190 (same character)' })],
]);
expect('a negative value with a minus sign', [folding.signedText(-23), folding.signedText(99)], ['\u221223', '99']);
// A long word shows its first 12 and last 8 bytes; the sum is of them all.
for (const [length, shown] of [[24, 24], [25, 20], [1000, 20]]) {
  const bytes = Array.from({ length }, (_, k) => (k * 37 + 11) % 256);
  const text = bytes.map((b) => (b < 0x80 ? String.fromCharCode(b) : lone(b))).join('');
  const fold = folding.foldOf(text);
  const positions = fold.rows.map((r) => r.position);
  const want = length <= 24 ? bytes.map((_, k) => k) : [...Array(12).keys(), ...Array.from({ length: 8 }, (_, k) => length - 8 + k)];
  expect('a word of ' + length + ' bytes: the rows shown and the sum', [positions.length, positions, fold.sum], [shown, want, foldBytes(bytes)]);
}

// ---- The walks' costs -----------------------------------------------------------

const costOf = (session) => costRules.costOf(session, walkOrder.of(session));
const rowsOf = (cost) => (costRules.settle(cost), Array.from({ length: cost.storesCount }, (_, k) =>
  [cost.step[k], cost.looked[k], cost.isNew[k], cost.taken[k], cost.alpha[k], cost.predicted[k], cost.largeTable[k]]));
{
  // M = 10: A's home 7 (the chain of 2 and 7); B's home 7, which A holds:
  // B goes to 2; A again, found at 7; C's home 4. Homes random over the
  // whole table: B meets A 1 time in 10, 1.1 slots on average; A again
  // costs what A cost, 1. C comes after two words, and of the 1,000
  // sequences of three homes the 40 with all three in one chain abort (its
  // two slots taken); of the other 960, the 160 whose first two share a
  // chain cost 1 at C, and of the 800 that do not, C meets a word 160
  // times: (960 + 160) / 960 = 7/6.
  const session = sessionOf(10, [[0, 7], [1, 7], [0, 7], [2, 4]]);
  const cost = costOf(session);
  expect('costs by hand: step, looked, new, taken, load, expected, large-table limit', rowsOf(cost), [
    [1, 1, 1, 0, 0, 1, 1],
    [2, 2, 1, 1, 0.1, 1.1, 0.5 * (1 + 1 / 0.81)],
    [3, 1, 0, 2, 0.2, 1, 0.5 * (1 + 1 / 0.8)],
    [4, 1, 1, 2, 0.2, 7 / 6, 0.5 * (1 + 1 / 0.64)],
  ]);
  expect('what step 2 cost, said', costRules.storeText(session, cost, 2),
         'Store 2 (step 2): 2 slots looked at, a new word, with 1 of the 10 slots taken before it (load \u03b1 = 0.10), ' +
         'where random home slots would give 1.10 on average (the large-table formula: 1.12). ' +
         'Its chain of 2 slots held 1 of them; random home slots within it would give 1.50.');
  expectSaid('a word found in a full chain, said', costRules.storeText(session, cost, 3),
             ['a word already there', '(load \u03b1 = 0.20)', 'would give 1.00 on average', 'Its chain of 2 slots held 2 of them']);
  expect('before the first store', costRules.storeText(session, cost, 0), 'No store yet at this step.');
  // 5 slots looked at over 4 stores, against (1 + 1.1 + 1 + 7/6) / 4. Of
  // the 960 sequences that get there, 240 give a mean of 1.25 (B meeting A,
  // or C meeting one of them), the rest 1: the middle 90% is 1 to 1.25,
  // and 1.25 is inside it. Homes 7, 7, 4 of 3 words, where random homes
  // would give 10 (1 - 0.9^3) = 2.71 distinct.
  expectSaid('the verdict', costRules.verdictOf(session, cost).verdict, [
    'Walks were as long as random home slots give, within chance: over 4 stores a walk looked at 1.25 slots on average, ' +
    'against 1.07 for random home slots (1.2\u00d7); 9 times in 10, random home slots give 4 stores in a table of 10 slots ' +
    'a mean walk from 1.00 to 1.25.',
    '(Worked out over every one of the 1,000 sequences of home slots the new words could have, of which the 960 without an abort count.)',
    'Linear probing\u2019s large-table formula would give 1.13: it is the limit',
    '3 distinct words have 2 distinct home slots of 10, fewer than home slots at random would give on average, about 2.7; ' +
    'the busiest, slot 7, is the home of 2 words.',
  ]);
  const points = costRules.pointsOf(cost);
  expect('a point a store, with the running mean', points.map((p) => [p.at, p.looked, p.mean]),
         [[0, 1, 1], [1, 2, 1.5], [2, 1, 4 / 3], [3, 1, 1.25]]);
  expect('the chart\u2019s top: the longest walk, at least 2', costRules.topOf([cost]), 2);
}
{
  // M = 1: a is stored; b's walk meets slot 0 again and again, and aborts.
  const session = sessionOf(1, [[0, 0], [1, 0]]);
  const cost = costOf(session);
  expect('an abort is no store', [session.ending, cost.storesCount, costRules.storeText(session, cost, 2)],
         ['aborted', 1, 'Step 2 is no store: its walk looked at 999 slots and met the limit of 1000 collisions, ' +
                        'so the word was not saved and is not among the walks compared here.']);
  expectSaid('the aborted word\u2019s home is counted', costRules.verdictOf(session, cost).verdict,
             ['2 distinct words have 1 distinct home slot of 1, as many as', 'the busiest, slot 0, is the home of 2 words']);
}
{
  // M = 7, one ring: A found again takes no slot, so B meets one taken of
  // 7: it looks at 2 slots 1 time in 7, at 1 slot else, 8/7 on average.
  const session = sessionOf(7, [[0, 0], [0, 0], [1, 3]]);
  expect('a word found again takes no slot: step, looked, new, taken, expected',
         rowsOf(costOf(session)).map((row) => row.slice(0, 4).concat([Math.round(row[5] * 1e12) / 1e12])),
         [[1, 1, 1, 0, 1], [2, 1, 0, 1, 1], [3, 1, 1, 1, Math.round(8 / 7 * 1e12) / 1e12]]);
}
{
  // M = 10: A and B at home 7, B stored at 2; C's home 2, and the chain
  // of 2 and 7 is full: C aborts, its home no stored word's.
  const session = sessionOf(10, [[0, 7], [1, 7], [2, 2]]);
  expectSaid('an aborted word’s home of its own is counted', costRules.verdictOf(session, costOf(session)).verdict,
             ['3 distinct words have 2 distinct home slots of 10']);
}
{
  const none = sessionOf(10, []);
  expect('no store, no walk to compare', costRules.verdictOf(none, costOf(none)).verdict, 'No word was stored, so there is no walk to compare.');
}
// A session grown in pieces, its costs asked after each: the same costs as
// one added at once, an abort at its end.
for (const [M, count, seed] of [[10, 14, 11], [13, 40, 12], [3000, 2600, 13], [1, 3, 14]]) {
  const next = random(seed);
  const list = Array.from({ length: count }, () => { const w = Math.floor(next() * count * 0.7); return [w, (w * 104729 + 17) % M]; });
  const data = dataOf(M, list);
  const whole = replay.create(data);
  const grown = replay.create({ M: 0, texts: {}, probeStep: STEP, collisionLimit: LIMIT });
  grown.add({ M, words: data.words });
  const steps = data.steps.length / 3;
  for (let at = 0, size = 1; at < steps; at += size, size = size * 2 % 97 + 1) {
    const last = at + size >= steps;
    grown.add({ steps: data.steps.slice(3 * at, 3 * (at + size)), ending: last ? data.ending : 'cut' });
    costOf(grown);
  }
  const a = costOf(whole), b = costOf(grown);
  expect('M = ' + M + ', ' + steps + ' steps (' + data.ending + ') grown in pieces: the same costs',
         [rowsOf(b), b.lookedSum, b.predictedSum, costRules.verdictOf(grown, b)],
         [rowsOf(a), a.lookedSum, a.predictedSum, costRules.verdictOf(whole, a)]);
  const points = costRules.pointsOf(a);
  expect('M = ' + M + ': the points, at most ' + costRules.POINTS + ', the last mean the whole mean',
         [points.length <= costRules.POINTS, points[points.length - 1].mean], [true, a.lookedSum / a.storesCount]);
}

check.done();
