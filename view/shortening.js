'use strict';
// How this program's pages shorten what is too long to show whole, stated
// once for the viewer's page, the browser page's pane and its worker: a long
// run of free slots in a listing, a long word, and a listing of many words. No document is needed
// here; each page makes its own elements of what this finds.
const hashprobeShortening = (function () {
  // A run of more than FREE_RUN free slots shows FREE_KEPT of them at each
  // end and one mark for the rest, so that where the run starts and ends
  // still reads as a listing does.
  const FREE_RUN = 8, FREE_KEPT = 2;
  // How a run of n free slots shows: the slots shown before the mark, the
  // slots the mark stands for (0: no mark) and the slots shown after it.
  function freeRun(n) {
    if (n > FREE_RUN) return { before: FREE_KEPT, elided: n - 2 * FREE_KEPT, after: FREE_KEPT };
    return { before: n, elided: 0, after: 0 };
  }

  // Where a run of separators (", " after each free slot) that begins at
  // bytes[from] ends, before `to`: the first offset from + 2k that does not
  // begin a whole ", ". A table of 2147483647 slots lists 4 GiB of them, so
  // long runs are compared eight bytes at a time, as float64s (neither
  // pattern is NaN or zero, so the numbers are equal when the bytes are):
  // ", , , , " when the run's pairs begin at a multiple of two from an
  // eight-byte boundary, " , , , ," when they begin one past it.
  const asNumber = (bytes) => new Float64Array(new Uint8Array(bytes).buffer)[0];
  const EVEN = asNumber([44, 32, 44, 32, 44, 32, 44, 32]), ODD = asNumber([32, 44, 32, 44, 32, 44, 32, 44]);
  function separatorsEnd(bytes, from, to) {
    let j = from;
    const pair = () => j + 1 < to && bytes[j] === 44 && bytes[j + 1] === 32;
    if (to - j >= 64) {
      const odd = (bytes.byteOffset + j) & 1;
      // To the pair whose comma ends just before a boundary (odd) or that
      // begins on one.
      while (((bytes.byteOffset + j + odd) & 7) !== 0 && pair()) j += 2;
      if (((bytes.byteOffset + j + odd) & 7) === 0 && bytes[j] === 44) {
        const start = j + odd;
        const eights = new Float64Array(bytes.buffer, bytes.byteOffset + start, (to - start) >> 3);
        const pattern = odd ? ODD : EVEN;
        let k = 0;
        while (k < eights.length && eights[k] === pattern) ++k;
        j = start + 8 * k - odd;
      }
    }
    while (pair()) j += 2;
    return j;
  }

  // A word longer than LONG_WORD UTF-16 units shows as its first HEAD and
  // last TAIL units and its length in bytes, the whole of it only when asked
  // for: so a word of megabytes costs a step no more than a short one.
  const LONG_WORD = 48, HEAD = 20, TAIL = 8;
  const isHigh = (code) => code >= 0xd800 && code <= 0xdbff;
  // The length in bytes of a word carried as text (a byte that is not part
  // of valid UTF-8 as U+DC80..U+DCFF, see escapes.js).
  function utf8Length(text) {
    let bytes = 0;
    for (let k = 0; k < text.length; ++k) {
      const code = text.charCodeAt(k);
      if (code < 0x80 || (code >= 0xdc80 && code <= 0xdcff)) bytes += 1;  // ASCII, or a byte carried alone
      else if (code < 0x800) bytes += 2;
      else if (isHigh(code)) { bytes += 4; ++k; }
      else bytes += 3;
    }
    return bytes;
  }
  // How a word shows: { head, tail, bytes }, its whole text as head (and
  // bytes -1) when it is short. Never cut between the two halves of one
  // character.
  function wordView(text) {
    if (text.length <= LONG_WORD) return { head: text, tail: '', bytes: -1 };
    let head = HEAD, tail = text.length - TAIL;
    if (isHigh(text.charCodeAt(head - 1))) --head;
    if (isHigh(text.charCodeAt(tail - 1))) --tail;
    return { head: text.slice(0, head), tail: text.slice(tail), bytes: utf8Length(text) };
  }

  // A listing shown on the page holds at most LISTING_WORDS words: those
  // around the step's slot, the slots before and after them elided with
  // their count of words. So a step of a table holding thousands of words
  // costs what one of a few dozen does.
  const LISTING_WORDS = 64;
  // The ranks of the taken slots a listing of `taken` taken slots shows:
  // all of them, or LISTING_WORDS around rank, the focus's, as [from, to).
  function listingWindow(taken, rank) {
    if (taken <= LISTING_WORDS) return [0, taken];
    const from = Math.max(0, Math.min(taken - LISTING_WORDS, rank - LISTING_WORDS / 2));
    return [from, from + LISTING_WORDS];
  }

  return { FREE_RUN, FREE_KEPT, freeRun, separatorsEnd, LONG_WORD, HEAD, TAIL, utf8Length, wordView,
           LISTING_WORDS, listingWindow };
})();
if (typeof module === 'object' && module.exports) module.exports = hashprobeShortening;
