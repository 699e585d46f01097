'use strict';
// How the pages shorten what is too long to show whole, stated once: a long
// word shows as its first and last characters and its length, and a long
// run of free slots in a listing shows its ends around a count of the rest.
// No document is needed here; node loads this file to test it.
const hashprobeShortening = (function () {
  // A word longer than this (in UTF-16 units) is shown shortened: its first
  // and last characters and its length, the whole of it only when asked
  // for. So a word of megabytes costs a step no more than a short one.
  const LONG_WORD = 48, HEAD = 20, TAIL = 8;
  // A run of more free slots than this is elided, keeping this many of its
  // separators at each end.
  const FREE_RUN = 8, FREE_KEPT = 2;
  // A listing shown on the page holds at most this many words: those
  // around the step's slot, the slots before and after them elided with
  // their count of words. So a step of a table holding thousands of words
  // costs what one of a few dozen does.
  const LISTING_WORDS = 64;

  const isHigh = (code) => code >= 0xd800 && code <= 0xdbff;
  // The bytes of a word as the page carries it: each lone U+DC80..U+DCFF is
  // one byte that was not UTF-8; everything else is its UTF-8.
  function utf8Length(text) {
    let bytes = 0;
    for (let k = 0; k < text.length; ++k) {
      const code = text.charCodeAt(k);
      if (code < 0x80 || (code >= 0xdc80 && code <= 0xdcff)) bytes += 1;
      else if (code < 0x800) bytes += 2;
      else if (isHigh(code) && k + 1 < text.length) { bytes += 4; ++k; }
      else bytes += 3;
    }
    return bytes;
  }
  // How a word shows: { head, tail, bytes }, its whole text as head (and
  // bytes -1) when it is short. Never cut between the halves of one character.
  function wordView(text) {
    if (text.length <= LONG_WORD) return { head: text, tail: '', bytes: -1 };
    let head = HEAD, tail = text.length - TAIL;
    if (isHigh(text.charCodeAt(head - 1))) --head;
    if (isHigh(text.charCodeAt(tail - 1))) --tail;
    return { head: text.slice(0, head), tail: text.slice(tail), bytes: utf8Length(text) };
  }
  // How a run of free slots shows: all of its separators, or the kept ones
  // at each end around the count elided.
  const freeRunOf = (free) => (free > FREE_RUN ? { kept: FREE_KEPT, elided: free - 2 * FREE_KEPT } : { kept: free, elided: 0 });

  // The ranks of the taken slots a listing of taken slots shows: all of
  // them, or LISTING_WORDS around rank, the focus's, as [from, to).
  function listingWindow(taken, rank) {
    if (taken <= LISTING_WORDS) return [0, taken];
    const from = Math.max(0, Math.min(taken - LISTING_WORDS, rank - LISTING_WORDS / 2));
    return [from, from + LISTING_WORDS];
  }

  return Object.freeze({ LONG_WORD, FREE_RUN, FREE_KEPT, LISTING_WORDS, utf8Length, wordView, freeRunOf, listingWindow });
})();
if (typeof module === 'object' && module.exports) module.exports = hashprobeShortening;
