'use strict';
// The table in the order a walk visits it. A walk from home h looks at h,
// h + 5, h + 10, ... (mod M): the slots fall into g = gcd(M, 5) chains of
// M / g slots, and a walk never leaves its home's chain, going round it one
// position at a time. A slot's key is chain * chainLength + its position
// along the chain, so that consecutive keys within one chain are slots a
// walk crosses in turn. Along that order: the clusters after any step (the
// runs of taken slots, a run that passes a chain's last position going on
// at its first), where a new word would land, which home slots would
// abort, and the sentences that say so. No document is needed here; node
// loads this file to test it.
//
// of(session) gives a session's order, made once a session (null while it
// has no table). A session grows: the order takes in the slots of new steps
// when next asked, and what it worked out for a step is never changed by
// later ones, which only take slots after it.
const hashprobeWalkOrder = (function (format, sentences) {
  const { number, plural, loadText } = format;
  // Tables up to this size show every slot in walk order; a larger one
  // shows its walk's chain in a window around the walk.
  const CELLS = 1024;
  const WINDOW_BEFORE = 6, WINDOW_AFTER = 36, WINDOW_END = 8;
  const RUNS_NAMED = 3;     // of several clusters, the first few are named
  const CACHED_STEPS = 64;  // clusters kept for this many steps

  // Slots named in a sentence: the first few, then how many more.
  function slotsText(slots) {
    const named = slots.slice(0, 4).map(number);
    if (slots.length > 4) return named.join(', ') + ' and ' + number(slots.length - 4) + ' more';
    return named.length > 1 ? named.slice(0, -1).join(', ') + ' and ' + named[named.length - 1] : named[0];
  }

  // The inverse of a modulo m (a and m coprime, m >= 1).
  function inverseOf(a, m) {
    let [r0, r1, s0, s1] = [m, a % m, 0, 1];
    while (r1) { const q = Math.floor(r0 / r1); [r0, r1, s0, s1] = [r1, r0 - q * r1, s1, s0 - q * s1]; }
    return ((s0 % m) + m) % m;
  }

  const orders = new WeakMap();
  function of(session) {
    if (!(session.M > 0)) return null;
    let order = orders.get(session);
    if (!order) { order = create(session); orders.set(session, order); }
    return order;
  }

  function create(session) {
    const { M, chains } = session;
    const chainLength = M / chains;
    const STEP = session.data.probeStep, LIMIT = session.data.collisionLimit;
    // A walk looks at the home slot and at most LIMIT - 2 probe locations:
    // the limit comes before the next location is looked at.
    const LOOKS = LIMIT - 1;
    const inverse = inverseOf((STEP / chains) % chainLength, chainLength);
    const chainOf = (slot) => slot % chains;
    function positionOf(slot) {
      const along = (slot - slot % chains) / chains;
      if (along * inverse < 2 ** 53) return (along * inverse) % chainLength;
      return Number(BigInt(along) * BigInt(inverse) % BigInt(chainLength));
    }
    const keyOf = (slot) => chainOf(slot) * chainLength + positionOf(slot);
    // A chain's slots in walk order are a walk from its first slot.
    const slotAt = (chain, position) => session.probeLocation(chain, position);
    const ringName = chains === 1 ? 'ring' : 'chain';

    // Every slot taken so far, in walk order (keys ascending), with the
    // step that took it; steps up to seen are in.
    let keys = new Float64Array(16), fills = new Int32Array(16), count = 0, seen = 0;
    function catchUp() {
      const upTo = session.stepCount;
      if (upTo <= seen) return;
      const fresh = [];
      for (let i = seen + 1; i <= upTo; ++i) {
        const slot = session.slotOf(i);
        if (session.filledAt.get(slot) === i) fresh.push([keyOf(slot), i]);
      }
      seen = upTo;
      if (!fresh.length) return;
      fresh.sort((a, b) => a[0] - b[0]);
      const total = count + fresh.length;
      if (total > keys.length) {
        const size = Math.max(total, 2 * keys.length);
        const k = new Float64Array(size), f = new Int32Array(size);
        k.set(keys.subarray(0, count));
        f.set(fills.subarray(0, count));
        keys = k;
        fills = f;
      }
      // Merged from the back, in place: each key moves once.
      for (let to = total - 1, a = count - 1, b = fresh.length - 1; b >= 0; --to) {
        if (a >= 0 && keys[a] > fresh[b][0]) { keys[to] = keys[a]; fills[to] = fills[a]; --a; }
        else { keys[to] = fresh[b][0]; fills[to] = fresh[b][1]; --b; }
      }
      count = total;
    }

    // The clusters after step i, each as { chain, start (a position),
    // length }, how many slots of each chain are taken, and where a new
    // word would land. O(slots taken), once a step.
    const cache = new Map();
    function clustersAt(step) {
      const i = Math.max(0, Math.min(step, session.stepCount));
      let found = cache.get(i);
      if (found) return found;
      catchUp();
      const runs = [];
      const chainTaken = new Float64Array(chains);
      let run = null, previous = -2;
      for (let k = 0; k < count; ++k) {
        if (fills[k] > i) continue;
        const key = keys[k];
        const chain = Math.floor(key / chainLength), position = key - chain * chainLength;
        ++chainTaken[chain];
        if (run && key === previous + 1 && run.chain === chain) ++run.length;
        else { run = { chain, start: position, length: 1 }; runs.push(run); }
        previous = key;
      }
      // A run at a chain's end that goes on at its start is one run.
      for (let chain = 0, first = 0; chain < chains; ++chain) {
        while (first < runs.length && runs[first].chain < chain) ++first;
        let last = first;
        while (last + 1 < runs.length && runs[last + 1].chain === chain) ++last;
        if (last > first && runs[first].chain === chain && runs[first].start === 0 &&
            runs[last].start + runs[last].length === chainLength) {
          runs[last].length += runs[first].length;
          runs[first].length = 0;
        }
      }
      found = {
        step: i,
        runs: runs.filter((r) => r.length > 0),
        chainTaken,
        // Each free slot draws its own home and the homes of the run just
        // before it, as many of them as a walk can pass.
        draws: new Map(),   // free slot -> home slots whose walk ends there, when more than 1
        aborting: 0,        // home slots whose walk would abort
        fullChains: 0,      // chains whose every slot is taken: a walk from there meets nothing else
        limitRuns: [],      // runs longer than a walk can cross, a free slot after them
        longest: null,      // the first of the longest runs
        longestRuns: [],    // all of them: a tie is a tie
        mostDraws: 1,       // the most any free slot draws
      };
      for (const r of found.runs) {
        if (!found.longest || r.length > found.longest.length) { found.longest = r; found.longestRuns = [r]; }
        else if (r.length === found.longest.length) found.longestRuns.push(r);
        if (r.length >= chainLength) { found.aborting += chainLength; ++found.fullChains; continue; }
        const free = slotAt(r.chain, (r.start + r.length) % chainLength);
        const draws = 1 + Math.min(r.length, LOOKS - 1);
        found.draws.set(free, draws);
        found.mostDraws = Math.max(found.mostDraws, draws);
        if (r.length >= LOOKS) { found.aborting += r.length - (LOOKS - 1); found.limitRuns.push(r); }
      }
      if (cache.size >= CACHED_STEPS) cache.clear();
      cache.set(i, found);
      return found;
    }
    const drawsOf = (clusters, slot) => clusters.draws.get(slot) || 1;
    // The run that holds a taken slot, by a search of the runs in walk
    // order; a run that passes its chain's last position holds the first
    // ones too. null for a free slot.
    function runOf(clusters, slot) {
      const { runs } = clusters;
      const chain = chainOf(slot), position = positionOf(slot);
      const key = chain * chainLength + position;
      let low = 0, high = runs.length;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (runs[middle].chain * chainLength + runs[middle].start <= key) low = middle + 1; else high = middle;
      }
      const before = runs[low - 1];
      if (before && before.chain === chain && position < before.start + before.length) return before;
      // Else the chain's last run, if it goes on past the end to here.
      let last = low;
      while (last < runs.length && runs[last].chain === chain) ++last;
      const wrapping = runs[last - 1];
      if (wrapping && wrapping.chain === chain && position < wrapping.start + wrapping.length - chainLength) return wrapping;
      return null;
    }
    const isLongest = (clusters, slot) => {
      const run = runOf(clusters, slot);
      return run !== null && clusters.longest !== null && run.length === clusters.longest.length;
    };
    const runEnd = (r) => slotAt(r.chain, (r.start + r.length - 1) % chainLength);
    function runText(r) {
      const first = slotAt(r.chain, r.start);
      if (r.length === 1) return 'slot ' + number(first);
      if (r.length === 2) return 'slots ' + number(first) + ' and ' + number(runEnd(r));
      const second = slotAt(r.chain, (r.start + 1) % chainLength);
      return 'slots ' + number(first) + ', ' + number(second) + (r.length > 3 ? ', \u2026, ' : ', ') + number(runEnd(r));
    }
    const runsText = (list) => list.slice(0, RUNS_NAMED).map(runText).join('; ') +
      (list.length > RUNS_NAMED ? '; and ' + number(list.length - RUNS_NAMED) + ' more' : '');

    // ---- What the walk-order view shows ----

    const shownWhole = M <= CELLS;
    // The chains shown at step i: every one, or the walk's own.
    const chainsShown = (i) => (shownWhole ? Array.from({ length: chains }, (_, c) => c)
      : [i >= 1 && i <= session.stepCount ? chainOf(session.homeOf(i)) : 0]);
    // The positions of a chain to show at step i, in order: all of it, or a
    // window around step i's walk, -1 where the walk's middle is left out.
    function positionsToShow(chain, i) {
      if (shownWhole) return Array.from({ length: chainLength }, (_, k) => k);
      if (i < 1 || i > session.stepCount) return Array.from({ length: Math.min(chainLength, WINDOW_AFTER) }, (_, k) => k);
      const start = positionOf(session.homeOf(i));
      const walk = session.probesOf(i) + 1;
      const out = [];
      const span = Math.min(chainLength, WINDOW_BEFORE + walk + WINDOW_END);
      if (span <= WINDOW_BEFORE + WINDOW_AFTER + WINDOW_END) {
        for (let k = 0; k < span; ++k) out.push((start - WINDOW_BEFORE + k + 2 * chainLength) % chainLength);
      } else {
        for (let k = -WINDOW_BEFORE; k < WINDOW_AFTER; ++k) out.push((start + k + 2 * chainLength) % chainLength);
        out.push(-1);
        for (let k = walk - WINDOW_END; k < walk + WINDOW_END; ++k) out.push((start + k) % chainLength);
      }
      return out;
    }

    // The first slots of a chain along the walk order, as many as `shown`:
    // "0, 5, 10, \u2026", or the whole chain when it is no longer.
    function chainStart(chain, shown) {
      const slots = Array.from({ length: Math.min(chainLength, shown) }, (_, p) => number(slotAt(chain, p)));
      return slots.join(', ') + (chainLength > shown ? ', \u2026' : '');
    }
    function intro() {
      let order;
      if (M === 1) {
        order = 'M = 1 is not a multiple of 5, so the walk order is one ring of one slot, slot 0: every probe comes back to it.';
      } else if (chains === 1) {
        order = 'M = ' + number(M) + ' is not a multiple of 5, so the walk order is one ring through ' +
          (M === 2 ? 'both slots' : 'all ' + number(M) + ' slots') + ', ' + chainStart(0, 4) +
          '; from the ring\u2019s last slot it goes on at its first.';
      } else {
        order = 'M = ' + number(M) + ' is a multiple of 5, so the walk order is ' + (chains === 5 ? 'five' : number(chains)) +
          ' separate chains of M / ' + chains + ' = ' + plural(chainLength, 'slot', 'slots') + ' each, one a row: ' +
          (chainLength === 1 ? 'slot 0, then slot 1, and so on. A walk never leaves its home slot, a chain of its own: every probe comes back to it.'
            : 'slots ' + chainStart(0, 3) + '; then ' + chainStart(1, 3) + '; and so on. A walk never leaves its home slot\u2019s chain; ' +
              'from a chain\u2019s last slot it goes on at its first.');
      }
      return order + ' A cluster is a run of taken slots that every walk into it must cross to its end.' +
        (shownWhole ? '' : ' The table is too large to show whole: the row shows the current walk\u2019s chain around the walk.');
    }
    // The head of a chain's row after the clusters' step.
    const headOf = (chain, clusters) =>
      (chains === 1 ? 'The ring: ' : 'Chain of slots \u2261 ' + chain + ' (mod ' + chains + '): ') +
      number(clusters.chainTaken[chain]) + ' of ' + number(chainLength) + ' taken' +
      (chains > 1 ? ', chain load ' + loadText(clusters.chainTaken[chain] / chainLength) : '');

    // How the walk of step i lies along its row: straight, round the row's
    // end to its start, or round more than once. The slots it looked at are
    // counted; an abort's last location, written but never looked at, is
    // said apart, with whether it is free.
    function walkShapeOf(i) {
      if (i < 1 || i > session.stepCount) return '';
      const home = session.homeOf(i), probes = session.probesOf(i), chain = chainOf(home);
      const abort = session.isAbort(i);
      const start = positionOf(home), written = probes + 1, looked = abort ? probes : written;
      const which = 'Step ' + number(i) + '\u2019s walk ';
      if (written === 1) return which + 'is its home slot alone.';
      if (looked > chainLength) {
        return which + 'goes round its ' + ringName + ' of ' + plural(chainLength, 'slot', 'slots') +
          ' more than once, looking at ' + (chainLength === 1 ? 'its one slot' : 'the same slots') + ' again and again, until the limit stops it.';
      }
      const last = session.slotOf(i);
      const unlooked = !abort ? '' : ', then its last location, slot ' + number(last) + ', written but never looked at: ' +
        (session.wordAt(last, i - 1) < 0 ? 'that slot is free, and the word would have gone there' : 'that slot is taken too');
      const straight = abort ? 'is a straight run along the row of ' + plural(looked, 'slot', 'slots') + ' looked at'
        : 'is a straight run of ' + plural(looked, 'slot', 'slots') + ' along the row';
      if (shownWhole) {
        if (start + probes >= chainLength) {
          const end = slotAt(chain, chainLength - 1), first = slotAt(chain, 0);
          return which + (start === chainLength - 1
            ? 'starts at the row\u2019s end, its home slot ' + number(end) + ', and goes on at the row\u2019s start, slot ' + number(first)
            : 'runs to the row\u2019s end, slot ' + number(end) + ', and goes on at its start, slot ' + number(first)) + unlooked + '.';
        }
        return which + straight + unlooked + '.';
      }
      // A large table's row starts a little before the walk's home slot.
      if (WINDOW_BEFORE + written > chainLength) {
        return which + 'goes round its ' + ringName + ' to slots shown before its home slot' + unlooked + '.';
      }
      return which + straight + (written > WINDOW_AFTER ? ', its middle left out' : '') + unlooked + '.';
    }

    // The clusters after step i in sentences, [{ text, longest }] (longest:
    // the sentence of the longest cluster); walkShown: whether step i's
    // walk is marked, and so said.
    function describe(i, walkShown) {
      const clusters = clustersAt(i);
      const said = [];
      const add = (text, longest) => said.push({ text, longest: Boolean(longest) });
      const { runs, longest, longestRuns } = clusters;
      const when = clusters.step === 0 ? 'At the start' : 'After step ' + number(clusters.step);
      if (walkShown && clusters.step > 0) add(walkShapeOf(clusters.step));
      if (!runs.length) {
        add(when + ' no slot is taken: every free slot draws only its own home slot.');
        return said;
      }
      add(when + ': ' + plural(runs.length, 'cluster', 'clusters') + ' along the walk order.');
      const tied = longestRuns.length > 1;
      const homes = sentences.slotChoice(longestRuns.map((r) => slotAt(r.chain, r.start)));
      add((tied ? 'The longest clusters, the most a walk can cross: ' + number(longestRuns.length) + ' clusters of ' +
           plural(longest.length, 'slot', 'slots') + ' each, ' + runsText(longestRuns)
        : 'The longest cluster, the most a walk can cross: ' + plural(longest.length, 'slot', 'slots') + ', ' + runText(longest)) +
        (longest.length >= chainLength ? ' \u2014 ' + (tied ? 'each a whole ' : 'the whole ') + ringName + ': a new word with its home there aborts.'
          : '. A new word whose home is ' + homes + ' looks at ' +
            (longest.length >= LOOKS ? number(LOOKS) + ' slots and aborts.' : plural(longest.length + 1, 'slot', 'slots') + '.')), true);
      let most = 0;
      for (const d of clusters.draws.values()) most = Math.max(most, d);
      const drawing = [...clusters.draws].filter(([, d]) => d === most).map(([slot]) => slot).sort((a, b) => a - b);
      if (drawing.length) {
        const before = most === LOOKS ? 'the nearest ' + plural(most - 1, 'slot', 'slots') + ' of the cluster before it; a walk from further back meets the limit first'
          : 'the ' + plural(most - 1, 'slot', 'slots') + ' of the cluster before it';
        add('Where the next new word lands: each free slot shows how many of the ' + number(M) +
          ' home slots end their walk there. ' + (drawing.length === 1
          ? 'Slot ' + number(drawing[0]) + ' draws the most, ' + number(most) + ' (its own home slot and ' + before + '): a chance of ' +
            number(most) + ' in ' + number(M) + '.'
          : 'Slots ' + slotsText(drawing) + ' draw the most, ' + number(most) + ' each (each its own home slot and ' + before +
            '): for each, a chance of ' + number(most) + ' in ' + number(M) + '.'));
      }
      // Why a walk would abort: its whole chain taken, or a cluster longer than the limit lets it cross.
      let free = M;
      for (const t of clusters.chainTaken) free -= t;
      if (clusters.fullChains) {
        const homes = clusters.fullChains * chainLength;
        add(plural(homes, 'home slot', 'home slots') + ' would abort: ' + (chains === 1 ? 'the ring is full'
          : clusters.fullChains > 1 ? 'their ' + number(clusters.fullChains) + ' chains are full'
            : (homes === 1 ? 'its' : 'their') + ' chain is full') +
          ', so the walk from there meets only taken slots' + (free > 0
          ? ', although ' + plural(free, 'slot is', 'slots are') + ' free in the other chains, which it never reaches.' : '.'));
      }
      if (clusters.limitRuns.length) {
        const aborting = clusters.aborting - clusters.fullChains * chainLength;
        const ends = clusters.limitRuns.map((r) => slotAt(r.chain, (r.start + r.length) % chainLength)).sort((a, b) => a - b);
        add(plural(aborting, 'home slot', 'home slots') + ' would abort at the limit of ' + LIMIT + ' collisions: from ' +
          (aborting === 1 ? 'it' : 'each') + ' the home slot and the next ' + number(LOOKS - 1) + ' slots of the walk are taken, so the walk stops ' +
          'before it reaches the free slot at its cluster\u2019s end (' + (ends.length === 1 ? 'slot ' : 'slots ') + slotsText(ends) +
          '), which lies on the walk, ' + plural(LOOKS, 'probe', 'probes') + ' or more on.');
      }
      return said;
    }

    // The figures of the clusters after step i, [name, value] pairs: in
    // place of the runs of neighbouring slots, which are not what a walk crosses.
    function figuresAt(i) {
      const end = clustersAt(i);
      const figures = [
        // A tie is counted here and its clusters named in the walk view's sentences.
        ['Longest cluster along the walk', end.longest ? number(end.longest.length) + ' (' +
          (end.longestRuns.length > 1 ? number(end.longestRuns.length) + ' clusters this long' : runText(end.longest)) + ')' : '0'],
        ['Clusters along the walk', number(end.runs.length)],
      ];
      if (chains > 1) {
        figures.push(['Chain loads (slots \u2261 0\u2013' + (chains - 1) + ' mod ' + chains + ')',
                      Array.from(end.chainTaken, (t) => loadText(t / chainLength)).join(' ')]);
      }
      return figures;
    }

    return Object.freeze({
      session, M, chains, chainLength, LOOKS, shownWhole,
      positionOf, chainOf, slotAt, keyOf, clustersAt, drawsOf, runOf, isLongest, runEnd, runText, runsText,
      chainsShown, positionsToShow, intro, headOf, walkShapeOf, describe, figuresAt,
    });
  }

  return Object.freeze({ of, CELLS, WINDOW_BEFORE, WINDOW_AFTER, WINDOW_END, slotsText });
})(typeof hashprobeFormat === 'object' ? hashprobeFormat : require('./format.js'),
   typeof hashprobeSentences === 'object' ? hashprobeSentences : require('./sentences.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeWalkOrder;
