'use strict';
// The elements the page's regions make of words, slots and drawings: each
// region calls these for the elements it alone owns. Words are data: they
// reach the document only as text nodes, never as markup, with what would
// not show as itself shown as an escape (escapes.js). And one thing of the
// document's own: what is focused kept clear of the sticky controls.
const hashprobeDom = (function (format, escapes, replayRules) {
  const { number, plural } = format;
  const { ESCAPED, escapeOf } = escapes;
  const SVG = 'http://www.w3.org/2000/svg';

  // Appends an SVG element with these attributes (and text) to parent.
  function svgChild(parent, tag, attributes, text) {
    const element = parent.ownerDocument.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attributes)) element.setAttribute(k, v);
    if (text !== undefined) element.textContent = text;
    parent.appendChild(element);
    return element;
  }

  // Appends text to parent as text nodes, with escapes as above, each in an
  // element of its own so that it can be told apart by colour as well.
  function appendText(parent, text) {
    const doc = parent.ownerDocument;
    let last = 0;
    for (const match of text.matchAll(ESCAPED)) {
      const c = match[0];
      if (match.index > last) parent.appendChild(doc.createTextNode(text.slice(last, match.index)));
      last = match.index + c.length;
      if (c === '\\') { parent.appendChild(doc.createTextNode('\\\\')); continue; }
      const span = doc.createElement('span');
      span.className = 'byte';
      span.textContent = escapeOf(c);
      parent.appendChild(span);
    }
    if (last < text.length) parent.appendChild(doc.createTextNode(last ? text.slice(last) : text));
  }

  // Word index of a session as an element of its own: isolated from the
  // text around it, so that a word in a right-to-left script cannot reorder
  // its neighbours. A long word is shortened, and carries its session's
  // number and its index, to be shown whole when asked for.
  function wordElement(doc, session, index, tag) {
    const shortened = session.shortenedWordOf(index);
    const element = doc.createElement(tag || 'bdi');
    element.className = 'word';
    appendText(element, shortened.head);
    if (shortened.bytes >= 0) {
      const cut = doc.createElement('span');
      cut.className = 'cut';
      cut.textContent = '\u2026';
      element.appendChild(cut);
      appendText(element, shortened.tail);
      const length = doc.createElement('span');
      length.className = 'length';
      length.textContent = ' (' + plural(shortened.bytes, 'byte', 'bytes') + ')';
      element.appendChild(length);
      element.classList.add('long');
      element.dataset.session = session.number || 0;
      element.dataset.word = index;
      element.tabIndex = 0;
      element.setAttribute('role', 'button');
      element.title = 'A long word, shortened: click it, or press Enter or Space, to see the whole of it';
    }
    return element;
  }
  // Appends pieces to parent: strings as text, numbers as that session's word.
  function appendPieces(parent, session, ...pieces) {
    for (const piece of pieces) {
      if (typeof piece === 'number') parent.appendChild(wordElement(parent.ownerDocument, session, piece));
      else parent.appendChild(parent.ownerDocument.createTextNode(piece));
    }
  }
  // An element of tag with this class and text.
  function element(doc, tag, className, text) {
    const made = doc.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  function ordersText(orders) {
    if (orders.length <= 3) return orders.join(' ');
    return orders[0] + '\u2026' + orders[orders.length - 1] + ' \u00d7' + orders.length;
  }

  // A large table's cells kept for later steps: past this many, those made
  // are let go when another set of slots is laid out.
  const KEPT_CELLS = 4096;
  // A table's cells, kept from one step to the next: each slot's cell is
  // made once and changed in place, so a step costs the cells that change,
  // not the table. draw(slots, i, options) shows the given slots (in order)
  // at step i of session; options: roles (the walk to mark, else step i's),
  // focus [first, last] (slots marked as picked), newAt (the step whose new
  // word is bold, else i).
  function cellTable(container, session) {
    const doc = container.ownerDocument;
    const cells = new Map();   // slot -> { cell, holder, badge, word, marks }
    let shownSlots = null;     // the slots shown, in order, as last drawn
    function cellOf(slot) {
      let entry = cells.get(slot);
      if (entry) return entry;
      const cell = element(doc, 'div', 'cell');
      cell.dataset.slot = slot;
      // Read aloud as a table: a row per slot, headed by its number, then
      // what it holds and its place on the step's walk.
      cell.setAttribute('role', 'row');
      const label = element(doc, 'span', 'slot', String(slot));
      label.setAttribute('role', 'rowheader');
      const holder = element(doc, 'span', 'held');
      holder.setAttribute('role', 'cell');
      const badge = element(doc, 'span', 'badge none');
      badge.setAttribute('role', 'cell');
      cell.append(label, holder, badge);
      entry = { cell, holder, badge, word: null, marks: '' };
      cells.set(slot, entry);
      return entry;
    }
    function setWord(entry, slot, w, isNew) {
      if (entry.word !== w) {
        entry.word = w;
        entry.holder.textContent = '';
        if (w >= 0) {
          entry.holder.appendChild(wordElement(doc, session, w));
          entry.cell.title = 'slot ' + slot + ': ' + session.shownWord(w);
        } else {
          entry.holder.append(element(doc, 'span', 'word', '\u00a0'), element(doc, 'span', 'visually-hidden', 'free'));
          entry.cell.title = 'slot ' + slot + ': free';
        }
      }
      entry.cell.classList.toggle('taken', w >= 0);
      entry.cell.classList.toggle('new', isNew);
    }
    // Marks a cell with its part in the walk (role, from rolesOf, or none):
    // its classes, its order numbers, and the badge that says them.
    function setRole(entry, role, focused) {
      const marks = (role ? [...role.cls].join(' ') + '|' + role.orders.join(' ') : '') + (focused ? '|focus' : '');
      if (marks === entry.marks) return;
      entry.marks = marks;
      const { cell, badge } = entry;
      for (const cls of replayRules.ROLE_CLASSES) cell.classList.toggle(cls, Boolean(role && role.cls.has(cls)));
      cell.classList.toggle('focus', focused);
      badge.removeAttribute('aria-label');
      if (!role) {
        delete cell.dataset.order;
        badge.className = 'badge none';
        badge.textContent = '';
        return;
      }
      cell.dataset.order = role.orders.join(' ');
      badge.className = 'badge';
      badge.textContent = role.orders[0] === 0 && role.orders.length === 1 ? 'home' : ordersText(role.orders);
      // The colour says what the walk did there; the words say it too.
      const said = role.cls.has('abort-last') ? 'abort, never looked at' : role.cls.has('stored') ? 'stored'
        : role.cls.has('abort') ? 'walked, aborted' : '';
      if (said) badge.setAttribute('aria-label', (role.cls.has('home') ? 'home, ' : '') + 'probe ' + badge.textContent + ', ' + said);
      if (role.cls.has('abort-last')) badge.textContent += ' abort';
    }
    function gapRow(slots) {
      const gap = element(doc, 'div', 'gap');
      gap.setAttribute('role', 'row');
      const between = element(doc, 'span', '', '\u2026 ' + plural(slots, 'slot', 'slots') + ' \u2026');
      between.setAttribute('role', 'cell');
      gap.appendChild(between);
      return gap;
    }
    let currentCell = null;  // the cell marked as where the walk stands
    function draw(slots, i, options = {}) {
      const roles = options.roles || session.rolesOf(i);
      const [focusFirst, focusLast] = options.focus || [-1, -1];
      const newAt = options.newAt === undefined ? i : options.newAt;
      const same = shownSlots && shownSlots.length === slots.length && shownSlots.every((s, k) => s === slots[k]);
      if (!same) {
        // Another set of slots: laid out again, the cells kept for later.
        if (cells.size > KEPT_CELLS) cells.clear();
        const fragment = doc.createDocumentFragment();
        let previous = -1;
        for (const slot of slots) {
          if (previous >= 0 && slot !== previous + 1) fragment.appendChild(gapRow(slot - previous - 1));
          previous = slot;
          fragment.appendChild(cellOf(slot).cell);
        }
        container.textContent = '';
        container.appendChild(fragment);
        shownSlots = slots.slice();
      }
      for (const slot of slots) {
        const entry = cellOf(slot);
        const w = session.wordAt(slot, i);
        setWord(entry, slot, w, w >= 0 && session.filledAt.get(slot) === newAt);
        setRole(entry, roles.get(slot), slot >= focusFirst && slot <= focusLast);
      }
      // options.current: the slot the walk stands on, if it is among these.
      const current = options.current !== undefined && options.current >= 0 && cells.has(options.current) &&
        cells.get(options.current).cell.parentNode === container ? cells.get(options.current).cell : null;
      if (current !== currentCell) {
        if (currentCell) currentCell.removeAttribute('aria-current');
        if (current) current.setAttribute('aria-current', 'location');
        currentCell = current;
      }
    }
    function clear() {
      container.textContent = '';
      shownSlots = null;
      if (currentCell) currentCell.removeAttribute('aria-current');
      currentCell = null;
    }
    return { draw, clear };
  }

  // What the keyboard focuses kept clear of a sticky bar at the top of the
  // window (the step controls): the document's scroll padding set to the
  // bar's height, and a little more for the focus ring, so that the browser,
  // bringing a focused element into sight, brings it below the bar. Set as
  // the focus is about to move: the bar's height changes with the width,
  // the mode and the buttons it shows. A bar that scrolls away (predict
  // mode on a narrow screen) covers nothing.
  const FOCUS_RING = 8;  // px: the outline and its offset, with room to spare
  function clearOfSticky(bar) {
    const view = bar.ownerDocument.defaultView;
    const sticky = view.getComputedStyle(bar).position === 'sticky';
    bar.ownerDocument.documentElement.style.scrollPaddingTop = sticky ? Math.ceil(bar.getBoundingClientRect().height) + FOCUS_RING + 'px' : '';
  }

  return Object.freeze({ SVG, svgChild, appendText, wordElement, appendPieces, element, ordersText, KEPT_CELLS, cellTable,
                         clearOfSticky, shown: replayRules.shown });
})(hashprobeFormat, hashprobeEscapes, hashprobeReplay);
