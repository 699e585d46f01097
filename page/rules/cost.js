'use strict';
// What each store's walk cost against what random home slots would give:
// the slots it looked at (its home slot and its probe locations), whether
// its word was new, the slots of the table taken before it, the mean that
// homes random over the whole table would give (hashprobeChance), and the
// large-table limit; the running mean, how far chance alone moves it, and
// the sentences that compare them. No document is needed here; node loads
// this file to test it.
//
// costOf(session, order) is kept per session and grows with it: the stores
// of new steps are appended when next asked, each worked out once, from the
// state the last one left. What chance gives the session as a whole (its
// band) is worked out when first asked after the stores changed, by settle().
//
// Where the session's walks differ from random homes', the difference is
// split, store by store over the new words, into parts that add up to it
// exactly. A walk never leaves its home's chain (the whole table when 5
// does not divide M), so each store is held against its own chain as it
// stood: w the slots looked at, e the expectation, c what random homes
// within the chain would give with as many words as it held (spread at
// random), r what a home at random in the chain as it stood would cost:
//   w - e = (c - e)  +  (r - c)  +  (t - p) E  +  t (d - E)
// t: 1 when the word's home was taken; p: the share of its chain taken; d:
// the taken slots the walk crossed; E: what a random taken home of the
// chain crosses (so r = 1 + p E). The parts: the words crowded into some
// chains (or spread over them more evenly than at random), when 5 divides
// M; the chain's runs longer (or shorter) than random homes leave them;
// homes taken more (or less) often than random; homes deeper (or
// shallower) in their runs. The verdict names the largest part that points
// the way the walks differ, and none that points the other way.
const hashprobeCost = (function (format, expectation, chance, sentences) {
  const { number, plural, loadText, percent } = format;
  const costDigits = (v) => v.toFixed(2);
  const POINTS = 2000;  // past this many stores, a point of the chart is a group's mean

  function grow(array, size) {
    if (size <= array.length) return array;
    const larger = new array.constructor(Math.max(size, 2 * array.length, 16));
    larger.set(array);
    return larger;
  }

  // The extra slots, past the home, that walks from every home in a run of b
  // taken slots look at: the home j slots from the run's end crosses j, at
  // most LOOKS - 1.
  function runExtra(b, LOOKS) {
    const most = LOOKS - 1;
    return b <= most ? b * (b + 1) / 2 : most * (most + 1) / 2 + (b - most) * most;
  }

  const costs = new WeakMap();
  // The costs of session's stores, order its walk order (hashprobeWalkOrder.of;
  // null while the session has no table, and then so are its costs). Each
  // array holds a value for stores 0 .. storesCount - 1, and room to grow past them.
  function costOf(session, order) {
    if (!order) return null;
    let cost = costs.get(session);
    if (!cost) { cost = create(session, order); costs.set(session, cost); }
    cost.catchUp();
    return cost;
  }

  const PER_STORE = ['step', 'looked', 'isNew', 'taken', 'alpha', 'predicted', 'exact', 'largeTable', 'firstOf',
                     'chainTaken', 'inChain'];

  function create(session, order) {
    const { M } = session;
    const { chains, chainLength, LOOKS, keyOf } = order;
    const STEP = session.data.probeStep;
    const model = chance.expectationOf(M, STEP, LOOKS);
    // The session's own chains, each filled at random within itself: what
    // its chain loads alone would give.
    const chainCosts = Array.from({ length: chains }, () => expectation.chainCosts(chainLength, LOOKS));
    const chainNow = new Float64Array(chains).fill(1);  // each chain's insertion cost now
    const firstStore = new Map();  // word index -> the store that first put it in the table
    // The runs of taken slots along the walk order, by walk-order key: a
    // run's first key to its last, and its last to its first; runsExtra is
    // runExtra summed over each chain's, a full chain counted as every walk
    // from it aborting.
    const lastOf = new Map(), firstOfRun = new Map();
    const runsExtra = new Float64Array(chains);
    const cost = {
      storesCount: 0,
      step: new Int32Array(16),          // the step of each store
      looked: new Int32Array(16),        // slots it looked at
      isNew: new Uint8Array(16),         // 1 when its word was new
      taken: new Float64Array(16),       // slots of the table taken before it
      alpha: new Float64Array(16),       // the table's load that is
      predicted: new Float64Array(16),   // what random home slots would give
      exact: new Uint8Array(16),         // 1 where that is worked out exactly, 0 where replayed
      largeTable: new Float64Array(16),  // the large-table limit at that load
      firstOf: new Int32Array(16),       // the store that first put its word in the table
      chainTaken: new Float64Array(16),  // slots of its chain taken before it
      inChain: new Float64Array(16),     // what random homes within its chain, as loaded, would give
      lookedSum: 0, predictedSum: 0,
      homesOfWords: new Map(),           // home slot -> distinct words with it that were stored
      chainWords: new Float64Array(chains),  // the words each chain holds
      // The parts of the difference, summed over the new words' stores.
      parts: { stores: 0, looked: 0, predicted: 0, inChain: 0, chains: 0, table: 0, homesTaken: 0, homesExpected: 0,
               homes: 0, depth: 0, crossed: 0, crossedExpected: 0 },
      chains, chainLength, LOOKS, M, STEP,
      catchUp,
      band: null, bandStores: -1,        // what settle() last worked out, and for how many stores
      hasStored: (word) => firstStore.has(word),
    };
    let steps = 0;      // the steps taken in
    let distinct = 0;   // the table's taken slots
    let exactSoFar = true;

    // Slot taken: its runs joined, runsExtra kept.
    function take(slot) {
      const key = keyOf(slot), chain = Math.floor(key / chainLength), position = key - chain * chainLength;
      const base = chain * chainLength;
      const before = base + (position + chainLength - 1) % chainLength, after = base + (position + 1) % chainLength;
      const lengthOf = (first, last) => (last - first + chainLength) % chainLength + 1;
      let first = key, last = key, joined = 1;
      if (chainLength > 1 && firstOfRun.has(before)) {
        first = firstOfRun.get(before);
        runsExtra[chain] -= runExtra(lengthOf(first, before), LOOKS);
        firstOfRun.delete(before);
        lastOf.delete(first);
        joined += lengthOf(first, before);
      }
      // A run that came round to start just after the slot was the run
      // before it, and is gone from lastOf: the chain is full.
      if (chainLength > 1 && lastOf.has(after)) {
        last = lastOf.get(after);
        runsExtra[chain] -= runExtra(lengthOf(after, last), LOOKS);
        lastOf.delete(after);
        firstOfRun.delete(last);
        joined += lengthOf(after, last);
      }
      if (joined >= chainLength) {
        runsExtra[chain] += chainLength * (LOOKS - 1);  // no free slot: every walk from it aborts
        return;
      }
      lastOf.set(first, last);
      firstOfRun.set(last, first);
      runsExtra[chain] += runExtra(joined, LOOKS);
    }

    function catchUp() {
      const upTo = session.stepCount;
      if (upTo <= steps) return;
      // An abort is a session's last step and no store.
      const stores = upTo - (session.isAbort(upTo) ? 1 : 0);
      const size = cost.storesCount + Math.max(0, stores - steps);
      for (const name of PER_STORE) cost[name] = grow(cost[name], size);
      const parts = cost.parts;
      for (let i = steps + 1; i <= stores; ++i) {
        const k = cost.storesCount++;
        const word = session.wordOf(i), home = session.homeOf(i), probes = session.probesOf(i);
        const isNew = session.filledAt.get(session.slotOf(i)) === i;
        const chain = home % chains, chainModel = chainCosts[chain];
        if (!firstStore.has(word)) {
          firstStore.set(word, k);
          cost.homesOfWords.set(home, (cost.homesOfWords.get(home) || 0) + 1);
        }
        cost.step[k] = i;
        cost.looked[k] = probes + 1;
        cost.isNew[k] = isNew ? 1 : 0;
        cost.taken[k] = distinct;
        cost.alpha[k] = distinct / M;
        cost.chainTaken[k] = chainModel.taken();
        cost.largeTable[k] = expectation.largeTable(distinct / M, isNew);
        if (isNew) {
          const { value, exact } = model.next();
          exactSoFar = exactSoFar && exact;
          cost.firstOf[k] = k;
          cost.predicted[k] = value;
          cost.inChain[k] = chainNow[chain];
          // The parts, before the word is in: this store against its chain as it stood.
          const held = chainModel.taken(), share = held / chainLength;
          const crossedAtRandom = held ? runsExtra[chain] / held : 0;      // E
          const homeTaken = probes > 0 ? 1 : 0;
          const atRandom = 1 + runsExtra[chain] / chainLength;            // r
          parts.stores += 1;
          parts.looked += probes + 1;
          parts.predicted += value;
          parts.inChain += chainNow[chain];
          parts.chains += chainNow[chain] - value;
          parts.table += atRandom - chainNow[chain];
          parts.homesTaken += homeTaken;
          parts.homesExpected += share;
          parts.homes += (homeTaken - share) * crossedAtRandom;
          parts.depth += homeTaken * (probes - crossedAtRandom);
          parts.crossed += homeTaken * probes;
          parts.crossedExpected += homeTaken * crossedAtRandom;
          take(session.slotOf(i));
          ++distinct;
          chainModel.add();
          cost.chainWords[chain] += 1;
          chainNow[chain] = chainModel.insertion();
        } else {
          // Found by the walk that stored it: what that store was expected to cost.
          const first = firstStore.get(word);
          cost.firstOf[k] = first;
          cost.predicted[k] = cost.predicted[first];
          cost.inChain[k] = cost.inChain[first];
        }
        cost.exact[k] = exactSoFar ? 1 : 0;
        cost.lookedSum += cost.looked[k];
        cost.predictedSum += cost.predicted[k];
      }
      steps = Math.max(steps, stores);
    }
    return cost;
  }

  // What chance gives the session's stores (hashprobeChance.bandOf), worked
  // out once for each count of stores; where an abort is within reach, each
  // store's expectation is the replayed sessions' that got that far.
  function settle(cost) {
    if (cost.bandStores === cost.storesCount) return cost.band;
    const count = cost.storesCount;
    let work = 0;
    for (let k = 0; k < count; ++k) work += 1 + (cost.isNew[k] ? Math.min(cost.predicted[k], cost.LOOKS) : 0);
    const band = chance.bandOf(cost.M, cost.STEP, cost.LOOKS, cost.firstOf, count, work);
    cost.band = band;
    cost.bandStores = count;
    if (band.expected) {
      let sum = 0;
      for (let k = 0; k < count; ++k) {
        if (!cost.exact[k] && Number.isFinite(band.expected[k])) cost.predicted[k] = band.expected[k];
        sum += cost.predicted[k];
      }
      cost.predictedSum = sum;
    }
    return band;
  }

  // The store shown at step i: the index of the last store at or before it, or -1.
  function storeAt(cost, i) {
    let low = 0, high = cost.storesCount;
    while (low < high) { const middle = (low + high) >> 1; if (cost.step[middle] <= i) low = middle + 1; else high = middle; }
    return low - 1;
  }

  // The chart's scale: set by the walks, the prediction shown up to three
  // times the longest; costs: the sessions drawn on one chart.
  function topOf(costs) {
    let mostLooked = 1, mostPredicted = 1;
    for (const cost of costs) {
      settle(cost);
      for (let k = 0; k < cost.storesCount; ++k) {
        mostLooked = Math.max(mostLooked, cost.looked[k]);
        mostPredicted = Math.max(mostPredicted, cost.predicted[k]);
      }
    }
    return Math.max(2, Math.ceil(Math.max(mostLooked, Math.min(mostPredicted, 3 * mostLooked))));
  }
  // A session's walks as points, at most POINTS of them: past that each
  // point is the mean of a group of stores. Each { at (the mean store
  // index of its group), looked, mean (the running mean up to its group's
  // end), predicted }.
  function pointsOf(cost) {
    settle(cost);
    const count = cost.storesCount;
    const group = Math.max(1, Math.ceil(count / POINTS));
    const points = [];
    let total = 0;
    for (let k = 0; k < count; k += group) {
      const end = Math.min(count, k + group);
      let sum = 0, predictedSum = 0;
      for (let j = k; j < end; ++j) {
        sum += cost.looked[j];
        predictedSum += cost.predicted[j];
      }
      total += sum;
      points.push({ at: (k + end - 1) / 2, looked: sum / (end - k), mean: total / end, predicted: predictedSum / (end - k) });
    }
    return points;
  }
  // The band of chance for the running mean, as points { at, low, high }
  // where it is known.
  function bandPointsOf(cost) {
    const band = settle(cost);
    const points = [];
    for (let c = 0; c < band.checkpoints.length; ++c) {
      if (Number.isFinite(band.low[c])) points.push({ at: band.checkpoints[c], low: band.low[c], high: band.high[c] });
    }
    return points;
  }
  // The stores whose prediction the chart's top cuts off: { count, highest }.
  function aboveOf(cost, top) {
    settle(cost);
    let count = 0, highest = 0;
    for (let k = 0; k < cost.storesCount; ++k) {
      if (cost.predicted[k] > top) { ++count; highest = Math.max(highest, cost.predicted[k]); }
    }
    return { count, highest };
  }
  const aboveText = (count, highest) => 'at ' + plural(count, 'store', 'stores') + ', up to ' + costDigits(highest);

  // The largest part of the difference that points the way it goes
  // (side: 1 longer, -1 shorter), in a sentence; '' when none does.
  function causeOf(cost, side) {
    const p = cost.parts;
    if (!p.stores) return '';
    const candidates = [['homes', p.homes], ['depth', p.depth], ['table', p.table]];
    if (cost.chains > 1) candidates.push(['chains', p.chains]);
    let best = null;
    for (const [name, value] of candidates) if (side * value > 1e-9 && (!best || side * value > side * best[1])) best = [name, value];
    if (!best) return '';
    const longer = side > 0;
    const about = (v) => v.toLocaleString('en', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
    const newWords = plural(p.stores, 'new word', 'new words');
    const inChains = cost.chains > 1 ? ' in their chains' : '';
    switch (best[0]) {
      case 'homes':
        return 'Most of the difference is how often a home slot was already taken: ' + (longer ? '' : 'only ') +
          number(p.homesTaken) + ' of the ' + newWords + ' found ' + (p.stores === 1 ? 'its' : 'their') +
          ' home slot taken when ' + (p.stores === 1 ? 'it' : 'they') + ' came, where random home slots' + inChains +
          ' would give about ' + about(p.homesExpected) + '.';
      case 'depth':
        return 'Most of the difference is how deep into the runs of taken slots the homes fell: the ' +
          plural(p.homesTaken, 'word whose home slot was taken', 'words whose home slot was taken') + ' crossed ' +
          costDigits(p.crossed / p.homesTaken) + ' taken slots on average before a free one, where a taken home slot at random' +
          (cost.chains > 1 ? ' of its chain' : '') + ', as the table stood, crosses ' + costDigits(p.crossedExpected / p.homesTaken) + '.';
      case 'table':
        return 'Most of the difference is the runs of taken slots along the walk order, ' + (longer ? 'longer' : 'shorter') +
          ' than random home slots leave them: a home slot at random' + (cost.chains > 1 ? ' in the word\u2019s chain' : '') +
          ', as the table stood, would have looked at ' + costDigits((p.table + p.inChain) / p.stores) +
          ' slots on average, where random home slots' + (cost.chains > 1 ? ' within the chain, with as many words,' : '') +
          ' give ' + costDigits(p.inChain / p.stores) + '.';
      default: {
        const even = p.stores / cost.chains;
        return 'Most of the difference is how the words fell into the ' + cost.chains + ' chains that walks keep to (slots \u2261 0\u2013' +
          (cost.chains - 1) + ' mod ' + cost.chains + '): ' + Array.from(cost.chainWords, (n) => number(n)).join(', ') +
          ' words, chain loads ' + Array.from(cost.chainWords, (n) => loadText(n / cost.chainLength)).join(' ') +
          ', where random home slots spread them about evenly, ' + about(even) + ' a chain: with their chains as loaded, ' +
          'random home slots within them would give ' + costDigits(p.inChain / p.stores) + ' slots a walk, with chains loaded at random ' +
          costDigits(p.predicted / p.stores) + '.';
      }
    }
  }

  // How the walks of a session compare with random home slots in a table
  // of its size, and how far chance alone moves that: { verdict, ratio,
  // side } (side 1: longer than chance gives, -1: shorter, 0: within it or
  // no band), or no verdict when no word was stored.
  function verdictOf(session, cost) {
    const { M } = session;
    const { storesCount, lookedSum, LOOKS } = cost;
    if (!storesCount) return { verdict: 'No word was stored, so there is no walk to compare.', ratio: 1, side: 0 };
    const band = settle(cost);
    const predictedSum = cost.predictedSum;
    let limitSum = 0, limited = 0;
    for (let k = 0; k < storesCount; ++k) {
      if (Number.isFinite(cost.largeTable[k])) { limitSum += cost.largeTable[k]; ++limited; }
    }
    // The homes of the distinct words: the aborted word has one too.
    let homes = cost.homesOfWords.size;
    let busiest = -1, most = 0;
    for (const [slot, n] of cost.homesOfWords) if (n > most || (n === most && slot < busiest)) { busiest = slot; most = n; }
    const last = session.stepCount;
    if (session.isAbort(last)) {
      const word = session.wordOf(last), home = session.homeOf(last);
      if (!cost.hasStored(word)) {
        const n = (cost.homesOfWords.get(home) || 0) + 1;
        if (n === 1) ++homes;
        if (n > most || (n === most && home < busiest)) { busiest = home; most = n; }
      }
    }
    const distinctWords = session.words.length;
    const mean = lookedSum / storesCount;
    const ratio = predictedSum ? lookedSum / predictedSum : 1;
    const r = ratio.toPrecision(2) + '\u00d7';
    const stores = plural(storesCount, 'store', 'stores');
    const against = 'over ' + stores + ' a walk looked at ' + costDigits(mean) + ' slots on average, against ' +
      costDigits(predictedSum / storesCount) + ' for random home slots (' + r + ')';
    const at = band.checkpoints.length - 1;
    const low = at >= 0 ? band.low[at] : NaN, high = at >= 0 ? band.high[at] : NaN;
    const tolerance = 1e-9 * Math.max(1, mean);
    const sessions = band.exact ? 'sequences of home slots' : 'random sessions';
    const reached = at >= 0 ? band.survivors[at] : 0;
    let verdict, side = 0;
    if (!Number.isFinite(low)) {
      verdict = 'Walks: ' + against + '. ' + (band.reason === 'long'
        ? 'The session is too long to replay here often enough to say how far chance alone moves its mean.'
        : 'Random home slots seldom get this far without an abort: ' + number(reached) + ' of ' + number(band.runs) +
          ' random sessions did, too few to say how far chance alone moves the mean.');
    } else {
      const given = 'random home slots give ' + stores + ' in a table of ' + plural(M, 'slot', 'slots') + ' a mean walk ';
      if (mean > high + tolerance || mean < low - tolerance) {
        side = mean > high ? 1 : -1;
        const all = band.finals.length, count = chance.tailOf(band, mean, side > 0);
        verdict = 'Walks were ' + (side > 0 ? 'longer' : 'shorter') + ' than random home slots give, beyond chance: ' + against +
          '; ' + given + 'this ' + (side > 0 ? 'long or longer' : 'short or shorter') + ' ' +
          (count ? 'only ' + percent(count, all) + ' of the time.' : 'in none of the ' + number(all) + ' ' + sessions + '.');
      } else {
        verdict = 'Walks were as long as random home slots give, within chance: ' + against + '; 9 times in 10, ' + given +
          'from ' + costDigits(low) + ' to ' + costDigits(high) + '.';
      }
      verdict += band.exact
        ? ' (Worked out over every one of the ' + number(band.runs) + ' sequences of home slots the new words could have' +
          (reached < band.runs ? ', of which the ' + number(reached) + ' without an abort count' : '') + '.)'
        : ' (From ' + number(band.runs) + ' random sessions of the program\u2019s rules, seeded, so the same on every page' +
          (reached < band.runs ? '; the ' + number(reached) + ' that got this far without an abort count' : '') +
          (band.normal ? '; the spread of their means taken as normal' : '') + '.)';
      const cause = side ? causeOf(cost, side) : '';
      if (cause) verdict += ' ' + cause;
    }
    verdict += ' A walk looks at ' + number(LOOKS) + ' slots at most.';
    if (limited) {
      verdict += ' Linear probing\u2019s large-table formula would give ' + costDigits(limitSum / limited) +
        (limited < storesCount ? ' over the ' + plural(limited, 'store', 'stores') + ' where it has a bound' : '') +
        ': it is the limit as tables grow, never below the figure for a table of this size.';
    }
    // Home slots drawn at random would give this many distinct ones.
    const atRandom = M * -Math.expm1(distinctWords * Math.log1p(-1 / M));
    const spread = homes > atRandom ? 'more than' : homes < atRandom ? 'fewer than' : 'as many as';
    verdict += ' ' + plural(distinctWords, 'distinct word has', 'distinct words have') + ' ' +
      plural(homes, 'distinct home slot', 'distinct home slots') + ' of ' + number(M) + ', ' + spread +
      ' home slots at random would give on average, about ' +
      atRandom.toLocaleString('en', { minimumFractionDigits: 1, maximumFractionDigits: 1 }) +
      (most > 1 ? '; the busiest, slot ' + number(busiest) + ', is the home of ' + number(most) + ' words' : '') + '.';
    return { verdict, ratio, side };
  }

  // The store's chain as it stood: of one slot, its home slot alone.
  const chainText = (length, taken) => (length === 1 ? ' Its chain is its home slot alone, ' + (taken ? 'taken' : 'free') + ' before it'
    : ' Its chain of ' + plural(length, 'slot', 'slots') + ' held ' + number(taken) + ' of them');
  // What step i's store cost, in a sentence.
  function storeText(session, cost, i) {
    const LIMIT = session.data.collisionLimit;
    if (i >= 1 && session.isAbort(i)) {
      return 'Step ' + number(i) + ' is no store: its walk looked at ' + number(cost.LOOKS) + ' slots and met the limit of ' +
        LIMIT + ' collisions, so the word was not saved and is not among the walks compared here.';
    }
    const k = storeAt(cost, i);
    if (k < 0) return 'No store yet at this step.';
    // Only a store an abort could have stopped needs the replayed sessions:
    // the others' figures are known at once, so a live page stepping to each
    // new store does not replay them every time.
    if (!cost.exact[k]) settle(cost);
    const limit = cost.largeTable[k];
    return 'Store ' + number(k + 1) + ' (step ' + number(cost.step[k]) + '): ' + plural(cost.looked[k], 'slot', 'slots') +
      ' looked at, ' + (cost.isNew[k] ? 'a new word' : 'a word already there') + ', with ' +
      sentences.partOf(cost.taken[k], cost.M, 'slot', 'slots', 'taken', 'free') + ' before it (load \u03b1 = ' + loadText(cost.alpha[k]) +
      '), where random home slots would give ' + costDigits(cost.predicted[k]) + ' on average' +
      (cost.exact[k] ? '' : ' in the random sessions that got this far without an abort') +
      (Number.isFinite(limit) ? ' (the large-table formula: ' + costDigits(limit) + ').'
        : ' (the large-table formula has no bound at \u03b1 = 1).') +
      (cost.chains > 1 ? chainText(cost.chainLength, cost.chainTaken[k]) + '; random home slots within it would give ' +
        costDigits(cost.inChain[k]) + '.' : '');
  }

  return Object.freeze({ POINTS, costOf, settle, storeAt, topOf, pointsOf, bandPointsOf, aboveOf, aboveText, verdictOf,
                         storeText, costDigits });
})(typeof hashprobeFormat === 'object' ? hashprobeFormat : require('./format.js'),
   typeof hashprobeExpectation === 'object' ? hashprobeExpectation : require('./expectation.js'),
   typeof hashprobeChance === 'object' ? hashprobeChance : require('./chance.js'),
   typeof hashprobeSentences === 'object' ? hashprobeSentences : require('./sentences.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeCost;
