// Two sessions side by side: on a page made from two transcripts, the
// second session's table under the first's, moved by the same controls
// (step k of each; a shorter session stays at its end), its load factor
// over the first's on the chart in a colour and a dash of its own, and the
// figures of both in two columns. The first session is the page's own.
(function (page) {
  const $ = (id) => document.getElementById(id);
  const source = $('session-2');
  if (!source) return;
  const data = JSON.parse(source.textContent);
  const first = page.data;
  const M = data.M, words = data.words, raw = data.steps;
  const stepCount = raw.length / 3;
  const CELL_LIMIT = 1024, WINDOW_SLOTS = 40;
  const wordOf = (i) => raw[3 * (i - 1)];
  const homeOf = (i) => raw[3 * (i - 1) + 1];
  const probesOf = (i) => raw[3 * (i - 1) + 2];
  const isAbort = (i) => data.ending === 'aborted' && i === stepCount;
  const probeLocation = (home, c) => (home + (data.probeStep * c) % M) % M;
  const slotOf = (i) => probeLocation(homeOf(i), probesOf(i));

  // The session replayed by the rules, as the page's own is.
  const filledAt = new Map(), occupant = new Map();
  const heldAtHome = new Int32Array(stepCount + 1).fill(-1);
  const loadAfter = new Float64Array(stepCount + 1);
  let collided = 0, probeTotal = 0, longestWalk = 0, stores = 0;
  {
    let used = 0;
    for (let i = 1; i <= stepCount; ++i) {
      const held = occupant.get(homeOf(i));
      heldAtHome[i] = held === undefined ? -1 : held;
      if (held !== undefined) ++collided;
      probeTotal += probesOf(i);
      longestWalk = Math.max(longestWalk, probesOf(i));
      if (!isAbort(i)) {
        const slot = slotOf(i);
        if (!occupant.has(slot)) { occupant.set(slot, wordOf(i)); filledAt.set(slot, i); }
        used = Math.fround(used + 1);
        ++stores;
      }
      loadAfter[i] = M > 0 ? Math.fround(used / Math.fround(M)) : 0;
    }
  }
  const wordAt = (slot, step) => {
    const at = filledAt.get(slot);
    return at !== undefined && at <= step ? occupant.get(slot) : -1;
  };

  // A word, shortened past 48 characters as the page shortens its own.
  const shortened = (text) => (text.length <= 48 ? text : text.slice(0, 20) + '\u2026' + text.slice(-8));
  function wordNode(index) {
    const element = document.createElement('bdi');
    element.className = 'word';
    page.appendText(element, shortened(words[index]));
    return element;
  }
  const plainWord = (index) => page.shown(shortened(words[index]));

  function sentenceOf(i) {
    if (i === 0) return M > 0 ? 'Start: a table of ' + page.plural(M, 'slot', 'slots') + ', all free.' : 'Start: no table was made.';
    const home = homeOf(i), probes = probesOf(i), held = heldAtHome[i];
    const parts = [plainWord(wordOf(i)) + ': home slot ' + home + (held < 0 ? ', free'
      : held === wordOf(i) ? ', which holds the word already' : ', taken by ' + plainWord(held))];
    if (probes > 1) parts.push(probes === 2 ? 'probe 1 is taken' : 'probes 1 to ' + page.number(probes - 1) + ' are taken');
    if (probes > 0 && !isAbort(i)) parts.push('probe ' + page.number(probes) + ' at slot ' + slotOf(i) + ' is free');
    if (isAbort(i)) parts.push('aborted after ' + data.collisionLimit + ' collisions: not saved, the program ended');
    else parts.push('stored at ' + slotOf(i), 'load factor ' + page.formatG(loadAfter[i]));
    return parts.join('; ');
  }

  // ---- The second table -------------------------------------------------------

  document.body.classList.add('side-by-side');
  $('second-table').hidden = false;
  $('second-title').textContent = 'The second table: ' + data.name + (M > 0 ? ', M = ' + page.number(M) : ', no table');
  $('first-title').hidden = false;
  $('first-title').textContent = 'The first table: ' + first.name + (first.M > 0 ? ', M = ' + page.number(first.M) : ', no table');
  const summary = document.createElement('p');
  summary.id = 'summary-2';
  summary.textContent = 'Beside it, ' + data.name + ': ' + (M > 0 ? 'a table of ' + page.plural(M, 'slot', 'slots') + ', ' +
      page.plural(stepCount, 'word', 'words') + ' read, ' + page.plural(stores, 'store', 'stores') +
      (data.ending === 'aborted' ? '; step ' + page.number(stepCount) + ' met ' + data.collisionLimit + ' collisions and the program ended'
        : data.ending === 'cut' ? '; the transcript was cut short' : '') : 'no table') +
      '; ' + page.number(data.bytes) + ' bytes of transcript.';
  $('summary').after(summary);

  function walkRoles(i) {
    if (i < 1) return new Map();
    const home = homeOf(i), path = [home];
    for (let c = 1; c <= probesOf(i); ++c) path.push(probeLocation(home, c));
    return page.rolesOfWalk(path, isAbort(i));
  }

  function fillCells(i) {
    const box = $('cells-2');
    box.textContent = '';
    if (M === 0) return;
    let from = 0, to = M;
    if (M > CELL_LIMIT) {
      const centre = i >= 1 ? (isAbort(i) ? homeOf(i) : slotOf(i)) : 0;
      from = Math.max(0, Math.min(M - WINDOW_SLOTS, centre - Math.floor(WINDOW_SLOTS / 3)));
      to = Math.min(M, from + WINDOW_SLOTS);
      $('second-window').textContent = 'Slots ' + page.number(from) + ' to ' + page.number(to - 1) + ', around this step';
    }
    const roles = walkRoles(i);
    const fragment = document.createDocumentFragment();
    for (let slot = from; slot < to; ++slot) {
      const cell = document.createElement('div');
      cell.className = 'cell';
      cell.dataset.slot = slot;
      cell.setAttribute('role', 'row');
      const label = document.createElement('span');
      label.className = 'slot';
      label.setAttribute('role', 'rowheader');
      label.textContent = slot;
      const holder = document.createElement('span');
      holder.className = 'held';
      holder.setAttribute('role', 'cell');
      const w = wordAt(slot, i);
      if (w >= 0) {
        cell.classList.add('taken');
        if (filledAt.get(slot) === i) cell.classList.add('new');
        holder.appendChild(wordNode(w));
      } else {
        const empty = document.createElement('span');
        empty.className = 'word';
        empty.textContent = '\u00a0';
        const free = document.createElement('span');
        free.className = 'visually-hidden';
        free.textContent = 'free';
        holder.append(empty, free);
      }
      cell.append(label, holder);
      page.markWalk(cell, roles.get(slot));
      fragment.appendChild(cell);
    }
    box.appendChild(fragment);
  }

  // ---- The chart and the figures -------------------------------------------------

  let dot = null;
  function drawLine() {
    const svg = $('chart');
    const every = Math.max(1, Math.ceil(stepCount / 2000));
    const points = [];
    const at = (i) => page.chartPoint(i, loadAfter[i]).map((v) => v.toFixed(1)).join(',');
    for (let i = 0; i <= stepCount; i += every) points.push(at(i));
    if (stepCount % every) points.push(at(stepCount));
    page.svgChild(svg, 'polyline', { class: 'second-load', points: points.join(' ') });
    dot = page.svgChild(svg, 'rect', { class: 'second-dot', width: 12, height: 12, x: 0, y: 0 });
    markChart(page.current());
  }
  function markChart(at) {
    if (!dot) return;
    const [x, y] = page.chartPoint(Math.min(at, stepCount), loadAfter[Math.min(at, stepCount)]);
    dot.setAttribute('x', x - 6);
    dot.setAttribute('y', y - 6);
  }
  $('chart-key-2').hidden = false;
  // The walk order is drawn for the first table only.
  const walkTitle = document.querySelector('#walk-section h3');
  if (walkTitle) walkTitle.append(': the first table, ', first.name);
  $('chart-key-name-1').textContent = first.name;
  $('chart-key-name-2').textContent = data.name;

  // The clusters along the walk order at the end, as the page's own figures
  // say them (none when the page's session has no table to walk).
  const walkOrder = M > 0 && hashprobeWalk ? hashprobeWalk.walkOrderOf(M, filledAt) : null;
  function clusterFigures() {
    if (!walkOrder) return {};
    const end = walkOrder.clustersAt(stepCount);
    const figures = {
      'Longest cluster along the walk':
        end.longest ? page.number(end.longest.length) + ' (' + walkOrder.runText(end.longest) + ')' : '0',
      'Clusters along the walk': page.number(end.runs.length),
    };
    if (walkOrder.chains > 1) {
      figures['Chain loads (slots \u2261 0\u20134 mod 5)'] =
        Array.from(end.chainTaken, (t) => (t / walkOrder.chainLength).toFixed(2)).join(' ');
    }
    return figures;
  }

  function drawFigures() {
    const own = [...$('figures').querySelectorAll('div')].map((d) => [d.children[0].textContent, d.children[1].textContent]);
    const mean = stepCount ? probeTotal / stepCount : 0;
    const other = {
      'Table size M': page.number(M),
      'Words read (steps)': page.number(stepCount),
      'Stores': page.number(stores),
      'Distinct words': page.number(words.length),
      'Slots taken at the end': page.number(occupant.size) + (M ? ' (' + (100 * occupant.size / M).toFixed(1) + '%)' : ''),
      'Collisions (home slot taken)': page.number(collided),
      'Probe locations written': page.number(probeTotal),
      'Mean walk (probes per word)': mean.toFixed(2),
      'Longest walk': page.plural(longestWalk, 'probe', 'probes'),
      'Final load factor': page.formatG(loadAfter[stepCount]),
      ...clusterFigures(),
    };
    const table = $('figures-both');
    table.hidden = false;
    const head = table.createTHead().insertRow();
    for (const text of ['Figure', first.name, data.name]) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = text;
      head.appendChild(th);
    }
    const body = table.createTBody();
    for (const [name, value] of own) {
      const row = body.insertRow();
      const th = document.createElement('th');
      th.scope = 'row';
      th.textContent = name;
      row.appendChild(th);
      row.insertCell().textContent = value;
      row.insertCell().textContent = other[name] !== undefined ? other[name] : '\u2014';
    }
  }

  // The second session's walks over the first's, on the chart of walk lengths.
  if (M > 0 && hashprobeWalk && !$('cost-section').hidden) {
    hashprobeWalk.drawSecondCost({ M, steps: raw, stepCount, aborted: data.ending === 'aborted', wordCount: words.length, filledAt });
    const legend = $('cost-section').querySelector('.legend');
    const key = (cls, ...text) => {
      const item = document.createElement('span');
      const mark = document.createElement('span');
      mark.className = 'key ' + cls;
      const name = document.createElement('bdi');
      name.textContent = data.name;
      item.append(mark, text[0], name, text[1]);
      legend.append(' ', item);
    };
    key('line-second', 'the running mean of ', ' (dashes)');
    key('line-second-predicted', 'the prediction for ', ' (dots)');
  }

  drawFigures();
  page.onChartDrawn(drawLine);
  drawLine();
  page.onStep((at) => {
    const i = Math.min(at, stepCount);
    $('second-step').textContent = at > stepCount ? 'Step ' + page.number(at) + ': this session ended at step ' +
        page.number(stepCount) + ', shown as it ended.' : i === 0 ? 'Start' : 'Step ' + page.number(i) + ' of ' + page.number(stepCount) + ': ' + sentenceOf(i);
    fillCells(i);
    markChart(at);
    $('step-said').textContent += ' Second table: ' + (at > stepCount ? 'ended at step ' + stepCount + '.' : sentenceOf(i));
  });
})(hashprobePage);
