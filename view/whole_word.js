'use strict';
// The whole of a long word, when asked for, in a box of its own: a click
// on a shortened word (or Enter on it), wherever a region shows one, opens
// it; Close or Escape shuts it.
hashprobeView.region('whole word', (page) => {
  const { $, doc } = page;
  const { plural } = hashprobeFormat;
  const longWordAt = (target) => target.closest && target.closest('.word.long');
  const open = (element) => {
    const sessions = page.sessions();
    page.dispatch({ type: 'whole word', word: { session: Number(element.dataset.session), index: Number(element.dataset.word) } });
    if (sessions.length) $('whole-word-close').focus();
  };
  page.root.addEventListener('click', (event) => {
    const word = longWordAt(event.target);
    if (word) open(word);
  });
  page.root.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'Enter' && longWordAt(event.target)) {
      open(longWordAt(event.target));
      event.preventDefault();
      event.stopPropagation();
    } else if (event.key === 'Escape' && page.view.wholeWord) {
      page.dispatch({ type: 'whole word', word: null });
      event.stopPropagation();
    }
  }, true);
  $('whole-word-close').addEventListener('click', () => page.dispatch({ type: 'whole word', word: null }));
  let shown = null;
  return {
    draw(view) {
      const chosen = view.wholeWord || null;
      if (chosen === shown) return;
      shown = chosen;
      const box = $('whole-word');
      box.hidden = !chosen;
      if (!chosen) return;
      const s = page.sessions()[chosen.session];
      $('whole-word-length').textContent = plural(s.viewOf(chosen.index).bytes, 'byte', 'bytes') + ', with the same escapes as everywhere on the page:';
      // One text node, the escapes not set apart by colour: a word of
      // megabytes of bytes that are no UTF-8 would otherwise be millions of elements.
      $('whole-word-text').textContent = hashprobeDom.shown(s.words[chosen.index]);
      box.dataset.word = chosen.index;
    },
  };
});
