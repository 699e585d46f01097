'use strict';
// The whole of a long word, when asked for, in a box of its own: a click
// on a shortened word (or Enter or Space on it, as on any button), wherever
// a region shows one, opens it; Close or Escape shuts it. While it is open
// the keys are the box's: Tab goes round its text and Close, never out to
// the page behind it, and the page's keys (stepping, Space to play) wait.
// Shut, it gives the focus back to the word that opened it.
hashprobeView.region('whole word', (page) => {
  const { $ } = page;
  const { plural } = hashprobeFormat;
  const box = $('whole-word');
  const longWordAt = (target) => target.closest && target.closest('.word.long');
  const inBox = (target) => target.closest && target.closest('#whole-word') === box;
  let opener = null;  // the word the box was opened from
  const open = (element) => {
    opener = element;
    page.dispatch({ type: 'whole word', word: { session: Number(element.dataset.session), index: Number(element.dataset.word) } });
    if (!box.hidden) $('whole-word-close').focus();
  };
  const close = () => {
    page.dispatch({ type: 'whole word', word: null });
    const from = opener;
    opener = null;
    if (!from) return;
    // A region may have drawn the word anew while the box was open (a live
    // page's next store): then the same word where it shows now.
    const word = from.isConnected ? from : page.root.querySelector('.word.long[data-session="' + from.dataset.session +
                                                                   '"][data-word="' + from.dataset.word + '"]');
    if (word) {
      hashprobeDom.clearOfSticky($('controls'));
      word.focus();
    }
  };
  // Tab and Shift+Tab go round what in the box takes the focus, from
  // wherever the focus is. (WebKitGTK may name Shift+Tab's key
  // Unidentified; its code is Tab's.)
  function tabRound(backwards) {
    const stops = [...box.querySelectorAll('button, [tabindex="0"]')].filter((e) => !e.disabled && e.getClientRects().length);
    const at = stops.indexOf(page.doc.activeElement);
    const next = at < 0 ? (backwards ? stops.length - 1 : 0) : (at + (backwards ? stops.length - 1 : 1)) % stops.length;
    if (stops.length) stops[next].focus();
  }
  page.root.addEventListener('click', (event) => {
    const word = longWordAt(event.target);
    if (word && !inBox(event.target)) open(word);
  });
  page.root.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const shown = Boolean(page.view.wholeWord);
    if (shown && event.key === 'Escape') {
      close();
      event.preventDefault();
      event.stopPropagation();
    } else if (shown && (event.key === 'Tab' || event.code === 'Tab')) {
      tabRound(event.shiftKey);
      event.preventDefault();
      event.stopPropagation();
    } else if (shown && inBox(event.target)) {
      // The box's own keys: Enter and Space press Close, the arrows scroll the word.
      event.stopPropagation();
    } else if ((event.key === 'Enter' || event.key === ' ') && longWordAt(event.target)) {
      open(longWordAt(event.target));
      event.preventDefault();
      event.stopPropagation();
    }
  }, true);
  // Space presses Close when it comes up, as on any button: the page's own
  // handler, which keeps Space from pressing the step buttons, is not asked.
  page.root.addEventListener('keyup', (event) => {
    if (page.view.wholeWord && inBox(event.target)) event.stopPropagation();
  }, true);
  $('whole-word-close').addEventListener('click', close);
  let shown = null;
  return {
    draw(view) {
      const chosen = view.wholeWord || null;
      if (chosen === shown) return;
      shown = chosen;
      box.hidden = !chosen;
      if (!chosen) return;
      const s = page.sessions()[chosen.session];
      $('whole-word-length').textContent = plural(s.shortenedWordOf(chosen.index).bytes, 'byte', 'bytes') + ', with the same escapes as everywhere on the page:';
      // One text node, the escapes not set apart by colour: a word of
      // megabytes of bytes that are no UTF-8 would otherwise be millions of elements.
      $('whole-word-text').textContent = hashprobeDom.shown(s.words[chosen.index]);
      $('whole-word-text').scrollTop = 0;
      box.dataset.word = chosen.index;
    },
  };
});
