// What home slots drawn at random would give a session like this one: each
// store's expected walk, and how far chance alone moves the session's mean
// walk. The homes are independent and uniform over the whole table, the
// walks follow the program's own rules (steps of STEP, at most LOOKS slots
// looked at, the session ended by an abort), and only the sessions that get
// as far as this one without an abort count, as this one did. No document
// here: the page uses it, and node loads it as a module to test it.
//
// A session's stores are given as firstOf: for store k, the store that first
// put its word in the table (k itself for a new word). A word met again is
// found by the walk that stored it, so it costs what that store cost.
//
// Two ways to the same figures:
//
//  - expectationOf() works a new word's mean out exactly while an abort is
//    out of reach (its share below 1e-12 of the sessions): from
//    hashprobeExpectation's chain of L = M / c slots, c = gcd(M, STEP). When
//    c > 1 the word's chain is itself random, and so is how many words it
//    holds: J of the n words before it, J ~ Binomial(n, 1/c), so the mean
//    is the chain's mean averaged over J. Whole-table homes, not the
//    session's own chain loads: those are part of what the session did.
//
//  - bandOf() replays the session's pattern of new words and words met again
//    with random homes: over every sequence of homes when there are at most
//    EXACT_SEQUENCES of them (exact), else over seeded random sessions (the
//    same on every page and every run). It gives each store's mean among the
//    sessions that reach it (where an abort is within reach, the only way to
//    count it), and the middle MIDDLE of the running mean's spread at up to
//    CHECKPOINTS stores: the sessions' own values between their quantiles,
//    or, when a long session leaves time for fewer than QUANTILES of them,
//    the normal distribution of their mean and spread (a mean over many
//    stores is all but normal).
const hashprobeChance = (function (expectation) {
  'use strict';

  const NEGLIGIBLE = 1e-12;      // a share of sessions too small to move a mean
  const EXACT_SEQUENCES = 20000; // at most this many sequences of homes: all of them
  const RUNS = 500;              // random sessions, when the work allows
  const FEWEST_RUNS = 30;        // the fewest worth replaying
  const WORK = 5e6;              // stores and slots looked at over all runs: some tens of milliseconds
  const CHECKPOINTS = 200;       // stores at which the band is worked out, the last among them
  const MIDDLE = 0.9;            // the band: this share of sessions in the middle
  const Z = 1.6448536269514722;  // the normal distribution's middle MIDDLE: mean +- Z sd
  const QUANTILES = 200;         // this many sessions reaching a store: the band is theirs
  const FEWEST_SURVIVORS = 30;   // fewer than QUANTILES: taken as normal; fewer than this: no band
  const DENSE = 1 << 21;         // up to this many slots, a run's table is an array of the slots

  const gcd = (a, b) => { while (b) [a, b] = [b, a % b]; return a; };

  // A new word's expected walk, one word at a time: next() gives the mean
  // for the next new word and counts it in. { value, exact }: exact while an
  // abort has been out of reach for every word so far.
  function expectationOf(M, STEP, LOOKS) {
    const chains = gcd(M, STEP), L = M / chains;
    const chain = expectation.chainCosts(L, LOOKS);
    const insertion = [], limited = [];  // by the words a chain holds: its mean, whether the limit counts
    function at(j) {
      while (insertion.length <= j) {
        insertion.push(chain.insertion());
        limited.push(chain.taken() >= L || chain.limitMatters());
        chain.add();
      }
    }
    let n = 0, exact = true;
    // The count J of words in the new word's chain: its distribution over
    // [low, low + weights.length), tails below 1e-18 dropped.
    let low = 0, weights = new Float64Array([1]);
    const p = 1 / chains;
    function advance() {
      const grown = new Float64Array(weights.length + 1);
      for (let j = 0; j < weights.length; ++j) {
        grown[j] += weights[j] * (1 - p);
        grown[j + 1] += weights[j] * p;
      }
      let first = 0, last = grown.length - 1;
      while (first < last && grown[first] < 1e-18) ++first;
      while (last > first && grown[last] < 1e-18) --last;
      low += first;
      weights = grown.subarray(first, last + 1);
    }
    function next() {
      let value, limitShare;
      if (chains === 1) {
        at(n);
        value = insertion[n];
        limitShare = limited[n] ? 1 : 0;
      } else {
        at(low + weights.length - 1);
        value = 0;
        limitShare = 0;
        for (let j = 0; j < weights.length; ++j) {
          value += weights[j] * insertion[low + j];
          if (limited[low + j]) limitShare += weights[j];
        }
        advance();
      }
      if (limitShare >= NEGLIGIBLE) exact = false;
      ++n;
      return { value, exact };
    }
    return { next };
  }

  // The taken slots of one replayed session, emptied for the next: up to
  // DENSE slots an array of run stamps, a slot taken when it holds the run's;
  // else an open-addressing set of the taken slots, as slot + 1.
  function takenSet(M, words) {
    if (M <= DENSE) return { dense: true, stamps: new Int32Array(M) };
    let size = 16;
    while (size < 2 * words + 2) size *= 2;
    return { dense: false, keys: new Int32Array(size), mask: size - 1 };
  }
  // Where slot is in the set of keys, or the empty place it would go.
  function placeOf(keys, mask, slot) {
    let i = (Math.imul(slot, 0x9e3779b1) >>> 0) & mask;
    while (keys[i] !== 0 && keys[i] !== slot + 1) i = (i + 1) & mask;
    return i;
  }
  // A new word's walk from home in one replayed session: the slots it looks
  // at, or 0 when LOOKS of them are taken (the abort); the slot it ends at is
  // taken. stamp: the run's stamp in a dense set.
  function walkFrom(set, stamp, M, stepOn, LOOKS, home) {
    let slot = home, looked = 1;
    if (set.dense) {
      const stamps = set.stamps;
      while (stamps[slot] === stamp) {
        if (looked === LOOKS) return 0;
        slot += stepOn;
        if (slot >= M) slot -= M;
        ++looked;
      }
      stamps[slot] = stamp;
      return looked;
    }
    const { keys, mask } = set;
    let place = placeOf(keys, mask, slot);
    while (keys[place] !== 0) {
      if (looked === LOOKS) return 0;
      slot += stepOn;
      if (slot >= M) slot -= M;
      ++looked;
      place = placeOf(keys, mask, slot);
    }
    keys[place] = slot + 1;
    return looked;
  }

  // A seeded stream of numbers in [0, 1) for run r: mulberry32.
  function streamOf(r) {
    let s = Math.imul(r + 1, 0x9e3779b9) >>> 0;
    return () => {
      s = (s + 0x6d2b79f5) >>> 0;
      let t = s;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }

  // The stores at which the band is worked out: every one up to
  // CHECKPOINTS, else CHECKPOINTS of them evenly spread, the last store last.
  function checkpointsOf(count) {
    if (count <= CHECKPOINTS) return Int32Array.from({ length: count }, (_, k) => k);
    return Int32Array.from({ length: CHECKPOINTS }, (_, i) => Math.round((i + 1) * count / CHECKPOINTS) - 1);
  }

  // The value below which a share p of the sorted values lies, at most.
  const quantile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(p * sorted.length) - 1))];

  // The session's pattern replayed with random homes. work: about how many
  // stores and slots looked at one session takes (from the expectation), to
  // choose how many sessions to replay. { exact, runs, normal (the band
  // taken as normal), checkpoints, low, high, survivors (at each
  // checkpoint), expected (each store's mean among the sessions reaching it;
  // NaN where none does), finals (the running means at the last store,
  // sorted), reason (why there is no band: 'long', 'aborts'; or '') }.
  function bandOf(M, STEP, LOOKS, firstOf, count, work) {
    let newWords = 0;
    for (let k = 0; k < count; ++k) if (firstOf[k] === k) ++newWords;
    const exact = newWords * Math.log(M) <= Math.log(EXACT_SEQUENCES) + 1e-9;
    let runs;
    if (exact) {
      runs = Math.round(M ** newWords);
    } else {
      runs = Math.min(RUNS, Math.max(FEWEST_RUNS, Math.floor(WORK / Math.max(1, work))));
      if (runs * work > 3 * WORK) {
        return { exact: false, runs: 0, normal: false, reason: 'long', checkpoints: new Int32Array(0), finals: new Float64Array(0) };
      }
    }
    const checkpoints = checkpointsOf(count);
    const means = new Float64Array(checkpoints.length * runs).fill(NaN);
    const sums = new Float64Array(count), reached = new Int32Array(count);
    const cost = new Int32Array(count);
    const taken = takenSet(M, newWords);
    const stepOn = STEP % M;
    const digits = new Int32Array(newWords);  // the homes of the sequence, when every one is replayed
    for (let r = 0; r < runs; ++r) {
      if (!taken.dense) taken.keys.fill(0);
      const next = exact ? null : streamOf(r);
      let total = 0, c = 0, w = 0;
      for (let k = 0; k < count; ++k) {
        if (firstOf[k] === k) {
          const home = exact ? digits[w] : Math.floor(next() * M);
          ++w;
          const looked = walkFrom(taken, r + 1, M, stepOn, LOOKS, home);
          if (!looked) break;  // LOOKS slots taken: this session aborts here
          cost[k] = looked;
        } else {
          cost[k] = cost[firstOf[k]];
        }
        total += cost[k];
        sums[k] += cost[k];
        ++reached[k];
        if (checkpoints[c] === k) means[c++ * runs + r] = total / (k + 1);
      }
      if (exact) for (let d = 0; d < newWords && ++digits[d] === M; ++d) digits[d] = 0;
    }
    const low = new Float64Array(checkpoints.length), high = new Float64Array(checkpoints.length);
    const survivors = new Int32Array(checkpoints.length);
    let finals = new Float64Array(0);
    const normal = !exact && runs < QUANTILES;
    for (let c = 0; c < checkpoints.length; ++c) {
      const values = means.subarray(c * runs, (c + 1) * runs).filter((v) => !Number.isNaN(v)).sort();
      const n = values.length;
      survivors[c] = n;
      low[c] = high[c] = NaN;
      if (exact ? n > 0 : n >= QUANTILES || (normal && n >= FEWEST_SURVIVORS)) {
        if (normal) {
          let sum = 0, squares = 0;
          for (const v of values) sum += v;
          const mean = sum / n;
          for (const v of values) squares += (v - mean) * (v - mean);
          const spread = Z * Math.sqrt(squares / (n - 1));
          low[c] = mean - spread;
          high[c] = mean + spread;
        } else {
          low[c] = quantile(values, (1 - MIDDLE) / 2);
          high[c] = quantile(values, (1 + MIDDLE) / 2);
        }
      }
      if (c === checkpoints.length - 1) finals = values;
    }
    const expected = Float64Array.from(sums, (s, k) => (reached[k] ? s / reached[k] : NaN));
    const last = checkpoints.length - 1;
    const reason = last < 0 ? '' : Number.isNaN(low[last]) ? 'aborts' : '';
    return { exact, runs, normal, checkpoints, low, high, survivors, expected, finals, reason };
  }

  // How many of the sessions reaching the last store have a mean there at
  // least (above) or at most (below) mean.
  function tailOf(band, mean, above) {
    const tolerance = 1e-9 * Math.max(1, mean);
    let count = 0;
    for (const v of band.finals) if (above ? v >= mean - tolerance : v <= mean + tolerance) ++count;
    return count;
  }

  return Object.freeze({ expectationOf, bandOf, tailOf });
})(typeof hashprobeExpectation === 'object' ? hashprobeExpectation : require('./expectation.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeChance;
