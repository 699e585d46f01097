'use strict';
// Printing: the page prints the step shown (the print style sheet leaves out
// the controls) with the step's lines, a long walk's middle counted rather
// than written; or, switched to the handout, every step of a session of up
// to HANDOUT_STEPS steps, a few to a page: each step's sentence and its
// table with the walk marked by order numbers as well as colours, so that a
// print in black and white still says it. A table of more than
// PRINT_ALL slots prints a window of its slots around the step's walk, so
// that a step keeps to one page whatever the table's size, and so does the
// handout's of more than HANDOUT_CELLS. In predict mode
// the handout is a worksheet from the first step untold on: the table as
// that step found it, once, then each word with its fold and blanks to fill
// in, and nothing of where any of those words went.
hashprobeView.region('print', (page) => {
  const { $, session, doc } = page;
  const dom = hashprobeDom;
  const { number, plural } = hashprobeFormat;
  const { slotRange, slotWindow } = hashprobeShortening;
  const HANDOUT_STEPS = 40;
  const HANDOUT_CELLS = 100;  // a larger table shows, at each step, the window of slots around its walk
  const PRINT_ALL = 50;       // a larger table prints a window around the walk (of two tables, one larger than its window)
  const ONE_WINDOW_SLOTS = 40, SHARED_WINDOW_SLOTS = 24;  // the slots of that window, of one table or of two
  // A longer walk prints its first and last locations, fewer when two tables share the page.
  const ONE_WALK = [8, 3], SHARED_WALK = [5, 2];
  // A walk of more probes than these prints the lines of its first and last
  // few, and how many lines are left out between.
  const LINES_HEAD = 2, LINES_TAIL = 1;
  const LISTING_NEAR = 3;  // the words printed of a listing on each side of the step's own
  const paired = Boolean(page.second);
  const possible = () => session.M > 0 && session.stepCount > 0 && session.stepCount <= HANDOUT_STEPS &&
    session.M <= hashprobeView.CELL_LIMIT;

  // Slots shown at step i: all of them, or the window around its walk, as
  // one step prints it.
  const slotsAt = (i) => (session.M <= HANDOUT_CELLS ? slotRange(0, session.M) : windowAt(session, i, ONE_WINDOW_SLOTS, ONE_WALK));

  // The table after step `at`, of the slots given, each marked with its
  // part in the walk of roles (a map from rolesOf; empty for none).
  function tableOf(at, slots, roles, label) {
    const table = dom.element(doc, 'div', 'handout-cells');
    table.setAttribute('role', 'table');
    table.setAttribute('aria-label', label);
    let previous = -1;
    for (const slot of slots) {
      // Between slots that are not neighbours, how many are left out.
      if (previous >= 0 && slot > previous + 1) {
        const gap = dom.element(doc, 'div', 'handout-gap');
        gap.setAttribute('role', 'row');
        const between = dom.element(doc, 'span', '', '\u2026 ' + plural(slot - previous - 1, 'slot', 'slots') + ' \u2026');
        between.setAttribute('role', 'cell');
        gap.appendChild(between);
        table.appendChild(gap);
      }
      previous = slot;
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
        const mark = dom.element(doc, 'span', 'mark', (role.orders[0] === 0 && role.orders.length === 1 ? 'home' : dom.ordersText(role.orders)) +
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
    const fold = hashprobeFolding.sumOf(session, session.wordOf(i));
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
    // The whole table, or of a larger one its taken slots: a window
    // anywhere would have to be placed by where the walks go.
    const whole = session.M <= HANDOUT_CELLS;
    const slots = whole ? slotRange(0, session.M) : session.takenBetween(0, session.M - 1, first - 1);
    found.append(dom.element(doc, 'h3', '', 'Predict mode: steps ' + first + ' to ' + count + ' are for you to work out'),
                 dom.element(doc, 'p', '', 'The table as step ' + first + ' finds it' +
                   (whole ? '' : ', its taken slots (' + number(slots.length) + ' of ' + number(session.M) + '; the others are free)') +
                   '; a probe moves ' + page.data.probeStep +
                   ' slots on from the home slot, and an insertion that meets ' + page.data.collisionLimit + ' collisions aborts.'),
                 tableOf(first - 1, slots, new Map(), 'The table before step ' + first));
    handout.appendChild(found);
    for (let i = first; i <= count; ++i) handout.appendChild(worksheetBlock(i, count));
  }
  $('handout-switch').addEventListener('click', () => page.dispatch({ type: 'handout', on: !page.view.handout }));
  $('print').addEventListener('click', () => doc.defaultView.print());

  // ---- The printed window of a table's slots -----------------------------------

  // The slots printed at step i of a session: the home slot and the walk's
  // locations with the slots around them, `size` in all when the walk
  // spans no more, the walk in the window's middle; else the walk's own
  // locations (of a long walk, its first `head` and last `tail`), with
  // marks for the slots between.
  function windowAt(s, i, size, [head, tail]) {
    if (i < 1) return slotWindow(s.M, size, 0);
    const path = s.walkOf(i);
    const shown = path.length > head + tail ? path.slice(0, head).concat(path.slice(-tail)) : path;
    const slots = [...new Set(shown)].sort((a, b) => a - b);
    const low = slots[0], high = slots[slots.length - 1];
    if (high - low < size) return slotWindow(s.M, size, low - Math.floor((size - (high - low + 1)) / 2));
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
      cells.draw(paired ? windowAt(s, i, SHARED_WINDOW_SLOTS, SHARED_WALK) : windowAt(s, i, ONE_WINDOW_SLOTS, ONE_WALK), i);
    }
    printLines();
  }
  doc.defaultView.addEventListener('beforeprint', printWindow);

  // ---- The printed lines of the step ------------------------------------------

  // The step's lines, under its table on paper: the page's room is theirs.
  // Made here, this region's own, and shown only in print.
  const linesBox = dom.element(doc, 'section', '');
  linesBox.id = 'print-lines';
  linesBox.hidden = true;
  linesBox.setAttribute('aria-label', 'The step\u2019s lines, as printed');
  $('table-section').after(linesBox);
  // A listing line (replay's pieces) shortened for paper: the words
  // nearest the step's own word, LISTING_NEAR on each side, the slots and
  // words beyond them counted, and long runs of free slots cut as the
  // screen cuts them (shortening's freeRun).
  function paperListing(pieces, focus) {
    const SEP = page.data.texts.separator;
    // The line as runs: { word } a slot, { free: n } slots, { elided: n, words: w }.
    const runs = [];
    for (const piece of pieces) {
      if (typeof piece === 'number') runs.push({ word: piece });
      else if (typeof piece === 'string') {
        // Only separators: a word has no space in it. The first after a word is the word's own.
        const n = piece.split(SEP).length - 1 - (runs.length && runs[runs.length - 1].word !== undefined ? 1 : 0);
        if (n > 0) runs.push({ free: n });
      } else runs.push({ elided: piece.elided, words: piece.words || 0 });
    }
    const words = runs.flatMap((r, k) => (r.word !== undefined ? [k] : []));
    const rank = words.findIndex((k) => runs[k].word === focus);
    const from = rank < 0 ? 0 : words[Math.max(0, rank - LISTING_NEAR)];
    const to = rank < 0 ? runs.length : words[Math.min(words.length - 1, rank + LISTING_NEAR)] + 1;
    // What lies beyond the words kept, as one count, or its free slots as they are.
    const beyond = (part) => {
      if (!part.some((r) => r.word !== undefined || r.words)) return part;
      let slots = 0, held = 0;
      for (const r of part) {
        if (r.word !== undefined) { ++slots; ++held; } else if (r.free) slots += r.free; else { slots += r.elided; held += r.words; }
      }
      return [{ elided: slots, words: held }];
    };
    const out = [];
    let text = '';
    for (const r of beyond(runs.slice(0, from)).concat(runs.slice(from, to), beyond(runs.slice(to)))) {
      if (r.word !== undefined) { out.push(text, r.word); text = SEP; continue; }
      if (r.free) {
        const { before, elided, after } = hashprobeShortening.freeRun(r.free);
        text += SEP.repeat(before);
        if (!elided) continue;
        out.push(text, { elided });
        text = SEP.repeat(after);
        continue;
      }
      out.push(text, r.words ? { elided: r.elided, words: r.words } : { elided: r.elided });
      text = '';
    }
    out.push(text);
    return out;
  }
  // Lines of transcriptOf, those of a walk's middle probes left out and
  // counted, its listing shortened.
  function shortLines(i) {
    // Empty lines, the prompt's first among them, only space the lines out: paper has no room for them.
    const lines = session.transcriptOf(i, true).filter(([text]) => text !== '')
      .map(([text, kind]) => [kind === 'l-listing' ? paperListing(text, session.wordOf(i)) : text, kind]);
    const probes = i >= 1 ? session.probesOf(i) : 0;
    if (probes <= LINES_HEAD + LINES_TAIL + 1) return lines;
    // The prompt and the hash, the collision and the start of probing, then
    // two lines a probe location.
    const first = 3 + 2 * LINES_HEAD, rest = 3 + 2 * (probes - LINES_TAIL);
    const left = probes - LINES_HEAD - LINES_TAIL;
    return lines.slice(0, first).concat([['[\u2026 ' + plural(left, 'more probe location', 'more probe locations') +
      ', two lines each \u2026]', 'elided']], lines.slice(rest));
  }
  // A step's lines are its outcome: not printed while predict mode asks for
  // it, nor beside a second table, which takes the room.
  function printLines() {
    const view = page.view;
    linesBox.textContent = '';
    linesBox.hidden = paired || view.asked || !(session.M > 0);
    if (linesBox.hidden) return;
    linesBox.appendChild(dom.element(doc, 'h2', '', 'This step in the transcript'));
    const box = dom.element(doc, 'div', 'lines');
    for (const [text, kind] of shortLines(view.i)) {
      const line = dom.element(doc, 'div', kind);
      for (const piece of Array.isArray(text) ? text : [text]) {
        if (typeof piece === 'string') dom.appendText(line, piece);
        else if (typeof piece === 'number') line.appendChild(dom.wordElement(doc, session, piece));
        else line.appendChild(dom.element(doc, 'span', 'elided', piece.words === undefined
          ? '[\u2026 ' + number(piece.elided) + ' free slots \u2026]'
          : '[\u2026 ' + plural(piece.elided, 'slot', 'slots') + ': ' + plural(piece.words, 'word', 'words') + ' \u2026]'));
      }
      if (!line.firstChild) line.textContent = '\u00a0';
      box.appendChild(line);
    }
    linesBox.appendChild(box);
  }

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
