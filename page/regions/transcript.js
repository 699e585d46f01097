'use strict';
// The transcript's lines of the step shown, worked out from the session by
// the dialogue's rules (replay.js), scrolled so that the step's end, where
// the word went, is in sight; or, as the learner steps along the walk, the
// line of the position the walk stands on, marked as the current step.
hashprobeView.region('transcript', (page) => {
  const { $, session, doc } = page;
  const { number, plural } = hashprobeFormat;
  const dom = hashprobeDom;
  const box = $('transcript');
  let end = null, scrollPending = false;
  let atLine = new Map();  // the walk's position -> the line that says it
  let current = null;      // the line marked as where the walk stands

  function show(i) {
    box.textContent = '';
    end = null;  // the line of the walk's end: the store line, or the abort's first that says something
    atLine = new Map();
    current = null;
    const fragment = doc.createDocumentFragment();
    for (const [text, kind, position] of session.transcriptOf(i, true)) {
      const line = doc.createElement('div');
      if (kind) line.className = kind;
      // The lines of the walk come in its order: the last of them is its end's.
      if (position !== undefined) { atLine.set(position, line); end = line; }
      for (const piece of Array.isArray(text) ? text : [text]) {
        if (typeof piece === 'string') dom.appendText(line, piece);
        else if (typeof piece === 'number') line.appendChild(dom.wordElement(doc, session, piece));
        else line.appendChild(dom.element(doc, 'span', 'elided', piece.words === undefined
          ? hashprobeShortening.freeRunText(piece.elided)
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
  // Stepping along the walk, the line of where it stands is brought into
  // sight, the box moved only when the line is out of it.
  function scroll() {
    if (scrollPending) return;
    scrollPending = true;
    requestAnimationFrame(() => {
      scrollPending = false;
      if (box.scrollHeight <= box.clientHeight) return;
      const view = page.view;
      const top = (line) => line.getBoundingClientRect().top - box.getBoundingClientRect().top - box.clientTop + box.scrollTop;
      if (view && view.byPosition && current) {
        const lineTop = top(current), lineBottom = lineTop + current.offsetHeight;
        if (lineTop >= box.scrollTop && lineBottom <= box.scrollTop + box.clientHeight) return;
        box.scrollTop = Math.max(0, Math.round(lineTop - box.clientHeight / 3));
        return;
      }
      box.scrollTop = 0;
      if (end) box.scrollTop = Math.min(top(end) - 4, box.scrollHeight - box.clientHeight);
    });
  }
  // The line of the walk's position marked as the current step.
  function mark(view) {
    const line = view.positions > 0 && view.position >= 0 ? atLine.get(view.position) || null : null;
    if (line === current) return;
    if (current) current.removeAttribute('aria-current');
    current = line;
    if (line) line.setAttribute('aria-current', 'step');
  }
  // Lines wrap anew in a window of another width: the step's end is found again.
  doc.defaultView.addEventListener('resize', scroll);

  return {
    draw(view, before) {
      // While predict mode asks, the lines would tell the answer: they are not written.
      const { differs } = hashprobeView;
      if (!differs(view, before, 'i', 'M', 'asked', 'retryCount', 'layout') &&
          !(view.i === view.stepCount && differs(view, before, 'ending', 'stepCount', 'waitingFor'))) {
        if (!view.asked && differs(view, before, 'position', 'byPosition')) {
          mark(view);
          scroll();
        }
        return;
      }
      if (view.asked) { box.textContent = ''; end = null; atLine = new Map(); current = null; return; }
      show(view.i);
      mark(view);
      scroll();
    },
  };
});
