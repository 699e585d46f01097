// What a step-5 walk does, drawn from the session that page.js replays: the
// table laid out in the order a walk visits it, the clusters along that
// order, where the next new word would land, the cost of the walks against
// linear probing's prediction, and how the current word folded to its home
// slot.
const hashprobeWalk = (function (page) {
  const { M, data } = page;
  // On a page of two sessions, which table the sentences here are of.
  const ofTable = data.pageSteps !== undefined ? 'The first table, ' + data.name + ': ' : '';
  const $ = (id) => document.getElementById(id);
  const number = page.number, plural = page.plural;
  // Calls show(i) for this session's step i: on a page of two sessions the
  // steps go on to the longer one's end, where this one stays at its own.
  const onOwnStep = (show) => page.onStep((at) => show(Math.min(at, page.stepCount)));
  if (!(M > 0)) {
    $('walk-section').hidden = true;
    $('fold-section').hidden = true;
    $('cost-section').hidden = true;
    return null;
  }

  // ---- The walk order ---------------------------------------------------------
  //
  // A walk from home h looks at h, h + 5, h + 10, ... (mod M). The slots fall
  // into g = gcd(M, 5) chains of M / g slots: a walk never leaves its home's
  // chain and goes round it in one direction. A slot's place in the walk
  // order is its key: chain * chainLength + its position along the chain, so
  // that a run of consecutive keys within one chain is a run a walk crosses.
  const STEP = data.probeStep;
  // A walk looks at the home slot and at most 998 probe locations: the
  // limit of 1000 collisions comes before the 999th location is looked at.
  const LOOKS = data.collisionLimit - 1;
  // The walk order of a session's table, replayed (its M slots first taken
  // at the steps filledAt, slot -> step), and its clusters after any step:
  // for the page's session, and for a second one shown beside it.
  function walkOrderOf(replay) {
    const { M, filledAt, chains } = replay;
    const chainLength = M / chains;
    // The inverse of STEP / chains modulo chainLength: the position of a slot.
    const inverse = (() => {
      let [r0, r1, s0, s1] = [chainLength, (STEP / chains) % chainLength, 0, 1];
      while (r1) { const q = Math.floor(r0 / r1); [r0, r1, s0, s1] = [r1, r0 - q * r1, s1, s0 - q * s1]; }
      return ((s0 % chainLength) + chainLength) % chainLength;
    })();
    function positionOf(slot) {
      const along = (slot - slot % chains) / chains;
      if (along * inverse < 2 ** 52) return (along * inverse) % chainLength;
      return Number(BigInt(along) * BigInt(inverse) % BigInt(chainLength));
    }
    const chainOf = (slot) => slot % chains;
    // A chain's slots in walk order are a walk from its first slot.
    const slotAt = (chain, position) => replay.probeLocation(chain, position);

    // Every slot that is ever taken, in walk order, with the step that took it.
    const taken = [...filledAt].map(([slot, step]) => [chainOf(slot) * chainLength + positionOf(slot), step]);
    taken.sort((a, b) => a[0] - b[0]);
    const keys = Float64Array.from(taken, (t) => t[0]);
    const fills = Int32Array.from(taken, (t) => t[1]);
    const keyOf = (slot) => chainOf(slot) * chainLength + positionOf(slot);

    // The clusters after step i: the runs of taken slots along each chain,
    // a run that passes a chain's last position going on at its first. Each
    // as { chain, start (a position), length }. Also how many slots of each
    // chain are taken. O(slots ever taken), done once a step.
    const clustersCache = new Map();
    function clustersAt(i) {
      let found = clustersCache.get(i);
      if (found) return found;
      const runs = [];
      const chainTaken = new Float64Array(chains);
      let run = null, previous = -2;
      for (let k = 0; k < keys.length; ++k) {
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
        if (last > first && runs[first].start === 0 && runs[last].start + runs[last].length === chainLength) {
          runs[last].length += runs[first].length;
          runs[first].length = 0;
        }
      }
      found = { runs: runs.filter((r) => r.length > 0), chainTaken };
      // Where the next new word lands: each free slot draws its own home and
      // the homes of the run just before it, up to the 998 a walk can pass.
      found.draws = new Map();  // free slot -> home slots that end there, when more than 1
      found.aborting = 0;       // home slots whose walk would abort
      found.fullChains = 0;     // chains whose every slot is taken: a walk from there meets nothing else
      found.limitRuns = [];     // runs longer than a walk can cross, a free slot after them
      found.longest = null;     // the first of the longest runs
      found.longestRuns = [];   // all of them: a tie is a tie
      found.mostDraws = 1;      // the most any free slot draws
      for (const r of found.runs) {
        if (!found.longest || r.length > found.longest.length) { found.longest = r; found.longestRuns = [r]; }
        else if (r.length === found.longest.length) found.longestRuns.push(r);
        if (r.length >= chainLength) { found.aborting += chainLength; ++found.fullChains; continue; }
        const free = slotAt(r.chain, (r.start + r.length) % chainLength);
        found.draws.set(free, 1 + Math.min(r.length, LOOKS - 1));
        found.mostDraws = Math.max(found.mostDraws, 1 + Math.min(r.length, LOOKS - 1));
        if (r.length >= LOOKS) { found.aborting += r.length - (LOOKS - 1); found.limitRuns.push(r); }
      }
      if (clustersCache.size > 64) clustersCache.clear();
      clustersCache.set(i, found);
      return found;
    }
    const drawsOf = (clusters, slot) => clusters.draws.get(slot) || 1;
    // The run that holds a taken slot, by a search of the runs in walk order;
    // a run that passes its chain's last position holds the first ones too.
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
    const runText = (r) => {
      const first = slotAt(r.chain, r.start);
      if (r.length === 1) return 'slot ' + number(first);
      if (r.length === 2) return 'slots ' + number(first) + ' and ' + number(runEnd(r));
      const second = slotAt(r.chain, (r.start + 1) % chainLength);
      return 'slots ' + number(first) + ', ' + number(second) + (r.length > 3 ? ', \u2026, ' : ', ') + number(runEnd(r));
    };
    // Several runs, the first few of them named.
    const RUNS_NAMED = 3;
    const runsText = (list) => list.slice(0, RUNS_NAMED).map(runText).join('; ') +
      (list.length > RUNS_NAMED ? '; and ' + number(list.length - RUNS_NAMED) + ' more' : '');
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
    return { chains, chainLength, positionOf, chainOf, slotAt, keyOf, clustersAt, drawsOf, isLongest, runEnd, runText, runsText, figuresAt };
  }
  const { chains, chainLength, positionOf, chainOf, slotAt, keyOf, clustersAt, drawsOf, isLongest, runEnd, runText, runsText, figuresAt } =
    walkOrderOf(page.session);

  // ---- The walk-order view ------------------------------------------------------

  const CELLS = 1024;  // tables up to this size show every slot in walk order
  const WINDOW_BEFORE = 6, WINDOW_AFTER = 36, WINDOW_END = 8;
  $('walk-intro').textContent = ofTable + (chains === 1
    ? 'M = ' + number(M) + ' is not a multiple of 5, so the walk order is one ring through all ' + plural(M, 'slot', 'slots') +
      ': 0, 5, 10, \u2026 (mod M). From the ring\u2019s last slot it goes on at its first.'
    : 'M = ' + number(M) + ' is a multiple of 5, so the walk order is five separate chains of M / 5 = ' +
      plural(chainLength, 'slot', 'slots') + ', one a row: slots 0, 5, 10, \u2026, then 1, 6, 11, \u2026 A walk never leaves its ' +
      'home slot\u2019s chain; from a chain\u2019s last slot it goes on at its first.') +
    ' A cluster is a run of taken slots that every walk into it must cross to its end.' +
    (M > CELLS ? ' The table is too large to show whole: the row shows the current walk\u2019s chain around the walk.' : '');

  // Words a screen reader says with a cell's numbers, which it would
  // otherwise read bare: which is the slot, the count, the probe.
  const said = (text) => {
    const element = document.createElement('span');
    element.className = 'visually-hidden';
    element.textContent = text;
    return element;
  };
  function cell(slot, i, clusters, roles) {
    const element = document.createElement('div');
    element.className = 'wcell';
    element.dataset.slot = slot;
    const label = document.createElement('span');
    label.className = 'slot';
    label.append(said('slot '), String(slot));
    element.appendChild(label);
    const w = page.wordAt(slot, i);
    if (w >= 0) {
      element.classList.add('taken');
      element.append(said(': '), page.wordElement(w));
      element.title = 'slot ' + slot + ': taken';
      if (isLongest(clusters, slot)) element.classList.add('longest');
    } else {
      const draws = drawsOf(clusters, slot);
      element.classList.add('free');
      element.dataset.draws = draws;
      const count = document.createElement('span');
      count.className = 'draws';
      count.textContent = String(draws);
      element.append(said(': free, '), count,
                     said(draws === 1 ? ' home slot ends its walk here' : ' home slots end their walk here'));
      if (draws > 1) {  // a bar as long as the share of the slot that draws the most
        const bar = document.createElement('span');
        bar.className = 'bar';
        bar.style.width = Math.round(100 * draws / clusters.mostDraws) + '%';
        element.appendChild(bar);
      }
      element.title = 'slot ' + slot + ': free; ' + plural(draws, 'home slot ends', 'home slots end') + ' its walk here';
    }
    const role = roles.get(slot);
    if (role) {
      for (const cls of role.cls) element.classList.add(cls);
      element.dataset.order = role.orders.join(' ');
      const badge = document.createElement('span');
      badge.className = 'wbadge';
      const orders = role.orders;
      badge.append(said(orders.length > 1 ? '; walk steps ' : orders[0] === 0 ? '; ' : '; probe '),
                   orders.length === 1 ? (orders[0] === 0 ? 'home' : String(orders[0])) : orders[0] + '\u2026' + orders[orders.length - 1],
                   said(role.cls.has('abort-last') ? ', abort' : role.cls.has('stored') ? ', stored' : ''));
      element.appendChild(badge);
    }
    return element;
  }
  function gap(text) {
    const element = document.createElement('div');
    element.className = 'wgap';
    element.textContent = text;
    return element;
  }

  // The positions of a chain to show: all of it, or a window around the walk.
  function positionsToShow(chain, i) {
    if (M <= CELLS) return Array.from({ length: chainLength }, (_, k) => k);
    if (i < 1) return Array.from({ length: Math.min(chainLength, WINDOW_AFTER) }, (_, k) => k);
    const start = positionOf(page.homeOf(i));
    const walk = page.probesOf(i) + 1;
    const out = [];
    const span = Math.min(chainLength, WINDOW_BEFORE + Math.max(walk, 1) + WINDOW_END);
    if (span <= WINDOW_BEFORE + WINDOW_AFTER + WINDOW_END) {
      for (let k = 0; k < span; ++k) out.push((start - WINDOW_BEFORE + k + 2 * chainLength) % chainLength);
    } else {
      for (let k = -WINDOW_BEFORE; k < WINDOW_AFTER; ++k) out.push((start + k + 2 * chainLength) % chainLength);
      out.push(-1);  // a gap
      for (let k = walk - WINDOW_END; k < walk + WINDOW_END; ++k) out.push((start + k) % chainLength);
    }
    return out;
  }

  function showWalkOrder(i) {
    const clusters = clustersAt(i);
    const roles = page.rolesOf(i);
    const box = $('walk-rows');
    box.textContent = '';
    const fragment = document.createDocumentFragment();
    const rowsShown = M <= CELLS ? Array.from({ length: chains }, (_, c) => c) : [i >= 1 ? chainOf(page.homeOf(i)) : 0];
    for (const chain of rowsShown) {
      const row = document.createElement('div');
      row.className = 'wrow';
      row.dataset.chain = chain;
      const head = document.createElement('p');
      head.className = 'whead';
      const load = clusters.chainTaken[chain] / chainLength;
      head.textContent = (chains === 1 ? 'The ring: ' : 'Chain of slots \u2261 ' + chain + ' (mod ' + chains + '): ') +
        number(clusters.chainTaken[chain]) + ' of ' + number(chainLength) + ' taken' +
        (chains > 1 ? ', chain load ' + loadText(load) : '');
      row.appendChild(head);
      const strip = document.createElement('div');
      strip.className = 'wstrip';
      let previous = null;
      for (const position of positionsToShow(chain, i)) {
        if (position < 0) { strip.appendChild(gap('\u2026')); previous = null; continue; }
        if (previous !== null && position !== (previous + 1) % chainLength) strip.appendChild(gap('\u2026'));
        strip.appendChild(cell(slotAt(chain, position), i, clusters, roles));
        previous = position;
      }
      row.appendChild(strip);
      fragment.appendChild(row);
    }
    box.appendChild(fragment);
    describeClusters(i, clusters);
  }

  // Slots named in a sentence: the first few, then how many more.
  function slotsText(slots) {
    const named = slots.slice(0, 4).map(number);
    if (slots.length > 4) return named.join(', ') + ' and ' + number(slots.length - 4) + ' more';
    return named.length > 1 ? named.slice(0, -1).join(', ') + ' and ' + named[named.length - 1] : named[0];
  }
  const ringName = chains === 1 ? 'ring' : 'chain';
  // How the walk of step i lies along its row: straight, round the row's
  // end to its start, or round more than once.
  function walkShapeOf(i) {
    if (i < 1) return '';
    const home = page.homeOf(i), probes = page.probesOf(i), chain = chainOf(home);
    const start = positionOf(home), length = probes + 1;
    const which = 'Step ' + number(i) + '\u2019s walk ';
    if (length === 1) return which + 'is its home slot alone.';
    if (length > chainLength) {
      return which + 'goes round its ' + ringName + ' of ' + plural(chainLength, 'slot', 'slots') +
        ' more than once, looking at the same slots again and again, until the limit stops it.';
    }
    if (M <= CELLS) {
      if (start + probes >= chainLength) {
        return which + 'runs to the row\u2019s end, slot ' + number(slotAt(chain, chainLength - 1)) +
          ', and goes on at its start, slot ' + number(slotAt(chain, 0)) + '.';
      }
      return which + 'is a straight run of ' + plural(length, 'slot', 'slots') + ' along the row.';
    }
    // A large table's row starts a little before the walk's home slot.
    if (WINDOW_BEFORE + length > chainLength) {
      return which + 'goes round its ' + ringName + ' to slots shown before its home slot.';
    }
    return which + 'is a straight run of ' + plural(length, 'slot', 'slots') + ' along the row' +
      (WINDOW_BEFORE + length + WINDOW_END > WINDOW_BEFORE + WINDOW_AFTER + WINDOW_END ? ', its middle left out.' : '.');
  }

  function describeClusters(i, clusters) {
    const list = $('walk-figures');
    list.textContent = '';
    const add = (text) => {
      const item = document.createElement('li');
      item.textContent = ofTable + text;
      list.appendChild(item);
      return item;
    };
    const { runs, longest, longestRuns } = clusters;
    const when = i === 0 ? 'At the start' : 'After step ' + number(i);
    if (i > 0) add(walkShapeOf(i));
    if (!runs.length) add(when + ' no slot is taken: every free slot draws only its own home slot.');
    else {
      add(when + ': ' + plural(runs.length, 'cluster', 'clusters') + ' along the walk order.');
      const tied = longestRuns.length > 1;
      const homes = tied ? 'any of slots ' + slotsText(longestRuns.map((r) => slotAt(r.chain, r.start)))
        : 'slot ' + number(slotAt(longest.chain, longest.start));
      const item = add((tied ? 'The longest clusters, the most a walk can cross: ' + number(longestRuns.length) + ' clusters of ' +
                        plural(longest.length, 'slot', 'slots') + ' each, ' + runsText(longestRuns)
                      : 'The longest cluster, the most a walk can cross: ' + plural(longest.length, 'slot', 'slots') + ', ' + runText(longest)) +
        (longest.length >= chainLength ? ' \u2014 ' + (tied ? 'each a whole ' : 'the whole ') + ringName + ': a new word with its home there aborts.'
          : '. A new word whose home is ' + homes + ' looks at ' +
            (longest.length >= LOOKS ? number(LOOKS) + ' slots and aborts.' : plural(longest.length + 1, 'slot', 'slots') + '.')));
      item.className = 'longest';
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
        const count = clusters.fullChains * chainLength;
        add(plural(count, 'home slot', 'home slots') + ' would abort: ' + (chains === 1 ? 'the ring is full'
          : clusters.fullChains === 1 ? 'their chain is full' : 'their ' + number(clusters.fullChains) + ' chains are full') +
          ', so the walk from there meets only taken slots' + (free > 0
            ? ', although ' + plural(free, 'slot is', 'slots are') + ' free in the other chains, which it never reaches.' : '.'));
      }
      if (clusters.limitRuns.length) {
        const count = clusters.aborting - clusters.fullChains * chainLength;
        const ends = clusters.limitRuns.map((r) => slotAt(r.chain, (r.start + r.length) % chainLength)).sort((a, b) => a - b);
        add(plural(count, 'home slot', 'home slots') + ' would abort at the limit of ' + data.collisionLimit + ' collisions: from ' +
          (count === 1 ? 'it' : 'each') + ' the home slot and the next ' + number(LOOKS - 1) + ' slots of the walk are taken, so the walk stops ' +
          'before it reaches the free slot at its cluster\u2019s end (' + (ends.length === 1 ? 'slot ' : 'slots ') + slotsText(ends) +
          '), which lies on the walk, ' + plural(LOOKS, 'probe', 'probes') + ' or more on.');
      }
    }
    $('walk-section').dataset.clusters = runs.length;
    $('walk-section').dataset.longest = longest ? longest.length : 0;
    $('walk-section').dataset.aborting = clusters.aborting;
  }

  // The session's figures: the clusters at the end.
  for (const [name, value] of figuresAt(page.stepCount)) page.addFigure(name, value);

  onOwnStep(showWalkOrder);

  // ---- The fold of the current word -----------------------------------------------

  // A word's exact bytes, one at a time to visit(byte, character): the
  // character's code point on its first byte, CONTINUED on the others, LONE
  // for a byte that is no UTF-8. The page's data carries each byte
  // that is not part of valid UTF-8 as a lone U+DC80..U+DCFF; everything
  // else is a character, whose bytes are its UTF-8.
  const CONTINUED = -2, LONE = -1;
  function forEachByte(text, visit) {
    for (let u = 0; u < text.length; ++u) {
      let code = text.charCodeAt(u);
      const pair = code >= 0xd800 && code <= 0xdbff && u + 1 < text.length;
      if (pair) code = 0x10000 + ((code - 0xd800) << 10) + (text.charCodeAt(u + 1) - 0xdc00);
      if (code >= 0xdc80 && code <= 0xdcff) visit(code - 0xdc00, LONE);
      else if (code < 0x80) visit(code, code);
      else if (code < 0x800) { visit(0xc0 | (code >> 6), code); visit(0x80 | (code & 63), CONTINUED); }
      else if (code < 0x10000) {
        visit(0xe0 | (code >> 12), code); visit(0x80 | ((code >> 6) & 63), CONTINUED); visit(0x80 | (code & 63), CONTINUED);
      } else {
        visit(0xf0 | (code >> 18), code); visit(0x80 | ((code >> 12) & 63), CONTINUED);
        visit(0x80 | ((code >> 6) & 63), CONTINUED); visit(0x80 | (code & 63), CONTINUED);
      }
      if (pair) ++u;
    }
  }
  // What the hash reads of byte b at position k: its signed value, shifted.
  const signedOf = (b) => (b >= 0x80 ? b - 256 : b);
  const addedOf = (b, k) => (signedOf(b) << (8 * (k % 4))) >>> 0;
  const hex32 = (n) => '0x' + n.toString(16).toUpperCase().padStart(8, '0');
  const hex8 = (b) => b.toString(16).toUpperCase().padStart(2, '0');
  const FOLD_ALL = 24, FOLD_HEAD = 12, FOLD_TAIL = 8;  // a longer word shows its first and last bytes
  // The fold of word index: { sum, length, rows: [position, byte, character, running sum] }
  // with the rows shown. Worked out once a word: a word of megabytes takes a
  // pass over its bytes, and is then as quick as any.
  const folds = new Map();
  function foldOf(index) {
    let fold = folds.get(index);
    if (fold) return fold;
    const text = words[index];
    let length = 0;
    forEachByte(text, () => { ++length; });
    const rows = [];
    let sum = 0, k = 0;
    forEachByte(text, (b, character) => {
      sum = (sum + addedOf(b, k)) >>> 0;
      if (length <= FOLD_ALL || k < FOLD_HEAD || k >= length - FOLD_TAIL) rows.push([k, b, character, sum]);
      ++k;
    });
    fold = { sum, length, rows };
    folds.set(index, fold);
    return fold;
  }
  const words = page.words;
  function showFold(i) {
    const rows = $('fold-rows');
    const result = $('fold-result');
    rows.textContent = '';
    result.textContent = '';
    if (i < 1) {
      result.textContent = 'Step to a word to see it hashed.';
      return;
    }
    const { sum, length, rows: shown } = foldOf(page.wordOf(i));
    const fragment = document.createDocumentFragment();
    const td = (row, content, cls) => {
      const element = document.createElement('td');
      if (cls) element.className = cls;
      element.textContent = content;
      row.appendChild(element);
      return element;
    };
    let previous = -1;
    for (const [k, b, character, running] of shown) {
      if (k !== previous + 1) {
        const row = document.createElement('tr');
        row.className = 'between';
        td(row, '\u2026 ' + plural(k - previous - 1, 'byte', 'bytes') + ' more, added the same way \u2026').colSpan = 8;
        fragment.appendChild(row);
      }
      previous = k;
      const row = document.createElement('tr');
      td(row, String(k));
      td(row, '0x' + hex8(b));
      // The character a byte starts: itself, or its code point and the
      // character isolated; a byte that is no UTF-8 as its escape.
      const cell = td(row, '', 'character');
      if (character === LONE) cell.textContent = '\\x' + hex8(b) + ' (no UTF-8)';
      else if (character === CONTINUED) cell.textContent = '\u2190 (same character)';
      else if (character < 0x20 || character === 0x7f) cell.textContent = '\\x' + hex8(character);
      else if (character < 0x80) cell.textContent = String.fromCharCode(character);
      else {
        const glyph = document.createElement('bdi');
        // A character that would not show as itself (a joiner, a mark of
        // direction) shows as its escape, as in the word.
        glyph.textContent = page.shown(String.fromCodePoint(character));
        cell.append('U+' + character.toString(16).toUpperCase().padStart(4, '0') + ' ', glyph,
                    ', byte 1 of ' + (character < 0x800 ? 2 : character < 0x10000 ? 3 : 4));
      }
      // With the minus sign the introduction writes, not a hyphen.
      td(row, b >= 0x80 ? '\u2212' + String(-signedOf(b)) : String(b), b >= 0x80 ? 'negative' : '');
      td(row, String(8 * (k % 4)));
      td(row, hex32(addedOf(b, k)));
      td(row, number(running));
      td(row, hex32(running));
      fragment.appendChild(row);
    }
    rows.appendChild(fragment);
    const home = sum % M;
    result.append('fold = ' + number(sum) + ' (' + hex32(sum) + '), and ' + number(sum) + ' mod ' + number(M) + ' = ');
    const slot = document.createElement('span');
    slot.className = 'home';
    slot.textContent = number(home);
    result.append(slot, home === page.homeOf(i) ? ': the home slot.' : ': not the home slot the transcript gives, ' + number(page.homeOf(i)) + '.');
    $('fold-section').dataset.fold = sum;
    $('fold-section').dataset.home = home;
    $('fold-section').dataset.bytes = length;
  }
  onOwnStep(showFold);
  // A window too narrow for the fold's columns: the table scrolls, and says so.
  const foldFits = new ResizeObserver(() => {
    const box = $('fold-box');
    $('fold-scroll').hidden = box.scrollWidth <= box.clientWidth + 1;
  });
  foldFits.observe($('fold'));
  foldFits.observe($('fold-box'));

  // ---- Walk lengths against what random home slots would give ----------------------

  // Linear probing's large-table limit at load alpha: a new word, or one found.
  const predicted = hashprobeExpectation.largeTable;
  // A load as a decimal that is 1 only when the chain is full and 0 only when it is empty.
  function loadText(alpha) {
    for (let digits = 2; digits < 12; ++digits) {
      const text = alpha.toFixed(digits);
      if ((alpha < 1 && Number(text) >= 1) || (alpha > 0 && Number(text) === 0)) continue;
      return text;
    }
    return String(alpha);
  }
  const costDigits = (v) => v.toFixed(2);

  // Each store: its step, slots looked at, whether the word was new, the
  // slots taken before it in its chain (the whole table when 5 does not
  // divide M), the load that is, what random home slots would give there
  // (hashprobeExpectation) and the large-table limit.
  // Straight from the steps of a session replayed (the page's own, or a
  // second one's): a session of many thousand stores costs the page's
  // opening little. order: the walk order of its table.
  function costOf(replay, order) {
    const { stepCount, filledAt } = replay;
    const storesCount = stepCount - (replay.isAbort(stepCount) ? 1 : 0);
    const cost = { step: new Int32Array(storesCount), looked: new Int32Array(storesCount), isNew: new Uint8Array(storesCount),
                   taken: new Float64Array(storesCount), alpha: new Float64Array(storesCount),
                   predicted: new Float64Array(storesCount), largeTable: new Float64Array(storesCount) };
    const homesOfWords = new Map();  // home slot -> distinct words with it
    const chainCosts = Array.from({ length: order.chains }, () => hashprobeExpectation.chainCosts(order.chainLength, LOOKS));
    const seen = new Uint8Array(replay.words.length);
    for (let i = 1, k = 0; i <= storesCount; ++i, ++k) {
      const word = replay.wordOf(i), home = replay.homeOf(i), probes = replay.probesOf(i);
      if (!seen[word]) { seen[word] = 1; homesOfWords.set(home, (homesOfWords.get(home) || 0) + 1); }
      const isNew = filledAt.get(replay.slotOf(i)) === i;
      const chain = chainCosts[home % order.chains];
      const alpha = chain.taken() / order.chainLength;
      cost.step[k] = i;
      cost.looked[k] = probes + 1;
      cost.isNew[k] = isNew ? 1 : 0;
      cost.taken[k] = chain.taken();
      cost.alpha[k] = alpha;
      cost.predicted[k] = isNew ? chain.insertion() : chain.found();
      cost.largeTable[k] = predicted(alpha, isNew);
      if (isNew) chain.add();
    }
    if (storesCount < stepCount) {  // the aborted word has a home too
      const word = replay.wordOf(stepCount), home = replay.homeOf(stepCount);
      if (!seen[word]) homesOfWords.set(home, (homesOfWords.get(home) || 0) + 1);
    }
    return { cost, storesCount, homesOfWords };
  }
  const { cost, storesCount, homesOfWords } = costOf(page.session, { chains, chainLength });
  // A second session's walks, drawn over these on a page of two: { cost, storesCount }.
  let second = null;
  const costChart = { left: 90, right: 985, top: 25, bottom: 220, labels: 252 };
  const costAbove = document.createElement('p');
  costAbove.id = 'cost-above';
  $('cost-chart').after(costAbove);
  function drawCost() {
    const svg = $('cost-chart');
    svg.textContent = '';
    costAbove.textContent = '';
    const add = (tag, attributes, text) => page.svgChild(svg, tag, attributes, text);
    if (!storesCount) {
      svg.hidden = true;
      $('cost-verdict').textContent = ofTable + 'No word was stored, so there is no walk to compare.';
      return;
    }
    let mostLooked = 1, mostPredicted = 1;
    for (const series of second ? [cost, second.cost] : [cost]) {
      for (let k = 0; k < series.looked.length; ++k) {
        mostLooked = Math.max(mostLooked, series.looked[k]);
        mostPredicted = Math.max(mostPredicted, series.predicted[k]);
      }
    }
    // The scale is set by the walks, the prediction shown up to three times
    // the longest; where it goes higher, a line under the chart says so.
    const top = Math.max(2, Math.ceil(Math.max(mostLooked, Math.min(mostPredicted, 3 * mostLooked))));
    const { left, right, bottom } = costChart;
    // Store k of either session at the same place: the axis runs to the longer one's last store.
    const stores = Math.max(storesCount, second ? second.storesCount : 0);
    const x = (k) => left + (stores > 1 ? k / (stores - 1) : 0.5) * (right - left);
    const y = (v) => bottom - Math.min(v, top) / top * (bottom - costChart.top);
    for (const v of [0, top / 2, top]) {
      add('line', { class: 'grid', x1: left, x2: right, y1: y(v), y2: y(v) });
      add('text', { x: left - 8, y: y(v), 'dominant-baseline': 'middle', 'text-anchor': 'end' }, String(Math.round(v * 10) / 10));
    }
    add('text', { x: left, y: costChart.labels }, 'store 1');
    add('text', { x: right, y: costChart.labels, 'text-anchor': 'end' }, 'store ' + number(stores));
    // A session's walks as points: each store's slots looked at, their
    // running mean and the prediction; at most 2000 of each, past that each
    // point is the mean of a group of stores.
    function seriesOf(series, count) {
      const group = Math.max(1, Math.ceil(count / 2000));
      const looked = [], mean = [], prediction = [];
      let total = 0;
      for (let k = 0; k < count; k += group) {
        const end = Math.min(count, k + group);
        let sum = 0, predictedSum = 0;
        for (let j = k; j < end; ++j) {
          sum += series.looked[j];
          predictedSum += series.predicted[j];
        }
        total += sum;
        const at = x((k + end - 1) / 2);
        looked.push([at, y(sum / (end - k))]);
        mean.push(at.toFixed(1) + ',' + y(total / end).toFixed(1));
        prediction.push(at.toFixed(1) + ',' + y(predictedSum / (end - k)).toFixed(1));
      }
      return { looked, mean: mean.join(' '), prediction: prediction.join(' ') };
    }
    const own = seriesOf(cost, storesCount);
    if (own.looked.length <= 400) for (const [cx, cy] of own.looked) add('circle', { class: 'looked', cx, cy, r: 5 });
    else add('polyline', { class: 'looked', points: own.looked.map(([a, b]) => a.toFixed(1) + ',' + b.toFixed(1)).join(' ') });
    add('polyline', { class: 'predicted', points: own.prediction });
    add('polyline', { class: 'mean', points: own.mean });
    if (second && second.storesCount) {
      const other = seriesOf(second.cost, second.storesCount);
      add('polyline', { class: 'second-predicted', points: other.prediction });
      add('polyline', { class: 'second-mean', points: other.mean });
    }
    costChart.now = add('line', { class: 'now', x1: 0, x2: 0, y1: costChart.top, y2: bottom });
    costChart.x = x;
    // What the axis cuts off, said rather than hidden.
    const above = [];
    for (const [series, name] of second ? [[cost, page.data.name], [second.cost, second.name]] : [[cost, '']]) {
      let count = 0, highest = 0;
      for (let k = 0; k < series.predicted.length; ++k) {
        if (series.predicted[k] > top) { ++count; highest = Math.max(highest, series.predicted[k]); }
      }
      if (count) above.push((name ? 'for ' + name + ', ' : '') + 'at ' + plural(count, 'store', 'stores') + ', up to ' + costDigits(highest));
    }
    if (above.length) {
      costAbove.textContent = 'The prediction goes above the chart\u2019s top of ' + number(top) + ' slots ' + above.join('; ') +
        ': there its line is drawn along the top.';
      add('text', { class: 'above', x: right, y: costChart.top - 6, 'text-anchor': 'end' }, '\u25b2 prediction above ' + number(top));
    }

    const { verdict, ratio } = verdictOf(cost, storesCount, homesOfWords, page.session);
    $('cost-verdict').textContent = ofTable + verdict;
    $('cost-section').dataset.ratio = ratio;
    if (second && second.storesCount) {
      $('cost-verdict').append(' The second table, ' + second.name + ': ' +
                               verdictOf(second.cost, second.storesCount, second.homesOfWords, second.replay).verdict);
    }
  }
  // One sentence: how the walks of a session compare with random home
  // slots in a table of its size, and the spread of its home slots.
  function verdictOf(cost, storesCount, homesOfWords, replay) {
    const M = replay.M, chains = replay.chains, chainLength = M / chains;
    let lookedSum = 0, predictedSum = 0, limitSum = 0, limited = 0;
    for (let k = 0; k < storesCount; ++k) {
      lookedSum += cost.looked[k];
      predictedSum += cost.predicted[k];
      if (Number.isFinite(cost.largeTable[k])) { limitSum += cost.largeTable[k]; ++limited; }
    }
    let busiest = -1, most = 0;
    for (const [slot, n] of homesOfWords) if (n > most || (n === most && slot < busiest)) { busiest = slot; most = n; }
    const distinctWords = replay.words.length;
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
    const spread = homesOfWords.size > atRandom ? 'more than' : homesOfWords.size < atRandom ? 'fewer than' : 'as many as';
    verdict += ' ' + plural(distinctWords, 'distinct word has', 'distinct words have') + ' ' +
      plural(homesOfWords.size, 'distinct home slot', 'distinct home slots') + ' of ' + number(M) + ', ' + spread +
      ' home slots at random would give on average, about ' + atRandom.toLocaleString('en', { minimumFractionDigits: 1, maximumFractionDigits: 1 }) +
      (most > 1 ? '; the busiest, slot ' + number(busiest) + ', is the home of ' + number(most) + ' words' : '') + '.' +
      (storesCount < 30 ? ' With so few stores, chance alone moves these figures a lot.' : '');
    return { verdict, ratio };
  }
  drawCost();
  function markCost(i) {
    if (!storesCount) return;
    // The stores up to step i.
    let low = 0, high = storesCount;
    while (low < high) { const middle = (low + high) >> 1; if (cost.step[middle] <= i) low = middle + 1; else high = middle; }
    const k = low - 1;
    const at = k < 0 ? costChart.left : costChart.x(k);
    costChart.now.setAttribute('x1', at);
    costChart.now.setAttribute('x2', at);
    const place = chains > 1 ? ' of its chain\u2019s ' : ' of the ';
    let text;
    if (page.isAbort(i)) {
      text = 'Step ' + number(i) + ' is no store: its walk looked at ' + number(LOOKS) + ' slots and met the limit of ' +
        data.collisionLimit + ' collisions, so the word was not saved and is not among the walks compared here.';
    } else if (k < 0) text = 'No store yet at this step.';
    else {
      const limit = cost.largeTable[k];
      text = 'Store ' + number(k + 1) + ' (step ' + number(cost.step[k]) + '): ' + plural(cost.looked[k], 'slot', 'slots') +
        ' looked at, ' + (cost.isNew[k] ? 'a new word' : 'a word already there') + ', with ' + number(cost.taken[k]) + place +
        plural(chainLength, 'slot', 'slots') + ' taken before it (load \u03b1 = ' + loadText(cost.alpha[k]) +
        '), where random home slots would give ' + costDigits(cost.predicted[k]) + ' on average' +
        (Number.isFinite(limit) ? ' (the large-table formula: ' + costDigits(limit) + ').' : ' (the large-table formula has no bound at \u03b1 = 1).');
    }
    $('cost-load').textContent = ofTable + text;
  }
  onOwnStep(markCost);
  document.body.dataset.readyMs = String(Math.round(performance.now()));
  // For the scripts after this one: the walk order worked out here.
  // Draws a second session's walks over these: its running mean and its
  // prediction, on an axis of stores that runs to the longer one's end.
  // replay: the second session replayed, as page.replayOf gives it.
  function drawSecondCost(replay) {
    second = Object.assign(costOf(replay, walkOrderOf(replay)), { replay, name: replay.data.name });
    drawCost();
    markCost(Math.min(page.current(), page.stepCount));
    return second;
  }

  return Object.freeze({ chains, chainLength, positionOf, slotAt, keyOf, clustersAt, drawsOf, predicted, cost, foldOf,
    walkOrderOf, runText, drawSecondCost });
})(hashprobePage);
