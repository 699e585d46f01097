// Printing: the page prints the step shown (the print style sheet leaves out
// the controls), or, switched to the handout, every step of a session of up
// to HANDOUT_STEPS steps, a few to a page: each step's sentence and its
// table with the walk marked by order numbers as well as colours, so that a
// print in black and white still says it.
(function (page) {
  const $ = (id) => document.getElementById(id);
  const HANDOUT_STEPS = 40;
  const HANDOUT_CELLS = 100;  // a larger table shows, at each step, the slots of its walk only
  const possible = page.M > 0 && page.stepCount > 0 && page.stepCount <= HANDOUT_STEPS && !page.largeTable;
  let built = false;

  // Slots shown at step i: all of them, or the walk's own in order of slot.
  const slotsAt = (i) => (page.M <= HANDOUT_CELLS ? Array.from({ length: page.M }, (_, k) => k)
    : [...new Set(page.walkOf(i))].sort((a, b) => a - b));

  function stepBlock(i) {
    const block = document.createElement('section');
    block.className = 'handout-step';
    const title = document.createElement('h3');
    page.appendPieces(title, 'Step ' + i + ' of ' + page.stepCount + ': ', page.wordOf(i));
    const sentence = document.createElement('p');
    sentence.textContent = page.sentenceOf(i);
    const table = document.createElement('div');
    table.className = 'handout-cells';
    table.setAttribute('role', 'table');
    table.setAttribute('aria-label', 'The table after step ' + i);
    const roles = page.rolesOf(i);
    for (const slot of slotsAt(i)) {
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
      const w = page.wordAt(slot, i);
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
    block.append(title, sentence, table);
    return block;
  }

  function build() {
    if (built) return;
    built = true;
    const handout = $('handout');
    const heading = document.createElement('h2');
    heading.textContent = 'hashprobe: every step of ' + page.plural(page.stepCount, 'step', 'steps') + ', M = ' + page.number(page.M);
    handout.appendChild(heading);
    for (let i = 1; i <= page.stepCount; ++i) handout.appendChild(stepBlock(i));
  }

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
  $('handout-switch').addEventListener('click', () => setHandout(!document.body.classList.contains('print-handout')));
  $('print').addEventListener('click', () => window.print());
})(hashprobePage);
