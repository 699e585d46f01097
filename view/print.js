'use strict';
// Printing: the page prints the step shown (the print style sheet leaves out
// the controls), or, switched to the handout, every step of a session of up
// to HANDOUT_STEPS steps, a few to a page: each step's sentence and its
// table with the walk marked by order numbers as well as colours, so that a
// print in black and white still says it. A table of more than
// PRINT_ALL slots prints a window of its slots around the step's walk, so
// that a step keeps to one page whatever the table's size. In predict mode
// neither prints what the learner has still to say.
hashprobeView.region('print', (page) => {
  const { $, session, state, doc } = page;
  const dom = hashprobeDom;
  const { number, plural } = hashprobeFormat;
  const HANDOUT_STEPS = 40;
  const HANDOUT_CELLS = 100;  // a larger table shows, at each step, the slots of its walk only
  const PRINT_ALL = 50;       // a larger table prints a window around the walk (of two tables, one larger than its window)
  const ONE_WINDOW_SLOTS = 40, SHARED_WINDOW_SLOTS = 24;  // the slots of that window, of one table or of two
  // A longer walk prints its first and last locations, fewer when two tables share the page.
  const ONE_WALK = [8, 3], SHARED_WALK = [5, 2];
  const paired = Boolean(page.second);
  const possible = () => session.M > 0 && session.stepCount > 0 && session.stepCount <= HANDOUT_STEPS &&
    session.M <= hashprobeView.CELL_LIMIT;
  const isAsked = (i) => state.predict && i > 0 && !hashprobeQuestions.isAnswered(state.answers, i);

  // Slots shown at step i: all of them, or the walk's own in order of slot.
  const slotsAt = (i) => (session.M <= HANDOUT_CELLS ? Array.from({ length: session.M }, (_, k) => k)
    : [...new Set(session.walkOf(i))].sort((a, b) => a - b));

  // Step i in the handout; in predict mode, a step not yet answered as a
  // question: its word, and the table as the step found it, no walk marked.
  function stepBlock(i) {
    const block = dom.element(doc, 'section', 'handout-step');
    const title = doc.createElement('h3');
    dom.appendPieces(title, session, 'Step ' + i + ' of ' + session.stepCount + ': ', session.wordOf(i));
    const asked = isAsked(i);
    const sentence = dom.element(doc, 'p', '', asked ? 'Not answered yet in predict mode: where the word goes is left for you to say.'
      : session.sentenceOf(i));
    block.append(title, sentence);
    if (asked && session.M > HANDOUT_CELLS) return block;
    const at = asked ? i - 1 : i;
    const table = dom.element(doc, 'div', 'handout-cells');
    table.setAttribute('role', 'table');
    table.setAttribute('aria-label', asked ? 'The table before step ' + i : 'The table after step ' + i);
    const roles = asked ? new Map() : session.rolesOf(i);
    for (const slot of asked ? slotsAt(0) : slotsAt(i)) {
      const cell = dom.element(doc, 'div', 'handout-cell');
      cell.setAttribute('role', 'row');
      const label = dom.element(doc, 'span', 'slot', String(slot));
      label.setAttribute('role', 'rowheader');
      const held = dom.element(doc, 'span', 'held');
      held.setAttribute('role', 'cell');
      const w = session.wordAt(slot, at);
      if (w >= 0) { cell.classList.add('taken'); held.appendChild(dom.wordElement(doc, session, w)); } else held.textContent = '\u00a0';
      cell.append(label, held);
      const role = roles.get(slot);
      if (role) {
        for (const cls of role.cls) cell.classList.add(cls);
        const orders = role.orders.length > 3 ? role.orders[0] + '\u2026' + role.orders[role.orders.length - 1] : role.orders.join(' ');
        const mark = dom.element(doc, 'span', 'mark', (role.orders[0] === 0 && role.orders.length === 1 ? 'home' : orders) +
            (role.cls.has('abort-last') ? ' abort' : role.cls.has('stored') ? ' stored' : ''));
        mark.setAttribute('role', 'cell');
        cell.appendChild(mark);
      }
      table.appendChild(cell);
    }
    block.appendChild(table);
    return block;
  }
  // Built anew each time it is shown: in predict mode each answer changes it.
  function build() {
    const handout = $('handout');
    handout.textContent = '';
    handout.appendChild(dom.element(doc, 'h2', '', 'hashprobe: every step of ' + plural(session.stepCount, 'step', 'steps') +
      ', M = ' + number(session.M)));
    for (let i = 1; i <= session.stepCount; ++i) handout.appendChild(stepBlock(i));
  }
  $('handout-switch').addEventListener('click', () => page.set({ handout: !state.handout }));
  $('print').addEventListener('click', () => doc.defaultView.print());

  // ---- The printed window of a table's slots -----------------------------------

  // The slots printed at step i of a session: the home slot and the walk's
  // locations with the slots around them, WINDOW_SLOTS in all when the walk
  // spans no more; else the walk's own locations (of a long walk, its first
  // and last), with marks for the slots between.
  function windowAt(s, i) {
    const M = s.M;
    const WINDOW_SLOTS = paired ? SHARED_WINDOW_SLOTS : ONE_WINDOW_SLOTS;
    const from = (first) => Math.max(0, Math.min(M - WINDOW_SLOTS, first));
    const range = (first) => Array.from({ length: Math.min(M, WINDOW_SLOTS) }, (_, k) => first + k);
    if (i < 1) return range(0);
    const path = s.walkOf(i);
    const [head, tail] = paired ? SHARED_WALK : ONE_WALK;
    const shown = path.length > head + tail ? path.slice(0, head).concat(path.slice(-tail)) : path;
    const slots = [...new Set(shown)].sort((a, b) => a - b);
    const low = slots[0], high = slots[slots.length - 1];
    if (high - low < WINDOW_SLOTS) return range(from(low - Math.floor((WINDOW_SLOTS - (high - low + 1)) / 2)));
    return slots;
  }
  const windows = [[session, 'print-cells'], [page.second, 'print-cells-2']]
    .filter(([s]) => s).map(([s, id]) => ({ s, id, cells: dom.cellTable($(id), s) }));
  // Drawn as the page goes to print, from the button or the browser's menu.
  function printWindow() {
    const at = page.view.at;
    for (const { s, id, cells } of windows) {
      const box = $(id);
      const large = s.M > hashprobeView.CELL_LIMIT;
      // A large table's own window is kept, but for two tables to a page.
      if (!(s.M > (paired ? SHARED_WINDOW_SLOTS : PRINT_ALL)) || (large && !paired) || (s === session && page.view.asked)) {
        box.hidden = true;
        continue;
      }
      const i = Math.min(at, s.stepCount);
      box.hidden = false;
      doc.body.classList.add(id === 'print-cells' ? 'print-window' : 'print-window-2');
      cells.draw(windowAt(s, i), i);
    }
  }
  doc.defaultView.addEventListener('beforeprint', printWindow);

  let drawnNote = null;
  return {
    draw(view, change) {
      const can = possible();
      if (drawnNote !== can) {
        drawnNote = can;
        $('handout-switch').disabled = !can;
        $('handout-note').textContent = can ? 'The handout prints every step, a few to a page.'
          : 'The handout is for sessions of 1 to ' + HANDOUT_STEPS + ' steps in tables of up to 1,024 slots.';
      }
      const button = $('handout-switch');
      button.setAttribute('aria-pressed', String(state.handout));
      button.textContent = state.handout ? 'Printing: every step, as a handout' : 'Printing: this step';
      if (state.handout && (change.step || change.steps || change.predict || 'handout' in change || true)) build();
      else if (!state.handout) $('handout').textContent = '';
    },
  };
});
