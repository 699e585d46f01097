'use strict';
// The load factor over the steps (with a second session's over it, on a
// page of two) and the histogram of walk lengths, each with the step
// shown marked. Their labels are measured in the font the style sheet
// gives them, on a canvas: a measure that needs no layout, so nothing
// forces one before the page is drawn.
hashprobeView.region('charts', (page) => {
  const { $, session, second, doc } = page;
  const { number, formatG } = hashprobeFormat;
  const dom = hashprobeDom;
  const CHART = { left: 120, right: 985, top: 15, bottom: 215, labels: 242 };
  const chart = Object.assign({}, CHART);
  const measurer = doc.createElement('canvas').getContext('2d');
  // The labels' font, read once per layout (and again when the window's
  // width changes it): reading it makes the browser work out the styles of
  // the whole page, which a page fed a step at a time must not pay for at
  // every step.
  const fonts = new Map();
  function fontOf(element) {
    const kind = element.closest('svg').id;
    let font = fonts.get(kind);
    if (!font) {
      const style = getComputedStyle(element);
      font = { size: parseFloat(style.fontSize) || 20, font: style.fontSize + ' ' + style.fontFamily };
      fonts.set(kind, font);
    }
    return font;
  }
  function textWidth(font, text) {
    measurer.font = font.font;
    return measurer.measureText(text).width;
  }
  if (second) {
    $('chart-key-2').hidden = false;
    $('chart-key-name-1').textContent = page.data.name;
    $('chart-key-name-2').textContent = second.data.name;
  }
  // The top of the chart: at least 1, and on a page of two the higher end of both.
  const topOf = () => {
    let top = Math.max(1, page.data.pageLoadTop || 0);
    for (const s of page.sessions()) for (let i = 1; i <= s.stepCount; ++i) top = Math.max(top, s.loadAfter[i]);
    return top;
  };

  // The chart with margins wide and tall enough for its labels at the font
  // size of the moment: its labels drawn and measured first, then the whole
  // of it, its lines once.
  function drawChart() {
    Object.assign(chart, CHART);
    chart.chartTop = undefined;
    drawChartOnce(true);
    const labels = [...$('chart').querySelectorAll('text.axis')];
    const font = chart.font = fontOf(labels[0]);
    const widest = Math.max(...labels.filter((l) => l.classList.contains('value')).map((l) => textWidth(font, l.textContent)));
    const height = 250;  // of the viewBox
    const left = Math.max(0, widest + 8 + 4 - chart.left);
    const top = Math.max(0, 0.6 * font.size + 2 - chart.top);  // half a line above the top value's middle
    const below = Math.max(0, chart.labels + 0.25 * font.size + 2 - height);
    if (left || top || below) {
      chart.left += left;
      chart.top += top;
      chart.labels -= below;
      chart.bottom = Math.min(CHART.bottom, chart.labels - 0.8 * font.size - 6);
    }
    drawChartOnce(false);
  }
  // The chart drawn at the margins of the moment; with labelsOnly, just its
  // labels, to be measured.
  function drawChartOnce(labelsOnly) {
    const svg = $('chart');
    svg.textContent = '';
    const chartTop = labelsOnly || chart.chartTop === undefined ? (chart.chartTop = topOf()) : chart.chartTop;
    const lastStep = Math.max(session.stepCount, second ? second.stepCount : 0);
    const x = (i) => chart.left + (lastStep ? i / lastStep : 0) * (chart.right - chart.left);
    const y = (v) => chart.bottom - v / chartTop * (chart.bottom - chart.top);
    const add = (tag, attributes, text) => dom.svgChild(svg, tag, attributes, text);
    for (const v of [0, chartTop / 2, chartTop]) {
      add('line', { class: 'grid', x1: chart.left, x2: chart.right, y1: y(v), y2: y(v) });
      add('text', { class: 'axis value', x: chart.left - 8, y: y(v), 'dominant-baseline': 'middle', 'text-anchor': 'end' },
          formatG(Math.fround(v)));
    }
    if (chartTop > 1) add('line', { class: 'grid', x1: chart.left, x2: chart.right, y1: y(1), y2: y(1), 'stroke-dasharray': '4 4' });
    add('text', { class: 'axis', x: chart.left, y: chart.labels }, 'step 0');
    add('text', { class: 'axis', x: chart.right, y: chart.labels, 'text-anchor': 'end' }, 'step ' + number(lastStep));
    if (labelsOnly) return;
    // At most a couple of thousand points: the lines only rise, so a sample keeps their shape.
    const points = (s, values) => {
      const every = Math.max(1, Math.ceil(s.stepCount / 2000));
      const out = [];
      for (let i = 0; i <= s.stepCount; i += every) out.push(x(i).toFixed(1) + ',' + y(values(i)).toFixed(1));
      if (s.stepCount % every) out.push(x(s.stepCount).toFixed(1) + ',' + y(values(s.stepCount)).toFixed(1));
      return out.join(' ');
    };
    const M = session.M;
    add('polyline', { class: 'taken', points: points(session, (i) => (M ? session.takenAfter[i] / M : 0)) });
    add('polyline', { class: 'load', points: points(session, (i) => session.loadAfter[i]) });
    if (second) add('polyline', { class: 'second-load', points: points(second, (i) => second.loadAfter[i]) });
    chart.now = add('line', { class: 'now', x1: 0, x2: 0, y1: chart.top, y2: chart.bottom });
    chart.dot = add('circle', { class: 'dot', r: 7, cx: 0, cy: 0 });
    chart.secondDot = second ? add('rect', { class: 'second-dot', width: 12, height: 12, x: 0, y: 0 }) : null;
    chart.label = add('text', { x: 0, y: chart.top, 'dominant-baseline': 'hanging' }, '');
    chart.x = x;
    chart.y = y;
  }
  // The mark of step at; the dot on each session's line, at its end past it.
  function markChart(at) {
    const i = Math.min(at, session.stepCount);
    const xi = chart.x(at);
    chart.now.setAttribute('x1', xi);
    chart.now.setAttribute('x2', xi);
    chart.dot.setAttribute('cx', chart.x(i));
    chart.dot.setAttribute('cy', chart.y(session.loadAfter[i]));
    chart.label.textContent = formatG(session.loadAfter[i]);
    // Right of the mark, or left of it when it would stick out there.
    const width = textWidth(chart.font, chart.label.textContent);
    const right = xi + 10 + width > 996;
    chart.label.setAttribute('x', xi + (right ? -10 : 10));
    chart.label.setAttribute('text-anchor', right ? 'end' : 'start');
    if (chart.secondDot) {
      const j = Math.min(at, second.stepCount);
      chart.secondDot.setAttribute('x', chart.x(j) - 6);
      chart.secondDot.setAttribute('y', chart.y(second.loadAfter[j]) - 6);
    }
  }

  // Histogram of walk lengths: one bar per length up to 16, then bars that
  // double. Its labels are measured once drawn: when neighbours would run
  // together every other one goes a row lower, and the drawing grows to
  // hold them.
  let bars = [];
  function drawHistogram() {
    const bins = [];
    const longest = session.longestWalk;
    if (longest <= 16) for (let k = 0; k <= longest; ++k) bins.push([k, k]);
    else {
      bins.push([0, 0]);
      for (let k = 1; k <= longest; k *= 2) bins.push([k, Math.min(longest, 2 * k - 1)]);
    }
    const svg = $('histogram');
    svg.textContent = '';
    const counts = bins.map(([a, b]) => { let n = 0; for (let k = a; k <= b; ++k) n += session.walkCounts[k] || 0; return n; });
    const top = Math.max(1, ...counts);
    const left = 110, right = 990, base = 215, height = 190;
    const width = (right - left) / Math.max(1, bins.length);
    const add = (tag, attributes, text) => dom.svgChild(svg, tag, attributes, text);
    add('line', { class: 'grid', x1: left, x2: right, y1: base, y2: base });
    add('text', { x: left - 8, y: base - height + 8, 'text-anchor': 'end' }, number(top));
    add('text', { x: left - 8, y: base + 7, 'text-anchor': 'end' }, '0');
    const labels = [];
    bars = [];
    bins.forEach(([a, b], k) => {
      const h = counts[k] / top * height;
      const bar = add('rect', { x: left + k * width + 3, y: base - h, width: Math.max(1, width - 6), height: h });
      dom.svgChild(bar, 'title', {}, hashprobeSentences.barTitle(a, b, counts[k]));
      bar.dataset.first = a;
      bar.dataset.last = b;
      bars.push(bar);
      if (bins.length <= 24) {
        labels.push(add('text', { x: left + (k + 0.5) * width, y: base + 28, 'text-anchor': 'middle' },
                        a === b ? String(a) : a + '\u2013' + b));
      }
    });
    let bottom = base + 28;  // the lowest baseline
    if (labels.length) {
      const font = fontOf(labels[0]);
      const widths = labels.map((label) => textWidth(font, label.textContent));
      if (widths.some((w, k) => k > 0 && (widths[k - 1] + w) / 2 + 8 > width)) {
        bottom += 1.2 * font.size;
        labels.forEach((label, k) => { if (k % 2) label.setAttribute('y', bottom); });
      }
      labels.forEach((label, k) => {  // none past the drawing's right edge
        const past = left + (k + 0.5) * width + widths[k] / 2 - 998;
        if (past > 0) label.setAttribute('x', left + (k + 0.5) * width - past);
      });
      bottom += 0.3 * font.size;
    }
    svg.setAttribute('viewBox', '0 0 1000 ' + Math.max(260, Math.ceil(bottom + 4)));
  }
  function markHistogram(i) {
    const probes = i >= 1 ? session.probesOf(i) : -1;
    for (const bar of bars) bar.classList.toggle('now', probes >= Number(bar.dataset.first) && probes <= Number(bar.dataset.last));
  }

  // The labels' font changes with the width of the window: the drawings follow.
  doc.defaultView.matchMedia('(max-width: 36rem)').addEventListener('change', () => page.dispatch({ type: 'layout' }));
  // The steps the lines were drawn for ('' for none): of both sessions, on
  // a page of two whose second grows as well.
  let drawnSteps = '';
  const stepsNow = () => session.stepCount + '|' + (second ? second.stepCount : '');
  return {
    draw(view, before) {
      // Both drawings tell every step's outcome: not written while one is untold.
      if (!view.sessionTold) {
        if (drawnSteps !== '') { $('chart').textContent = ''; $('histogram').textContent = ''; drawnSteps = ''; }
        return;
      }
      // The lines change only with new steps; the marks with the step.
      const relaid = before && view.layout !== before.layout;
      if (relaid) fonts.clear();
      const redraw = () => {
        if (!page.view.sessionTold) return;
        drawnSteps = stepsNow();
        drawChart();
        drawHistogram();
        markChart(page.view.at);
        markHistogram(page.view.i);
      };
      if (relaid || drawnSteps === '') redraw();
      else if (stepsNow() !== drawnSteps) page.later('charts', redraw);
      markChart(view.at);
      markHistogram(view.i);
    },
  };
});
