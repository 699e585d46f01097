// Two sessions side by side: on a page made from two transcripts, the
// second session's table under the first's, moved by the same controls
// (step k of each; a shorter session stays at its end), its load factor
// over the first's on the chart in a colour and a dash of its own, and the
// figures of both in two columns. The first session is the page's own.
(function (page) {
  const $ = (id) => document.getElementById(id);
  const source = $('session-2');
  if (!source) return;
  // The second session replayed by the page's own rules: its steps, its
  // table at any step, its figures and its sentences are the first's.
  const second = page.replayOf(JSON.parse(source.textContent));
  const first = page.data;
  const { data, M, stepCount, loadAfter, stores, sentenceOf } = second;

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

  function fillCells(i) {
    const box = $('cells-2');
    if (M === 0) { box.textContent = ''; return; }
    const { slots, title } = page.cellsAt(second, i);
    if (title) $('second-window').textContent = title;
    page.fillCells(box, slots, i, -1, -1, second);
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
  // Predict mode asks for one session's steps; the controls here step two.
  const practiceWhy = document.createElement('p');
  practiceWhy.id = 'practice-why';
  practiceWhy.textContent = 'Predict mode is for a page of one session: here the controls step two sessions together, ' +
    'so it is off. Make a page of one transcript to practise on it.';
  $('practice-switch').after(practiceWhy);
  $('practice-switch').setAttribute('aria-describedby', 'practice-why');
  // The walk order is drawn for the first table only.
  const walkTitle = document.querySelector('#walk-section h3');
  if (walkTitle) walkTitle.append(': the first table, ', first.name);
  $('chart-key-name-1').textContent = first.name;
  $('chart-key-name-2').textContent = data.name;

  // The clusters along the walk order at the end, as the page's own figures
  // say them (none when the page's session has no table to walk).
  const walkOrder = M > 0 && hashprobeWalk ? hashprobeWalk.walkOrderOf(second) : null;

  function drawFigures() {
    const own = [...$('figures').querySelectorAll('div')].map((d) => [d.children[0].textContent, d.children[1].textContent]);
    const other = Object.fromEntries(second.figures().concat(walkOrder ? walkOrder.figuresAt(stepCount) : []));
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
    hashprobeWalk.drawSecondCost(second);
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
    // Past the first session's end its table stays as it ended: said so, not its last step again.
    if (at > page.stepCount) {
      $('step-said').textContent = 'Step ' + page.number(at) + ': the first table ended at step ' + page.number(page.stepCount) +
        ', shown as it ended.';
    }
    $('step-said').textContent += ' Second table: ' + (at > stepCount ? 'ended at step ' + stepCount + '.' : sentenceOf(i));
  });
})(hashprobePage);
