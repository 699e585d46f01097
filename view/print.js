// Printing: the page prints the step shown (the print style sheet leaves out
// the controls), or, switched to the handout, every step of a session of up
// to HANDOUT_STEPS steps, a few to a page: each step's sentence and its
// table with the walk marked by order numbers as well as colours, so that a
// print in black and white still says it. A table of more than
// PRINT_ALL slots prints a window of its slots around the step's walk, so
// that a step keeps to one page whatever the table's size. In predict mode
// neither prints what the learner has still to say.
(function (page) {
  const $ = (id) => document.getElementById(id);
  const HANDOUT_STEPS = 40;
  const HANDOUT_CELLS = 100;  // a larger table shows, at each step, the slots of its walk only
  const PRINT_ALL = 50;       // a larger table prints a window around the walk (of two tables, one larger than its window)
  const ONE_WINDOW_SLOTS = 40, SHARED_WINDOW_SLOTS = 24;  // the slots of that window, of one table or of two
  // A longer walk prints its first and last locations, fewer when two tables share the page.
  const ONE_WALK = [8, 3], SHARED_WALK = [5, 2];
  const possible = page.M > 0 && page.stepCount > 0 && page.stepCount <= HANDOUT_STEPS && !page.largeTable;
  const practice = typeof hashprobePractice === 'undefined' ? null : hashprobePractice;
  const isAsked = (i) => Boolean(practice && practice.isAsked(i));

  // Slots shown at step i: all of them, or the walk's own in order of slot.
  const slotsAt = (i) => (page.M <= HANDOUT_CELLS ? Array.from({ length: page.M }, (_, k) => k)
    : [...new Set(page.walkOf(i))].sort((a, b) => a - b));

  // Step i in the handout; in predict mode, a step not yet answered as a
  // question: its word, and the table as the step found it, no walk marked.
  function stepBlock(i) {
    const block = document.createElement('section');
    block.className = 'handout-step';
    const title = document.createElement('h3');
    page.appendPieces(title, 'Step ' + i + ' of ' + page.stepCount + ': ', page.wordOf(i));
    const sentence = document.createElement('p');
    const asked = isAsked(i);
    sentence.textContent = asked ? 'Not answered yet in predict mode: where the word goes is left for you to say.' : page.sentenceOf(i);
    block.append(title, sentence);
    if (asked && page.M > HANDOUT_CELLS) return block;
    const at = asked ? i - 1 : i;
    const table = document.createElement('div');
    table.className = 'handout-cells';
    table.setAttribute('role', 'table');
    table.setAttribute('aria-label', asked ? 'The table before step ' + i : 'The table after step ' + i);
    const roles = asked ? new Map() : page.rolesOf(i);
    for (const slot of asked ? slotsAt(0) : slotsAt(i)) {
      const cell = document.createElement('div');
      cell.setAttribute('role', 'row');
      cell.className = 'handout-cell';
      const number = document.createElement('span');
      number.className = 'slot';
      number.setAttribute('role', 'rowheader');
      number.textContent = slot;
      const held = document.createElement('span');
      held.setAttribute('role', 'cell');
      held.className = 'held';
      const w = page.wordAt(slot, at);
      if (w >= 0) { cell.classList.add('taken'); held.appendChild(page.wordElement(w)); } else held.textContent = '\u00a0';
      cell.append(number, held);
      const role = roles.get(slot);
      if (role) {
        for (const cls of role.cls) cell.classList.add(cls);
        const mark = document.createElement('span');
        mark.setAttribute('role', 'cell');
        mark.className = 'mark';
        const orders = role.orders.length > 3 ? role.orders[0] + '\u2026' + role.orders[role.orders.length - 1] : role.orders.join(' ');
        mark.textContent = (role.orders[0] === 0 && role.orders.length === 1 ? 'home' : orders) +
            (role.cls.has('abort-last') ? ' abort' : role.cls.has('stored') ? ' stored' : '');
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
    const heading = document.createElement('h2');
    heading.textContent = 'hashprobe: every step of ' + page.plural(page.stepCount, 'step', 'steps') + ', M = ' + page.number(page.M);
    handout.appendChild(heading);
    for (let i = 1; i <= page.stepCount; ++i) handout.appendChild(stepBlock(i));
  }

  const handoutOn = () => document.body.classList.contains('print-handout');
  function setHandout(on) {
    if (on) build();
    document.body.classList.toggle('print-handout', on);
    const button = $('handout-switch');
    button.setAttribute('aria-pressed', String(on));
    button.textContent = on ? 'Printing: every step, as a handout' : 'Printing: this step';
  }

  $('handout-switch').disabled = !possible;
  $('handout-note').textContent = possible
    ? 'The handout prints every step, a few to a page.'
    : 'The handout is for sessions of 1 to ' + HANDOUT_STEPS + ' steps in tables of up to 1,024 slots.';
  $('handout-switch').addEventListener('click', () => setHandout(!handoutOn()));
  $('print').addEventListener('click', () => window.print());

  // ---- The printed window of a table's slots -----------------------------------

  // The slots printed at step i of a session replayed: the home slot and the
  // walk's locations with the slots around them, WINDOW_SLOTS in all when
  // the walk spans no more; else the walk's own locations (of a long walk,
  // its first and last), with marks for the slots between.
  function windowAt(replay, i) {
    const M = replay.M;
    // Two tables share the page: each prints fewer slots.
    const WINDOW_SLOTS = paired ? SHARED_WINDOW_SLOTS : ONE_WINDOW_SLOTS;
    const from = (first) => Math.max(0, Math.min(M - WINDOW_SLOTS, first));
    const range = (first) => Array.from({ length: Math.min(M, WINDOW_SLOTS) }, (_, k) => first + k);
    if (i < 1) return range(0);
    const path = replay.walkOf(i);
    const [head, tail] = paired ? SHARED_WALK : ONE_WALK;
    const shown = path.length > head + tail ? path.slice(0, head).concat(path.slice(-tail)) : path;
    const slots = [...new Set(shown)].sort((a, b) => a - b);
    const low = slots[0], high = slots[slots.length - 1];
    if (high - low < WINDOW_SLOTS) return range(from(low - Math.floor((WINDOW_SLOTS - (high - low + 1)) / 2)));
    return slots;
  }
  // The second session of a page of two, replayed for its own window when
  // first printed: most pages never are.
  const paired = $('session-2') !== null;
  let second;
  const secondReplay = () => {
    if (second === undefined) second = paired ? page.replayOf(JSON.parse($('session-2').textContent)) : null;
    return second;
  };
  // A large table's cells are a window already, around where the word went.
  const isLarge = (replay) => page.cellsAt(replay, 0).title !== '';
  function printWindow() {
    const at = page.current();
    for (const [replay, id] of [[page.session, 'print-cells'], [secondReplay(), 'print-cells-2']]) {
      const box = $(id);
      // A large table's own window is kept, but for two tables to a page.
      if (!replay || !(replay.M > (paired ? SHARED_WINDOW_SLOTS : PRINT_ALL)) || (isLarge(replay) && !paired)) {
        box.hidden = true;
        continue;
      }
      const i = Math.min(at, replay.stepCount);
      box.hidden = false;
      document.body.classList.add(id === 'print-cells' ? 'print-window' : 'print-window-2');
      page.fillCells(box, windowAt(replay, i), i, -1, -1, replay);
    }
  }
  // Drawn as the page goes to print, from the button or the browser's menu.
  window.addEventListener('beforeprint', printWindow);
  page.onStep(() => { if (handoutOn()) build(); });
})(hashprobePage);
