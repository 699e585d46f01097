'use strict';
// The region of walk lengths against random home slots (#cost-section):
// each store's slots looked at, their running mean, the expectation for
// random home slots and the band where chance puts the running mean
// (cost.js) on a chart, the store of the step shown marked and said, and
// the verdict. On a page of two sessions the second's
// running mean and expectation are drawn over the first's, on an axis of
// stores that runs to the longer one's end, and its verdict follows.
// What tells every step's walk waits, in predict mode, for every answer.
(function (pageModule, dom, walkOrder, costRules, format) {
  const { number } = format;
  const CHART = { left: 90, right: 985, top: 25, bottom: 220, labels: 252 };
  const DOTS = 400;  // up to this many points a store is a dot; past it, a line

  pageModule.region('cost', (page) => {
    const section = page.$('cost-section');
    if (!section) return null;
    const doc = page.doc;
    const session = page.session, second = page.second;
    const svg = page.$('cost-chart'), load = page.$('cost-load'), verdictBox = page.$('cost-verdict');
    // On a page of two sessions, which table the sentences here are of.
    const ofTable = second ? 'The first table, ' + page.data.name + ': ' : '';
    let above = page.$('cost-above');
    if (!above) {
      above = dom.element(doc, 'p');
      above.id = 'cost-above';
      svg.after(above);
    }
    let charted = '', marked = '';
    let now = null, x = null;     // the line at the store shown, and where store k is drawn
    let keysShown = false;        // the legend's keys of the second session

    const add = (tag, attributes, text) => dom.svgChild(svg, tag, attributes, text);
    const costsOf = () => {
      const own = costRules.costOf(session, walkOrder.of(session));
      const order2 = second ? walkOrder.of(second) : null;
      return { own, other: order2 ? costRules.costOf(second, order2) : null };
    };

    function showSecondKeys() {
      if (keysShown) return;
      keysShown = true;
      const legend = section.querySelector('.legend');
      if (!legend) return;
      const key = (cls, before, after) => {
        const item = doc.createElement('span');
        item.append(dom.element(doc, 'span', 'key ' + cls), before, dom.element(doc, 'bdi', '', second.data.name), after);
        legend.append(' ', item);
      };
      key('line-second', 'the running mean of ', ' (dashes)');
      key('line-second-predicted', 'the prediction for ', ' (dots)');
    }

    function drawChart({ own, other }) {
      svg.textContent = '';
      above.textContent = '';
      now = null;
      if (!own.storesCount) {
        svg.hidden = true;
        verdictBox.textContent = ofTable + costRules.verdictOf(session, own).verdict;
        delete section.dataset.ratio;
        return;
      }
      svg.hidden = false;
      const drawn = other ? [own, other] : [own];
      const top = costRules.topOf(drawn);
      const { left, right, bottom } = CHART;
      // Store k of either session at the same place: the axis runs to the longer one's last store.
      const stores = Math.max(own.storesCount, other ? other.storesCount : 0);
      x = (k) => left + (stores > 1 ? k / (stores - 1) : 0.5) * (right - left);
      const y = (v) => bottom - Math.min(v, top) / top * (bottom - CHART.top);
      for (const v of [0, top / 2, top]) {
        add('line', { class: 'grid', x1: left, x2: right, y1: y(v), y2: y(v) });
        add('text', { x: left - 8, y: y(v), 'dominant-baseline': 'middle', 'text-anchor': 'end' }, String(Math.round(v * 10) / 10));
      }
      add('text', { x: left, y: CHART.labels }, 'store 1');
      add('text', { x: right, y: CHART.labels, 'text-anchor': 'end' }, 'store ' + number(stores));
      const line = (points, value) => points.map((p) => x(p.at).toFixed(1) + ',' + y(p[value]).toFixed(1)).join(' ');
      const band = costRules.bandPointsOf(own);
      if (band.length > 1) add('polygon', { class: 'band', points: line(band, 'high') + ' ' + line(band.slice().reverse(), 'low') });
      const points = costRules.pointsOf(own);
      if (points.length <= DOTS) for (const p of points) add('circle', { class: 'looked', cx: x(p.at), cy: y(p.looked), r: 5 });
      else add('polyline', { class: 'looked', points: line(points, 'looked') });
      add('polyline', { class: 'predicted', points: line(points, 'predicted') });
      add('polyline', { class: 'mean', points: line(points, 'mean') });
      if (other && other.storesCount) {
        const others = costRules.pointsOf(other);
        add('polyline', { class: 'second-predicted', points: line(others, 'predicted') });
        add('polyline', { class: 'second-mean', points: line(others, 'mean') });
        showSecondKeys();
      }
      now = add('line', { class: 'now', x1: 0, x2: 0, y1: CHART.top, y2: bottom });
      // What the axis cuts off, said rather than hidden.
      const cut = [];
      for (const [cost, name] of other ? [[own, page.data.name], [other, second.data.name]] : [[own, '']]) {
        const { count, highest } = costRules.aboveOf(cost, top);
        if (count) cut.push((name ? 'for ' + name + ', ' : '') + costRules.aboveText(count, highest));
      }
      if (cut.length) {
        above.textContent = 'The prediction goes above the chart\u2019s top of ' + number(top) + ' slots ' + cut.join('; ') +
          ': there its line is drawn along the top.';
        add('text', { class: 'above', x: right, y: CHART.top - 6, 'text-anchor': 'end' }, '\u25b2 prediction above ' + number(top));
      }
      const { verdict, ratio } = costRules.verdictOf(session, own);
      verdictBox.textContent = ofTable + verdict;
      section.dataset.ratio = ratio;
      if (other && other.storesCount) {
        verdictBox.append(' The second table, ' + second.data.name + ': ' + costRules.verdictOf(second, other).verdict);
      }
    }

    function mark(own, s) {
      if (now) {
        const k = costRules.storeAt(own, s);
        const at = k < 0 ? CHART.left : x(k);
        now.setAttribute('x1', at);
        now.setAttribute('x2', at);
      }
      load.textContent = ofTable + costRules.storeText(session, own, s);
    }

    return {
      draw(view, before) {
        if (!(session.M > 0)) {
          section.hidden = true;
          return;
        }
        section.hidden = false;
        if (!view.sessionTold) {
          // Every store's walk is on the chart: none of it until every step is answered.
          if (charted !== 'hidden') {
            charted = marked = 'hidden';
            svg.textContent = '';
            delete section.dataset.ratio;
            now = null;
            for (const box of [above, load, verdictBox]) box.textContent = '';
          }
          return;
        }
        const costs = costsOf();
        const keyNow = () => [session.stepCount, session.ending, second ? second.stepCount : -1].join('|');
        if (keyNow() !== charted) {
          const redraw = () => {
            const fresh = costsOf();
            charted = keyNow();
            drawChart(fresh);
            mark(fresh.own, page.view.tableStep);
            marked = String(page.view.tableStep);
          };
          // Fed a step at a time, the chart of every store is drawn again a
          // moment later, once for a run of steps.
          if (page.live && charted !== '' && charted !== 'hidden') {
            page.later('cost chart', () => { if (charted !== keyNow() && page.view.sessionTold) redraw(); });
          } else redraw();
        }
        const markKey = String(view.tableStep);
        if (markKey !== marked) {
          marked = markKey;
          mark(costs.own, view.tableStep);
        }
      },
    };
  });
})(hashprobeView, hashprobeDom, hashprobeWalkOrder, hashprobeCost, hashprobeFormat);
