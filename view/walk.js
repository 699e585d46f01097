// What a step-5 walk does, drawn from the session that page.js replays: the
// table laid out in the order a walk visits it, the clusters along that
// order, where the next new word would land, the cost of the walks against
// linear probing's prediction, and how the current word folded to its home
// slot.
const hashprobeWalk = (function (page) {
  const { M, data } = page;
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
      found.longest = null;
      found.mostDraws = 1;      // the most any free slot draws
      for (const r of found.runs) {
        if (!found.longest || r.length > found.longest.length) found.longest = r;
        if (r.length >= chainLength) { found.aborting += chainLength; continue; }
        const free = slotAt(r.chain, (r.start + r.length) % chainLength);
        found.draws.set(free, 1 + Math.min(r.length, LOOKS - 1));
        found.mostDraws = Math.max(found.mostDraws, 1 + Math.min(r.length, LOOKS - 1));
        found.aborting += Math.max(0, r.length - (LOOKS - 1));
      }
      if (clustersCache.size > 64) clustersCache.clear();
      clustersCache.set(i, found);
      return found;
    }
    const drawsOf = (clusters, slot) => clusters.draws.get(slot) || 1;
    const runEnd = (r) => slotAt(r.chain, (r.start + r.length - 1) % chainLength);
    const runText = (r) => {
      const first = slotAt(r.chain, r.start);
      if (r.length === 1) return 'slot ' + number(first);
      if (r.length === 2) return 'slots ' + number(first) + ' and ' + number(runEnd(r));
      const second = slotAt(r.chain, (r.start + 1) % chainLength);
      return 'slots ' + number(first) + ', ' + number(second) + (r.length > 3 ? ', \u2026, ' : ', ') + number(runEnd(r));
    };
    // The figures of the clusters after step i, [name, value] pairs: in
    // place of the runs of neighbouring slots, which are not what a walk crosses.
    function figuresAt(i) {
      const end = clustersAt(i);
      const figures = [
        ['Longest cluster along the walk', end.longest ? number(end.longest.length) + ' (' + runText(end.longest) + ')' : '0'],
        ['Clusters along the walk', number(end.runs.length)],
      ];
      if (chains > 1) {
        figures.push(['Chain loads (slots \u2261 0\u2013' + (chains - 1) + ' mod ' + chains + ')',
                      Array.from(end.chainTaken, (t) => (t / chainLength).toFixed(2)).join(' ')]);
      }
      return figures;
    }
    return { chains, chainLength, positionOf, chainOf, slotAt, keyOf, clustersAt, drawsOf, runEnd, runText, figuresAt };
  }
  const { chains, chainLength, positionOf, chainOf, slotAt, keyOf, clustersAt, drawsOf, runEnd, runText, figuresAt } =
    walkOrderOf(page.session);

  // ---- The walk-order view ------------------------------------------------------

  const CELLS = 1024;  // tables up to this size show every slot in walk order
  const WINDOW_BEFORE = 6, WINDOW_AFTER = 36, WINDOW_END = 8;
  $('walk-intro').textContent = (chains === 1
    ? 'M = ' + number(M) + ' is not a multiple of 5, so the walk order is one ring through all ' + plural(M, 'slot', 'slots') +
      ': 0, 5, 10, \u2026 (mod M). From the ring\u2019s last slot it goes on at its first.'
    : 'M = ' + number(M) + ' is a multiple of 5, so the walk order is five separate chains of M / 5 = ' +
      plural(chainLength, 'slot', 'slots') + ', one a row: slots 0, 5, 10, \u2026, then 1, 6, 11, \u2026 A walk never leaves its ' +
      'home slot\u2019s chain; from a chain\u2019s last slot it goes on at its first.') +
    ' Here the current walk is a straight run, and a cluster is a run of taken slots that every walk into it must cross to its end.' +
    (M > CELLS ? ' The table is too large to show whole: the row shows the current walk\u2019s chain around the walk.' : '');

  // Words a screen reader says with a cell's numbers, which it would
  // otherwise read bare: which is the slot, the count, the probe.
  const said = (text) => {
    const element = document.createElement('span');
    element.className = 'visually-hidden';
    element.textContent = text;
    return element;
  };
  function cell(slot, i, clusters, roles, longest) {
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
      if (longest && chainOf(slot) === longest.chain) {
        const position = (positionOf(slot) - longest.start + chainLength) % chainLength;
        if (position < longest.length) element.classList.add('longest');
      }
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
        (chains > 1 ? ', chain load ' + load.toFixed(2) : '');
      row.appendChild(head);
      const strip = document.createElement('div');
      strip.className = 'wstrip';
      let previous = null;
      for (const position of positionsToShow(chain, i)) {
        if (position < 0) { strip.appendChild(gap('\u2026')); previous = null; continue; }
        if (previous !== null && position !== (previous + 1) % chainLength) strip.appendChild(gap('\u2026'));
        strip.appendChild(cell(slotAt(chain, position), i, clusters, roles, clusters.longest));
        previous = position;
      }
      row.appendChild(strip);
      fragment.appendChild(row);
    }
    box.appendChild(fragment);
    describeClusters(i, clusters);
  }

  function describeClusters(i, clusters) {
    const list = $('walk-figures');
    list.textContent = '';
    const add = (text) => { const item = document.createElement('li'); item.textContent = text; list.appendChild(item); return item; };
    const { runs, longest } = clusters;
    const when = i === 0 ? 'At the start' : 'After step ' + number(i);
    if (!runs.length) add(when + ' no slot is taken: every free slot draws only its own home slot.');
    else {
      add(when + ': ' + plural(runs.length, 'cluster', 'clusters') + ' along the walk order.');
      const item = add('The longest cluster, the most a walk can cross: ' + plural(longest.length, 'slot', 'slots') + ', ' + runText(longest) +
        (longest.length >= chainLength ? ' \u2014 the whole ' + (chains === 1 ? 'ring' : 'chain') + ': a new word with its home there aborts.'
          : '. A new word whose home is slot ' + number(slotAt(longest.chain, longest.start)) + ' looks at ' +
            (longest.length >= LOOKS ? number(LOOKS) + ' slots and aborts.' : plural(longest.length + 1, 'slot', 'slots') + '.')));
      item.className = 'longest';
      let best = -1, most = 0;
      for (const [slot, d] of clusters.draws) if (d > most || (d === most && slot < best)) { most = d; best = slot; }
      if (best >= 0) {
        add('Where the next new word lands: each free slot shows how many of the ' + number(M) +
          ' home slots end their walk there. Slot ' + number(best) + ' draws the most, ' + number(most) +
          ' (its own and the ' + plural(most - 1, 'slot', 'slots') + ' of the cluster before it): a chance of ' +
          number(most) + ' in ' + number(M) + '.');
      }
      if (clusters.aborting) {
        let free = M;
        for (const t of clusters.chainTaken) free -= t;
        add(plural(clusters.aborting, 'home slot', 'home slots') + ' would abort: the walk from there meets only taken slots' +
          (free > 0 ? ', although ' + plural(free, 'slot is', 'slots are') + ' free elsewhere.' : '.'));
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
      td(row, String(signedOf(b)), b >= 0x80 ? 'negative' : '');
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

  // ---- Walk lengths against linear probing's prediction -----------------------------

  // Linear probing's expected slots looked at, at load alpha, when the home
  // slots are spread at random: an insertion of a new word, or a search
  // that finds a word already there.
  const predicted = (alpha, isNew) =>
    alpha >= 1 ? Infinity : isNew ? 0.5 * (1 + 1 / ((1 - alpha) * (1 - alpha))) : 0.5 * (1 + 1 / (1 - alpha));

  // Each store: its step, slots looked at, whether the word was new, the load
  // it met (slots taken / slots, in its own chain when 5 divides M) and the
  // prediction there.
  // Straight from the steps of a session replayed (the page's own, or a
  // second one's): a session of many thousand stores costs the page's
  // opening little. order: the walk order of its table.
  function costOf(replay, order) {
    const { stepCount, filledAt } = replay;
    const storesCount = stepCount - (replay.isAbort(stepCount) ? 1 : 0);
    const cost = { step: new Int32Array(storesCount), looked: new Int32Array(storesCount), isNew: new Uint8Array(storesCount),
                   alpha: new Float64Array(storesCount), predicted: new Float64Array(storesCount) };
    const homesOfWords = new Map();  // home slot -> distinct words with it
    const chainTaken = new Float64Array(order.chains);
    const seen = new Uint8Array(replay.words.length);
    for (let i = 1, k = 0; i <= storesCount; ++i, ++k) {
      const word = replay.wordOf(i), home = replay.homeOf(i), probes = replay.probesOf(i);
      if (!seen[word]) { seen[word] = 1; homesOfWords.set(home, (homesOfWords.get(home) || 0) + 1); }
      const isNew = filledAt.get(replay.slotOf(i)) === i;
      const chain = home % order.chains;
      const alpha = chainTaken[chain] / order.chainLength;
      cost.step[k] = i;
      cost.looked[k] = probes + 1;
      cost.isNew[k] = isNew ? 1 : 0;
      cost.alpha[k] = alpha;
      cost.predicted[k] = predicted(alpha, isNew);
      if (isNew) ++chainTaken[chain];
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
  function drawCost() {
    const svg = $('cost-chart');
    svg.textContent = '';
    const add = (tag, attributes, text) => page.svgChild(svg, tag, attributes, text);
    if (!storesCount) {
      svg.hidden = true;
      $('cost-verdict').textContent = 'No word was stored, so there is no walk to compare.';
      return;
    }
    let mostLooked = 1, mostPredicted = 1;
    for (const series of second ? [cost, second.cost] : [cost]) {
      for (let k = 0; k < series.looked.length; ++k) {
        mostLooked = Math.max(mostLooked, series.looked[k]);
        if (Number.isFinite(series.predicted[k])) mostPredicted = Math.max(mostPredicted, series.predicted[k]);
      }
    }
    // The prediction near a full table runs off to infinity: the scale is
    // set by the walks, the prediction shown up to three times the longest.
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
        let sum = 0, predictedSum = 0, finite = 0;
        for (let j = k; j < end; ++j) {
          sum += series.looked[j];
          if (Number.isFinite(series.predicted[j])) { predictedSum += series.predicted[j]; ++finite; }
        }
        total += sum;
        const at = x((k + end - 1) / 2);
        looked.push([at, y(sum / (end - k))]);
        mean.push(at.toFixed(1) + ',' + y(total / end).toFixed(1));
        if (finite) prediction.push(at.toFixed(1) + ',' + y(predictedSum / finite).toFixed(1));  // none where it has no bound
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

    // One sentence: how these walks compare, and the spread of the home slots that explains it.
    let lookedSum = 0, predictedSum = 0, compared = 0;
    for (let k = 0; k < storesCount; ++k) {
      if (!Number.isFinite(cost.predicted[k])) continue;
      lookedSum += cost.looked[k];
      predictedSum += cost.predicted[k];
      ++compared;
    }
    let busiest = -1, most = 0;
    for (const [slot, n] of homesOfWords) if (n > most || (n === most && slot < busiest)) { busiest = slot; most = n; }
    const distinctWords = page.words.length;
    const ratio = predictedSum ? lookedSum / predictedSum : 1;
    // Home slots drawn at random would give this many distinct ones.
    const atRandom = M * -Math.expm1(distinctWords * Math.log1p(-1 / M));
    const bunched = homesOfWords.size < 0.9 * atRandom, even = homesOfWords.size > 0.98 * atRandom && most <= 2;
    const r = ratio.toPrecision(2) + '\u00d7';
    let verdict;
    if (ratio >= 1.15) {
      verdict = 'Walks were ' + r + ' as long as linear probing predicts for home slots spread at random' +
        (bunched ? ': the words\u2019 home slots are bunched.' : '.');
    } else if (ratio <= 0.87) {
      verdict = 'Walks were only ' + r + ' as long as linear probing predicts for home slots spread at random' +
        (even ? ': the home slots are spread more evenly than at random.' : '.');
    } else verdict = 'Walks were about as long as linear probing predicts for home slots spread at random (' + r + ').';
    verdict += ' Over ' + plural(compared, 'store', 'stores') + ' a walk looked at ' +
      (lookedSum / Math.max(1, compared)).toFixed(2) + ' slots on average, against ' +
      (predictedSum / Math.max(1, compared)).toFixed(2) + ' predicted' +
      (compared < storesCount ? ' (' + number(storesCount - compared) + ' more found a word in a full ' + (chains > 1 ? 'chain' : 'table') + ', where the prediction has no bound). ' : '. ') +
      plural(distinctWords, 'distinct word has', 'distinct words have') + ' ' +
      plural(homesOfWords.size, 'distinct home slot', 'distinct home slots') + ' of ' + number(M) +
      ', where home slots at random would give about ' + (Math.round(atRandom * 10) / 10).toLocaleString('en') +
      (most > 1 ? '; the busiest, slot ' + number(busiest) + ', is the home of ' + number(most) + ' words' : '') + '.' +
      (storesCount < 30 ? ' With so few stores, chance alone moves these figures a lot.' : '');
    $('cost-verdict').textContent = verdict;
    $('cost-section').dataset.ratio = ratio;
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
    $('cost-load').textContent = k < 0 ? 'No store yet at this step.'
      : 'Store ' + number(k + 1) + ' (step ' + number(cost.step[k]) + '): ' + plural(cost.looked[k], 'slot', 'slots') +
        ' looked at, ' + (cost.isNew[k] ? 'a new word' : 'a word already there') + ' at load \u03b1 = ' + cost.alpha[k].toFixed(2) +
        (chains > 1 ? ' (its chain\u2019s)' : '') + ', where ' +
        (Number.isFinite(cost.predicted[k]) ? cost.predicted[k].toFixed(2) + ' are predicted.' : 'the prediction has no bound (a full ' + (chains > 1 ? 'chain' : 'table') + ').');
  }
  onOwnStep(markCost);
  document.body.dataset.readyMs = String(Math.round(performance.now()));
  // For the scripts after this one: the walk order worked out here.
  // Draws a second session's walks over these: its running mean and its
  // prediction, on an axis of stores that runs to the longer one's end.
  // replay: the second session replayed, as page.replayOf gives it.
  function drawSecondCost(replay) {
    second = costOf(replay, walkOrderOf(replay));
    drawCost();
    markCost(Math.min(page.current(), page.stepCount));
    return second;
  }

  return Object.freeze({ chains, chainLength, positionOf, slotAt, keyOf, clustersAt, drawsOf, predicted, cost, foldOf,
    walkOrderOf, runText, drawSecondCost });
})(hashprobePage);
