'use strict';
// The walk-order region (#walk-section): the table laid out in the order a
// walk visits it (walk_order.js), a row a chain, each free slot with how
// many home slots would end a new word's walk there, the longest cluster
// outlined, the walk of the step shown marked; and the clusters in
// sentences. Each slot's cell is made once and changed in place, so a step
// costs the cells it changes. On a page of two sessions it shows the first
// table's.
(function (pageModule, dom, walkOrder, format, replayRules) {
  const { element, KEPT_CELLS } = dom;
  const { plural } = format;
  const { ROLE_CLASSES } = replayRules;

  pageModule.region('walk', (page) => {
    const section = page.$('walk-section');
    if (!section) return null;
    const doc = page.doc;
    const intro = page.$('walk-intro'), rowsBox = page.$('walk-rows'), list = page.$('walk-figures');
    const session = page.session;
    // On a page of two sessions, which table the sentences here are of.
    const ofTable = page.second ? 'The first table, ' + page.data.name + ': ' : '';
    const title = section.querySelector('h3');
    if (title && page.second) title.append(': the first table, ', page.data.name);

    let order = null;
    let rows = [];            // the rows shown: { chain, head, strip, layout }
    const cells = new Map();  // slot -> its cell's entry

    // Words a screen reader says with a cell's numbers, which it would
    // otherwise read bare: which is the slot, the count, the probe.
    const said = (text) => element(doc, 'span', 'visually-hidden', text);

    function cellOf(slot) {
      let entry = cells.get(slot);
      if (entry) return entry;
      const cell = element(doc, 'div', 'wcell');
      cell.dataset.slot = slot;
      const label = element(doc, 'span', 'slot');
      label.append(said('slot '), String(slot));
      cell.appendChild(label);
      entry = { cell, label, content: [], word: undefined, free: null, draws: 0, marks: '', badge: null };
      cells.set(slot, entry);
      return entry;
    }
    function setContent(entry, content) {
      entry.content = content;
      entry.cell.replaceChildren(entry.label, ...content, ...(entry.badge && entry.marks ? [entry.badge.element] : []));
    }
    // What a cell holds at the step drawn: its word, or the home slots
    // whose walk would end there.
    function setSlot(entry, slot, w, clusters) {
      const { cell } = entry;
      if (w >= 0) {
        if (entry.word !== w) {
          entry.word = w;
          entry.free = null;
          setContent(entry, [said(': '), dom.wordElement(doc, session, w)]);
          cell.classList.add('taken');
          cell.classList.remove('free');
          delete cell.dataset.draws;
          cell.title = 'slot ' + slot + ': taken';
        }
        cell.classList.toggle('longest', order.isLongest(clusters, slot));
        return;
      }
      if (entry.word !== -1) {
        entry.word = -1;
        entry.free = { count: element(doc, 'span', 'draws'), homes: said(''), bar: null };
        entry.draws = 0;
        setContent(entry, [said(': free, '), entry.free.count, entry.free.homes]);
        cell.classList.add('free');
        cell.classList.remove('taken', 'longest');
      }
      const draws = order.drawsOf(clusters, slot), free = entry.free;
      if (entry.draws !== draws) {
        entry.draws = draws;
        cell.dataset.draws = draws;
        free.count.textContent = String(draws);
        free.homes.textContent = draws === 1 ? ' home slot ends its walk here' : ' home slots end their walk here';
        cell.title = 'slot ' + slot + ': free; ' + plural(draws, 'home slot ends', 'home slots end') + ' its walk here';
      }
      if (draws > 1) {  // a bar as long as the share of the slot that draws the most
        const width = Math.round(100 * draws / clusters.mostDraws) + '%';
        if (!free.bar) {
          free.bar = element(doc, 'span', 'bar');
          setContent(entry, [...entry.content, free.bar]);
        }
        if (free.bar.style.width !== width) free.bar.style.width = width;
      } else if (free.bar) {
        free.bar = null;
        setContent(entry, entry.content.slice(0, 3));
      }
    }
    // Marks a cell with its part in the walk: its classes, its order
    // numbers, and the badge that says them.
    function setRole(entry, role) {
      const marks = role ? [...role.cls].join(' ') + '|' + role.orders.join(' ') : '';
      if (marks === entry.marks) return;
      const { cell } = entry;
      const had = entry.marks !== '';
      entry.marks = marks;
      for (const cls of ROLE_CLASSES) cell.classList.toggle(cls, Boolean(role && role.cls.has(cls)));
      if (!role) {
        delete cell.dataset.order;
        if (had) entry.badge.element.remove();
        return;
      }
      const orders = role.orders;
      cell.dataset.order = orders.join(' ');
      if (!entry.badge) {
        const badge = { element: element(doc, 'span', 'wbadge'), before: said(''), text: doc.createTextNode(''), after: said('') };
        badge.element.append(badge.before, badge.text, badge.after);
        entry.badge = badge;
      }
      const { before, text, after } = entry.badge;
      before.textContent = orders.length > 1 ? '; walk steps ' : orders[0] === 0 ? '; ' : '; probe ';
      text.data = orders.length === 1 ? (orders[0] === 0 ? 'home' : String(orders[0])) : orders[0] + '\u2026' + orders[orders.length - 1];
      after.textContent = role.cls.has('abort-last') ? ', abort' : role.cls.has('stored') ? ', stored' : '';
      if (!had) cell.appendChild(entry.badge.element);
    }

    // The rows for step s: made again only when the chains or the
    // positions shown change, the cells kept.
    function layOut(s) {
      const chains = order.chainsShown(s);
      const wanted = chains.map((chain) => ({ chain, positions: order.positionsToShow(chain, s) }));
      const same = wanted.length === rows.length &&
        wanted.every((w, k) => rows[k].chain === w.chain && rows[k].layout === w.positions.join(','));
      if (same) return;
      if (cells.size > KEPT_CELLS) cells.clear();
      const fragment = doc.createDocumentFragment();
      rows = wanted.map(({ chain, positions }) => {
        const row = element(doc, 'div', 'wrow');
        row.dataset.chain = chain;
        const head = element(doc, 'p', 'whead');
        const strip = element(doc, 'div', 'wstrip');
        const slots = [];
        let previous = null;
        for (const position of positions) {
          if (position < 0) { strip.appendChild(element(doc, 'div', 'wgap', '\u2026')); previous = null; continue; }
          if (previous !== null && position !== (previous + 1) % order.chainLength) strip.appendChild(element(doc, 'div', 'wgap', '\u2026'));
          const slot = order.slotAt(chain, position);
          slots.push(slot);
          strip.appendChild(cellOf(slot).cell);
          previous = position;
        }
        row.append(head, strip);
        fragment.appendChild(row);
        return { chain, head, slots, layout: positions.join(',') };
      });
      rowsBox.replaceChildren(fragment);
    }

    function describe(s, walkShown) {
      const sentences = order.describe(s, walkShown);
      const items = list.children;
      sentences.forEach(({ text, longest }, k) => {
        const item = items[k] || list.appendChild(element(doc, 'li'));
        const shown = ofTable + text;
        if (item.textContent !== shown) item.textContent = shown;
        item.className = longest ? 'longest' : '';
      });
      while (items.length > sentences.length) list.lastChild.remove();
    }

    return {
      draw(view, before) {
        if (!(session.M > 0)) {
          section.hidden = true;
          return;
        }
        if (!order) {
          // The table's size is known: from the start, or once a live session gives it.
          order = walkOrder.of(session);
          intro.textContent = ofTable + order.intro();
        }
        section.hidden = false;
        // While predict mode asks for step i, the table as the step found
        // it, its walk marked as far as the answers have reached.
        const s = view.tableStep;
        if (!hashprobeView.differs(view, before, 'i', 'tableStep', 'walkShown', 'stepCount', 'ending', 'layout')) return;
        const clusters = order.clustersAt(s);
        const roles = session.rolesOf(view.i, view.walkShown);
        layOut(s);
        for (const row of rows) {
          const head = order.headOf(row.chain, clusters);
          if (row.head.textContent !== head) row.head.textContent = head;
          for (const slot of row.slots) {
            const entry = cellOf(slot);
            setSlot(entry, slot, session.wordAt(slot, s), clusters);
            setRole(entry, roles.get(slot));
          }
        }
        describe(s, view.tableStep === view.i);
        section.dataset.clusters = clusters.runs.length;
        section.dataset.longest = clusters.longest ? clusters.longest.length : 0;
        section.dataset.aborting = clusters.aborting;
      },
    };
  });
})(hashprobeView, hashprobeDom, hashprobeWalkOrder, hashprobeFormat, hashprobeReplay);
