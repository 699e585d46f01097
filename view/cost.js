'use strict';
// What each store's walk cost against what random home slots would give
// (hashprobeExpectation): the slots it looked at (its home slot and its
// probe locations), whether its word was new, the slots taken before it in
// its chain (the whole table when 5 does not divide M), the expectation for
// a table of this size and the large-table limit; the running mean and the
// sentences that compare them. No document is needed here; node loads this
// file to test it.
//
// costOf(session, order) is kept per session and grows with it: the stores
// of new steps are appended when next asked, each worked out once, from the
// chains' state the last one left.
const hashprobeCost = (function (format, expectation) {
  const { number, plural, loadText } = format;
  const costDigits = (v) => v.toFixed(2);
  const POINTS = 2000;  // past this many stores, a point of the chart is a group's mean

  function grow(array, size) {
    if (size <= array.length) return array;
    const larger = new array.constructor(Math.max(size, 2 * array.length, 16));
    larger.set(array);
    return larger;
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

  function create(session, order) {
    const { chains, chainLength, LOOKS } = order;
    const chainCosts = Array.from({ length: chains }, () => expectation.chainCosts(chainLength, LOOKS));
    const seen = new Set();  // word indexes met by a store
    const cost = {
      storesCount: 0,
      step: new Int32Array(16),          // the step of each store
      looked: new Int32Array(16),        // slots it looked at
      isNew: new Uint8Array(16),         // 1 when its word was new
      taken: new Float64Array(16),       // slots of its chain taken before it
      alpha: new Float64Array(16),       // the load that is
      predicted: new Float64Array(16),   // what random home slots would give
      largeTable: new Float64Array(16),  // the large-table limit at that load
      lookedSum: 0, predictedSum: 0,
      homesOfWords: new Map(),           // home slot -> distinct words with it that were stored
      chains, chainLength, LOOKS,
      catchUp,
      hasStored: (word) => seen.has(word),
    };
    let steps = 0;  // the steps taken in
    function catchUp() {
      const upTo = session.stepCount;
      if (upTo <= steps) return;
      // An abort is a session's last step and no store.
      const stores = upTo - (session.isAbort(upTo) ? 1 : 0);
      const size = cost.storesCount + Math.max(0, stores - steps);
      for (const name of ['step', 'looked', 'isNew', 'taken', 'alpha', 'predicted', 'largeTable']) cost[name] = grow(cost[name], size);
      for (let i = steps + 1; i <= stores; ++i) {
        const k = cost.storesCount++;
        const word = session.wordOf(i), home = session.homeOf(i), probes = session.probesOf(i);
        if (!seen.has(word)) { seen.add(word); cost.homesOfWords.set(home, (cost.homesOfWords.get(home) || 0) + 1); }
        const isNew = session.filledAt.get(session.slotOf(i)) === i;
        const chain = chainCosts[home % chains];
        const alpha = chain.taken() / chainLength;
        cost.step[k] = i;
        cost.looked[k] = probes + 1;
        cost.isNew[k] = isNew ? 1 : 0;
        cost.taken[k] = chain.taken();
        cost.alpha[k] = alpha;
        cost.predicted[k] = isNew ? chain.insertion() : chain.found();
        cost.largeTable[k] = expectation.largeTable(alpha, isNew);
        cost.lookedSum += cost.looked[k];
        cost.predictedSum += cost.predicted[k];
        if (isNew) chain.add();
      }
      steps = Math.max(steps, stores);
    }
    return cost;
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
  // The stores whose prediction the chart's top cuts off: { count, highest }.
  function aboveOf(cost, top) {
    let count = 0, highest = 0;
    for (let k = 0; k < cost.storesCount; ++k) {
      if (cost.predicted[k] > top) { ++count; highest = Math.max(highest, cost.predicted[k]); }
    }
    return { count, highest };
  }
  const aboveText = (count, highest) => 'at ' + plural(count, 'store', 'stores') + ', up to ' + costDigits(highest);

  // One sentence: how the walks of a session compare with random home
  // slots in a table of its size, and the spread of its home slots.
  // { verdict, ratio }, or no verdict when no word was stored.
  function verdictOf(session, cost) {
    const { M, chains } = session;
    const { storesCount, lookedSum, predictedSum, LOOKS } = cost;
    const chainLength = M / chains;
    if (!storesCount) return { verdict: 'No word was stored, so there is no walk to compare.', ratio: 1 };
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
    const ratio = predictedSum ? lookedSum / predictedSum : 1;
    // Home slots drawn at random would give this many distinct ones.
    const atRandom = M * -Math.expm1(distinctWords * Math.log1p(-1 / M));
    const r = ratio.toPrecision(2) + '\u00d7';
    const where = ' in ' + (chains > 1 ? 'chains of ' + plural(chainLength, 'slot', 'slots') : 'a table of ' + plural(M, 'slot', 'slots'));
    let verdict;
    if (ratio >= 1.15) verdict = 'Walks were ' + r + ' as long as random home slots would give' + where + '.';
    else if (ratio <= 0.87) verdict = 'Walks were only ' + r + ' as long as random home slots would give' + where + '.';
    else verdict = 'Walks were about as long as random home slots would give' + where + ' (' + r + ').';
    verdict += ' Over ' + plural(storesCount, 'store', 'stores') + ' a walk looked at ' + costDigits(lookedSum / storesCount) +
      ' slots on average, against ' + costDigits(predictedSum / storesCount) + ' for random home slots (a walk looking at ' +
      number(LOOKS) + ' slots at most).';
    if (limited) {
      verdict += ' Linear probing\u2019s large-table formula would give ' + costDigits(limitSum / limited) +
        (limited < storesCount ? ' over the ' + plural(limited, 'store', 'stores') + ' where it has a bound' : '') +
        ': it is the limit as tables grow, never below the figure for a table of this size.';
    }
    const spread = homes > atRandom ? 'more than' : homes < atRandom ? 'fewer than' : 'as many as';
    verdict += ' ' + plural(distinctWords, 'distinct word has', 'distinct words have') + ' ' +
      plural(homes, 'distinct home slot', 'distinct home slots') + ' of ' + number(M) + ', ' + spread +
      ' home slots at random would give on average, about ' +
      atRandom.toLocaleString('en', { minimumFractionDigits: 1, maximumFractionDigits: 1 }) +
      (most > 1 ? '; the busiest, slot ' + number(busiest) + ', is the home of ' + number(most) + ' words' : '') + '.' +
      (storesCount < 30 ? ' With so few stores, chance alone moves these figures a lot.' : '');
    return { verdict, ratio };
  }

  // What step i's store cost, in a sentence.
  function storeText(session, cost, i) {
    const LIMIT = session.data.collisionLimit;
    if (i >= 1 && session.isAbort(i)) {
      return 'Step ' + number(i) + ' is no store: its walk looked at ' + number(cost.LOOKS) + ' slots and met the limit of ' +
        LIMIT + ' collisions, so the word was not saved and is not among the walks compared here.';
    }
    const k = storeAt(cost, i);
    if (k < 0) return 'No store yet at this step.';
    const limit = cost.largeTable[k];
    return 'Store ' + number(k + 1) + ' (step ' + number(cost.step[k]) + '): ' + plural(cost.looked[k], 'slot', 'slots') +
      ' looked at, ' + (cost.isNew[k] ? 'a new word' : 'a word already there') + ', with ' + number(cost.taken[k]) +
      (cost.chains > 1 ? ' of its chain\u2019s ' : ' of the ') + plural(cost.chainLength, 'slot', 'slots') +
      ' taken before it (load \u03b1 = ' + loadText(cost.alpha[k]) + '), where random home slots would give ' +
      costDigits(cost.predicted[k]) + ' on average' +
      (Number.isFinite(limit) ? ' (the large-table formula: ' + costDigits(limit) + ').'
        : ' (the large-table formula has no bound at \u03b1 = 1).');
  }

  return Object.freeze({ POINTS, costOf, storeAt, topOf, pointsOf, aboveOf, aboveText, verdictOf, storeText, costDigits });
})(typeof hashprobeFormat === 'object' ? hashprobeFormat : require('./format.js'),
   typeof hashprobeExpectation === 'object' ? hashprobeExpectation : require('./expectation.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeCost;
