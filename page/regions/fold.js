'use strict';
// The fold region (#fold-section): how the word of the step shown folded
// to its home slot, byte by byte (folding.js), and the sum modulo M. On a
// page of two sessions it shows the first table's word. While predict mode
// asks for the step, the home slot is the learner's to work out: the sum is
// shown, not what it gives.
(function (pageModule, dom, folding, format) {
  const { element } = dom;
  const { number, plural } = format;
  const { hex32, hex8 } = folding;

  pageModule.region('fold', (page) => {
    const section = page.$('fold-section');
    if (!section) return null;
    const doc = page.doc;
    const session = page.session;
    const rowsBox = page.$('fold-rows'), result = page.$('fold-result');
    let rowsOf = -1;       // the word whose rows are shown
    let watching = false;

    // A window too narrow for the fold's columns: the table scrolls, and says so.
    function watchWidth() {
      if (watching) return;
      watching = true;
      const Observer = doc.defaultView && doc.defaultView.ResizeObserver;
      const box = page.$('fold-box'), cue = page.$('fold-scroll'), table = page.$('fold');
      if (!Observer || !box || !cue) return;
      const fits = new Observer(() => { cue.hidden = box.scrollWidth <= box.clientWidth + 1; });
      fits.observe(box);
      if (table) fits.observe(table);
    }

    function showRows(fold) {
      const fragment = doc.createDocumentFragment();
      const td = (row, content, cls) => row.appendChild(element(doc, 'td', cls, content));
      let previous = -1;
      for (const r of fold.rows) {
        if (r.position !== previous + 1) {
          const row = element(doc, 'tr', 'between');
          td(row, '\u2026 ' + plural(r.position - previous - 1, 'byte', 'bytes') + ' more, added the same way \u2026').colSpan = 8;
          fragment.appendChild(row);
        }
        previous = r.position;
        const row = doc.createElement('tr');
        td(row, String(r.position));
        td(row, '0x' + hex8(r.byte));
        // The character a byte starts: itself, or its code point and the
        // character isolated; a byte that is no UTF-8 as its escape.
        const character = folding.characterOf(r);
        const cell = td(row, character.text, 'character');
        if (character.glyph !== undefined) {
          // A character that would not show as itself (a joiner, a mark of
          // direction) shows as its escape, as in the word.
          cell.append(character.code, element(doc, 'bdi', '', dom.shown(character.glyph)), character.rest);
        }
        td(row, folding.signedText(r.signed), r.signed < 0 ? 'negative' : '');
        td(row, String(r.shift));
        td(row, hex32(r.added));
        td(row, number(r.running));
        td(row, hex32(r.running));
        fragment.appendChild(row);
      }
      rowsBox.replaceChildren(fragment);
    }

    return {
      draw(view, before) {
        const M = session.M;
        if (!(M > 0)) {
          section.hidden = true;
          return;
        }
        section.hidden = false;
        watchWidth();
        const i = view.i;
        if (!pageModule.differs(view, before, 'i', 'asked', 'M')) return;
        if (i < 1) {
          rowsOf = -1;
          rowsBox.textContent = '';
          result.textContent = 'Step to a word to see it hashed.';
          for (const name of ['fold', 'home', 'bytes']) delete section.dataset[name];
          return;
        }
        const word = session.wordOf(i);
        const fold = folding.foldOf(session.words[word]);
        if (rowsOf !== word) {
          rowsOf = word;
          showRows(fold);
        }
        const { sum } = fold;
        section.dataset.fold = sum;
        section.dataset.bytes = fold.length;
        if (view.asked) {
          delete section.dataset.home;
          result.textContent = 'fold = ' + number(sum) + ' (' + hex32(sum) + '); the home slot is ' + number(sum) + ' mod ' + number(M) + '.';
          return;
        }
        const home = folding.homeOf(sum, M);
        section.dataset.home = home;
        result.textContent = 'fold = ' + number(sum) + ' (' + hex32(sum) + '), and ' + number(sum) + ' mod ' + number(M) + ' = ';
        result.append(element(doc, 'span', 'home', number(home)),
                      home === session.homeOf(i) ? ': the home slot.' : ': not the home slot the transcript gives, ' + number(session.homeOf(i)) + '.');
      },
    };
  });
})(hashprobeView, hashprobeDom, hashprobeFolding, hashprobeFormat);
