'use strict';
// Printing: the page prints the step shown (the print style sheet leaves out
// the controls), or, switched to the handout, every step of a session of up
// to HANDOUT_STEPS steps, a few to a page: each step's sentence and its
// table with the walk marked by order numbers as well as colours, so that a
// print in black and white still says it. A table of more than
// PRINT_ALL slots prints a window of its slots around the step's walk, so
// that a step keeps to one page whatever the table's size. In predict mode
// the handout is a worksheet from the first step untold on: the table as
// that step found it, once, then each word with its fold and blanks to fill
// in, and nothing of where any of those words went.
hashprobeView.region('print', (page) => {
  const { $, session, doc } = page;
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

  // Slots shown at step i: all of them, or the walk's own in order of slot.
  const slotsAt = (i) => (session.M <= HANDOUT_CELLS ? Array.from({ length: session.M }, (_, k) => k)
    : [...new Set(session.walkOf(i))].sort((a, b) => a - b));

  // The table after step `at`, of the slots given, each marked with its
  // part in the walk of roles (a map from rolesOf; empty for none).
  function tableOf(at, slots, roles, label) {
    const table = dom.element(doc, 'div', 'handout-cells');
    table.setAttribute('role', 'table');
    table.setAttribute('aria-label', label);
    for (const slot of slots) {
      const cell = dom.element(doc, 'div', 'handout-cell');
      cell.setAttribute('role', 'row');
      const name = dom.element(doc, 'span', 'slot', String(slot));
      name.setAttribute('role', 'rowheader');
      const held = dom.element(doc, 'span', 'held');
      held.setAttribute('role', 'cell');
      const w = session.wordAt(slot, at);
      if (w >= 0) { cell.classList.add('taken'); held.appendChild(dom.wordElement(doc, session, w)); } else held.textContent = '\u00a0';
      cell.append(name, held);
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
    return table;
  }
  function titleOf(i, count) {
    const title = doc.createElement('h3');
    dom.appendPieces(title, session, 'Step ' + i + ' of ' + count + ': ', session.wordOf(i));
    return title;
  }
  // Step i, told: its sentence and its table with the walk marked.
  function stepBlock(i, count) {
    const block = dom.element(doc, 'section', 'handout-step');
    block.append(titleOf(i, count), dom.element(doc, 'p', '', session.sentenceOf(i)),
                 tableOf(i, slotsAt(i), session.rolesOf(i), 'The table after step ' + i));
    return block;
  }
  // Step i on the worksheet: its word and fold, and the blanks to fill in.
  function worksheetBlock(i, count) {
    const block = dom.element(doc, 'section', 'handout-step worksheet');
    const fold = hashprobeFolding.foldOf(session.words[session.wordOf(i)]).sum;
    block.append(titleOf(i, count), dom.element(doc, 'p', '', 'It folds to ' + number(fold) + '; M = ' + number(session.M) + '.'));
    const blanks = dom.element(doc, 'ul', 'blanks');
    for (const text of ['Home slot: ______', 'What happens there, and each slot looked at after it: ' + '_'.repeat(40),
                        'Stored in slot ______, or it aborts: \u2610']) {
      blanks.appendChild(dom.element(doc, 'li', '', text));
    }
    block.appendChild(blanks);
    return block;
  }
  // Built anew each time it is shown: in predict mode each answer changes it.
  function build(view) {
    const handout = $('handout');
    handout.textContent = '';
    const count = view.steps, told = Math.min(view.handoutTold, count);
    handout.appendChild(dom.element(doc, 'h2', '', 'hashprobe: every step of ' + plural(count, 'step', 'steps') +
      ', M = ' + number(session.M)));
    for (let i = 1; i <= told; ++i) handout.appendChild(stepBlock(i, count));
    if (told >= count) return;
    const first = told + 1;
    const found = dom.element(doc, 'section', 'handout-step worksheet-table');
    found.append(dom.element(doc, 'h3', '', 'Predict mode: steps ' + first + ' to ' + count + ' are for you to work out'),
                 dom.element(doc, 'p', '', 'The table as step ' + first + ' finds it; a probe moves ' + page.data.probeStep +
                   ' slots on from the home slot, and an insertion that meets ' + page.data.collisionLimit + ' collisions aborts.'),
                 tableOf(first - 1, Array.from({ length: Math.min(session.M, HANDOUT_CELLS) }, (_, k) => k), new Map(),
                   'The table before step ' + first));
    handout.appendChild(found);
    for (let i = first; i <= count; ++i) handout.appendChild(worksheetBlock(i, count));
  }
  $('handout-switch').addEventListener('click', () => page.dispatch({ type: 'handout', on: !page.view.handout }));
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
    draw(view, before) {
      const can = possible();
      if (drawnNote !== can) {
        drawnNote = can;
        $('handout-switch').disabled = !can;
        $('handout-note').textContent = can ? 'The handout prints every step, a few to a page; in predict mode, a worksheet of the steps not yet answered.'
          : 'The handout is for sessions of 1 to ' + HANDOUT_STEPS + ' steps in tables of up to 1,024 slots.';
      }
      const button = $('handout-switch');
      button.setAttribute('aria-pressed', String(view.handout));
      button.textContent = view.handout ? 'Printing: every step, as a handout' : 'Printing: this step';
      if (!hashprobeView.differs(view, before, 'handout', 'handoutTold', 'steps', 'stepCount', 'ending', 'M')) return;
      if (view.handout) build(view);
      else $('handout').textContent = '';
    },
  };
});
