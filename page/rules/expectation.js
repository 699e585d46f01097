// What a store's walk can be expected to cost when the words' home slots
// are independent and uniformly random: the mean number of slots it looks
// at (its home slot and its probe locations), for this table's own size and
// a walk that gives up at the collision limit. No document here: the page
// uses it, and node loads it as a module to test it.
//
// A walk from home h looks at h, h + 5, h + 10, ... (mod M), which never
// leaves h's chain: gcd(M, 5) chains of L = M / gcd(M, 5) slots, each a ring
// that the walk goes round one slot at a time. Within a chain that is plain
// linear probing on a ring of L slots, whichever words the other chains hold.
// So each chain is worked out alone: L slots, n of them taken by n words whose
// homes were random slots of the chain.
//
// A new word's walk looks at min(1 + D, K) slots, where D is the number of
// taken slots from its home on (the run it must cross) and K is the most a
// walk looks at: the home slot and K - 1 probe locations, the limit coming
// before the next location is looked at. A word already there is found by
// the same walk that stored it, so a store of one costs what its insertion
// cost: the mean over k = 0 .. n - 1 of a new word's cost with k words taken.
// (The model fills the chain by linear probing with no limit; a walk the
// limit would stop is counted as K.)
//
// Without the limit, a new word's mean is Knuth's exact result for linear
// probing (The Art of Computer Programming, vol. 3, 6.4, theorem K):
//   1/2 (1 + Q1(L, n)),  Q_r(L, n) = sum over k >= 0 of C(r + k, k) n!/(n - k)! / L^k,
// and by its terms Q0(L, n) = 1 + n/L Q0(L, n - 1), Q1(L, n) = 1 + n/L (Q1(L, n - 1) + Q0(L, n - 1)):
// one step per word. Large tables approach 1/2 (1 + 1/(1 - a)^2) at load a,
// but a small table's walks are shorter, and a full table's unbounded.
//
// The limit matters only when a walk can cross K taken slots, so with n >= K.
// Then the run of taken slots that ends at a free slot is counted exactly.
// Cut the ring at a free slot: what is left is a row of L - 1 slots that no
// word overflows. The n homes (L^n equally likely sequences) give a run of
// exactly b taken slots just before the free slot in
//   C(n, b) (b + 1)^(b - 1) (L - 1 - n) (L - 1 - b)^(n - b - 1)
// sequences: the b words of the run form a parking function of b slots, and
// the other n - b words fill the row before it with its last slot left free.
// With p(b) that count over L^n, a new word's home lies j slots into a run
// of b (j = 0 .. b) with probability p(b) each, and
//   E min(1 + D, K) = sum over b of p(b) g(b),  g(b) = sum over j <= b of min(1 + j, K).
// The p(b) sum to (L - n)/L, and b p(b) to n/L (each taken slot is in one run,
// each run ends at one of the L - n free slots): so the runs of K - 1 or more,
// where g is linear in b, take two sums and no terms. Only b < K - 1 is
// summed, O(K) a word, and then only while a run of K is not too unlikely to count.
const hashprobeExpectation = (function () {
  'use strict';

  // A chain of L slots, filled one new word at a time, for walks that look at
  // most at K slots. insertion(): a new word's expected cost now; found(): a
  // word already there; add(): one more slot taken.
  function chainCosts(L, K) {
    const m = L - 1;
    let n = 0;
    let q0 = 1, q1 = 1;       // Q0(L, n), Q1(L, n)
    let insertionSum = 0;     // sum over k < n of the insertion cost with k taken
    let runs = null;          // p(b) for b = 0 .. K - 2, once the limit can matter
    const SHORT = Math.max(0, K - 1);

    // A bound on the share of a run of K or more: each p(b + 1) / p(b) is at
    // most a e^(1 - a + 2 / (m - n)) with a = n / m, and what runs past K add
    // is at most 2 rho^K / (1 - rho)^3 slots.
    function limitMatters() {
      if (n < K) return false;
      if (n >= m) return true;
      const a = n / m;
      const rho = a * Math.exp(1 - a + 2 / (m - n));
      if (rho >= 1) return true;
      return 2 * Math.pow(rho, K) / Math.pow(1 - rho, 3) > 1e-12;
    }
    // The p(b) for the n taken now, from p(0) and the ratio of neighbours:
    // p(b + 1) / p(b) = (n - b)/(m - b) (1 + 1/(b + 1))^b (1 - 1/(m - b))^(n - b - 2).
    function startRuns() {
      runs = new Float64Array(SHORT);
      if (m - n <= 0) return;  // one free slot: every run before it is all n words
      let logP = Math.log((m - n) / L) + (n - 1) * Math.log1p(-1 / L);
      for (let b = 0; b < SHORT && b <= n; ++b) {
        runs[b] = Math.exp(logP);
        logP += Math.log((n - b) / (m - b)) + b * Math.log1p(1 / (b + 1)) + (n - b - 2) * Math.log1p(-1 / (m - b));
      }
    }
    // From n taken to n + 1: p(b) times (n + 1)/(n + 1 - b) (m - n - 1)/(m - n) (m - b)/L.
    function growRuns() {
      if (m - n <= 0) { runs.fill(0); return; }
      const common = (n + 1) * (m - n - 1) / ((m - n) * L);
      for (let b = 0; b < SHORT; ++b) runs[b] *= common * (m - b) / (n + 1 - b);
    }

    function insertion() {
      if (n >= L) return K;  // a full chain: every walk meets the limit
      if (!limitMatters()) return (1 + q1) / 2;
      if (!runs) startRuns();
      let sum = 0, share = 0, taken = 0;
      for (let b = 0; b < SHORT; ++b) {
        const p = runs[b];
        sum += p * (b + 1) * (b + 2) / 2;
        share += p;
        taken += b * p;
      }
      // The runs of K - 1 or more: g(b) = K(K + 1)/2 + (b - K + 1) K.
      const longShare = Math.max(0, (L - n) / L - share), longTaken = Math.max(0, n / L - taken);
      return sum + (K * (K + 1) / 2 - (K - 1) * K) * longShare + K * longTaken;
    }
    const found = () => (n > 0 ? insertionSum / n : 1);
    function add() {
      if (n >= L) return;
      insertionSum += insertion();
      const grow = runs !== null;
      if (grow) growRuns();
      ++n;
      const q0Before = q0;
      q0 = 1 + n / L * q0;
      q1 = 1 + n / L * (q1 + q0Before);
    }
    return { insertion, found, add, taken: () => n, limitMatters };
  }

  // Linear probing's large-table limit at load alpha: a new word, or one found.
  const largeTable = (alpha, isNew) =>
    alpha >= 1 ? Infinity : isNew ? 0.5 * (1 + 1 / ((1 - alpha) * (1 - alpha))) : 0.5 * (1 + 1 / (1 - alpha));

  return Object.freeze({ chainCosts, largeTable });
})();
if (typeof module === 'object' && module.exports) module.exports = hashprobeExpectation;
