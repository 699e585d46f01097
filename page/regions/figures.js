'use strict';
// The session's figures at its end, the clusters along the walk order
// among them, what the figures of walks count, and what steps of 5 can
// reach in a table of this size; on a page of two, both sessions' figures
// side by side in one table.
hashprobeView.region('figures', (page) => {
  const { $, session, second, doc } = page;
  const dom = hashprobeDom;
  const STEP = page.data.probeStep, LIMIT = page.data.collisionLimit;

  const figuresOf = (s) => s.figures().concat(s.M > 0 ? hashprobeWalkOrder.of(s).figuresAt(s.stepCount) : []);
  // Under the figures, the sentences of what they count; made here, the
  // figures region's own.
  const counts = dom.element(doc, 'p', '');
  counts.id = 'figures-counts';
  $('figures-both').after(counts);
  function drawCounts() {
    const { figuresCounts } = hashprobeSentences;
    counts.textContent = second ? 'The first table, ' + page.data.name + ': ' + figuresCounts(session) +
      ' The second table, ' + second.data.name + ': ' + figuresCounts(second) : figuresCounts(session);
  }
  function drawOne() {
    const list = $('figures');
    list.textContent = '';
    for (const [name, value] of figuresOf(session)) {
      const group = doc.createElement('div');
      group.append(dom.element(doc, 'dt', '', name), dom.element(doc, 'dd', '', value));
      list.appendChild(group);
    }
  }
  function drawBoth() {
    const own = figuresOf(session);
    const other = Object.fromEntries(figuresOf(second));
    const table = $('figures-both');
    table.hidden = false;
    table.textContent = '';
    const head = table.createTHead().insertRow();
    for (const text of ['Figure', page.data.name, second.data.name]) {
      const th = dom.element(doc, 'th', '', text);
      th.scope = 'col';
      head.appendChild(th);
    }
    const body = table.createTBody();
    for (const [name, value] of own) {
      const row = body.insertRow();
      const th = dom.element(doc, 'th', '', name);
      th.scope = 'row';
      row.appendChild(th);
      row.insertCell().textContent = value;
      row.insertCell().textContent = other[name] !== undefined ? other[name] : '\u2014';
    }
  }
  return {
    draw(view, before) {
      if (!hashprobeView.differs(view, before, 'stepCount', 'M', 'ending', 'sessionTold', 'layout', 'secondSteps', 'secondEnding')) return;
      // The figures tell every step's outcome: not written while one is untold.
      if (!view.sessionTold) { $('figures').textContent = ''; counts.textContent = ''; }
      else { drawOne(); drawCounts(); }
      counts.hidden = !counts.textContent;
      if (second) drawBoth();
      $('reach').hidden = !(session.M > 0);
      if (session.M > 0) $('reach').textContent = hashprobeSentences.reach(session.M, STEP, LIMIT - 1);
    },
  };
});
