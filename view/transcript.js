'use strict';
// The transcript's lines of the step shown, worked out from the session by
// the dialogue's rules (replay.js), scrolled so that the step's end, where
// the word went, is in sight.
hashprobeView.region('transcript', (page) => {
  const { $, session, doc } = page;
  const { number, plural } = hashprobeFormat;
  const dom = hashprobeDom;
  const box = $('transcript');
  let end = null, scrollPending = false;

  function show(i) {
    box.textContent = '';
    end = null;  // the store line, or the abort's first line
    const fragment = doc.createDocumentFragment();
    for (const [text, kind] of session.transcriptOf(i, true)) {
      const line = doc.createElement('div');
      if (kind) line.className = kind;
      if (kind === 'l-store' || (kind === 'l-abort' && !end)) end = line;
      for (const piece of Array.isArray(text) ? text : [text]) {
        if (typeof piece === 'string') dom.appendText(line, piece);
        else if (typeof piece === 'number') line.appendChild(dom.wordElement(doc, session, piece));
        else line.appendChild(dom.element(doc, 'span', 'elided', piece.words === undefined
          ? '[\u2026 ' + number(piece.elided) + ' free slots, each ", " \u2026]'
          : '[\u2026 ' + plural(piece.elided, 'slot', 'slots') + ': ' + plural(piece.words, 'word', 'words') + ' and ' +
            number(piece.elided - piece.words) + ' free \u2026]'));
      }
      if (!line.firstChild) line.appendChild(doc.createTextNode('\u200b'));
      fragment.appendChild(line);
    }
    box.appendChild(fragment);
  }
  // A long walk's lines do not fit the box: the step's end, where the word
  // went, is what it must show. Scrolled to the end of the lines when they
  // fit from the store line on, else to the store line. Done at the next
  // frame, whose layout it then uses: a layout forced in the middle of a
  // render would be done twice, and the page would open slower.
  function scroll() {
    if (scrollPending) return;
    scrollPending = true;
    requestAnimationFrame(() => {
      scrollPending = false;
      box.scrollTop = 0;
      if (end && box.scrollHeight > box.clientHeight) {
        const below = end.getBoundingClientRect().top - box.getBoundingClientRect().top - box.clientTop;
        box.scrollTop = Math.min(below - 4, box.scrollHeight - box.clientHeight);
      }
    });
  }
  // Lines wrap anew in a window of another width: the step's end is found again.
  doc.defaultView.addEventListener('resize', scroll);

  return {
    draw(view, before) {
      // While predict mode asks, the lines would tell the answer: they are not written.
      const { differs } = hashprobeView;
      if (!differs(view, before, 'i', 'M', 'asked', 'retryCount', 'layout') &&
          !(view.i === view.stepCount && differs(view, before, 'ending', 'stepCount', 'waitingFor'))) return;
      if (view.asked) { box.textContent = ''; end = null; return; }
      show(view.i);
      scroll();
    },
  };
});
