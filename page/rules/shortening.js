'use strict';
// How this program's pages shorten what is too long to show whole, stated
// once for the viewer's page, the browser page's pane and its worker: a long
// run of free slots in a listing, a long word, a listing of many words, the
// window of slots shown of a large table, and the lines the pane keeps. No
// document is needed here; each page makes its own elements of what this
// finds.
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

  // The text that stands for a run of free slots elided from a listing,
  // and for the bytes of a long line the browser page's pane leaves out:
  // the count, its digits grouped by threes as 1,234,567.
  function groupedDigits(n) {
    const digits = String(n);
    let grouped = digits.slice(0, (digits.length - 1) % 3 + 1);
    for (let k = grouped.length; k < digits.length; k += 3) grouped += ',' + digits.slice(k, k + 3);
    return grouped;
  }
  const freeRunText = (n) => '[\u2026 ' + groupedDigits(n) + ' free slots, each ", " \u2026]';
  const bytesLeftText = (n) => '[\u2026 ' + groupedDigits(n) + ' more bytes \u2026]';

  // A listing's free runs are passed over eight bytes at a time, read as
  // one float64: eight bytes of separators (", " after each free slot)
  // are FREE_EIGHT, ", , , , ", when they begin with a separator's comma,
  // and FREE_EIGHT_SHIFTED, " , , , ,", when they begin one past it.
  // Neither number is NaN or zero, so the numbers are equal when the bytes are.
  const asNumber = (bytes) => new Float64Array(new Uint8Array(bytes).buffer)[0];
  const FREE_EIGHT = asNumber([44, 32, 44, 32, 44, 32, 44, 32]);
  const FREE_EIGHT_SHIFTED = asNumber([32, 44, 32, 44, 32, 44, 32, 44]);
  // Where a run of separators that begins at bytes[from] ends, before `to`:
  // the first offset from + 2k that does not begin a whole ", ". A table of
  // 2147483647 slots lists 4 GiB of them, so long runs are compared eight
  // bytes at a time: FREE_EIGHT when the run's pairs begin at a multiple of
  // two from an eight-byte boundary, FREE_EIGHT_SHIFTED when they begin one
  // past it.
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
        const pattern = odd ? FREE_EIGHT_SHIFTED : FREE_EIGHT;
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
  function utf8ByteCount(text) {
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
  function shortenedWord(text) {
    if (text.length <= LONG_WORD) return { head: text, tail: '', bytes: -1 };
    let head = HEAD, tail = text.length - TAIL;
    if (isHigh(text.charCodeAt(head - 1))) --head;
    if (isHigh(text.charCodeAt(tail - 1))) --tail;
    return { head: text.slice(0, head), tail: text.slice(tail), bytes: utf8ByteCount(text) };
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

  // The slots from..to-1 of a table, in order.
  const slotRange = (from, to) => Array.from({ length: Math.max(0, to - from) }, (_, k) => from + k);
  // A window of `size` slots of a table of M slots (all of them when M is
  // smaller), from slot `first` or, where the table ends sooner, as near it
  // as the window fits.
  function slotWindow(M, size, first) {
    const from = Math.max(0, Math.min(M - size, first));
    return slotRange(from, from + Math.min(M, size));
  }

  // The browser page's pane keeps the last PANE_LINES lines of the output,
  // and its worker sends it no more than those in a batch. A line longer
  // than the worker lets through whole comes as an item { bytes, marks }:
  // the bytes sent, and a mark { at, elided, kind } for each run left out
  // between them, of `elided` free slots (kind 'free', a ", " each) or
  // bytes (kind 'bytes'). An item's size is the bytes of output it stands
  // for, what is left out among them.
  const PANE_LINES = 3000;
  const elidedSize = (mark) => (mark.kind === 'free' ? 2 * mark.elided : mark.elided);
  const itemSize = (item) => (item instanceof Uint8Array ? item.length
    : item.marks.reduce((size, mark) => size + elidedSize(mark), item.bytes.length));
  // The text that a mark shows as.
  const markText = (mark) => (mark.kind === 'free' ? freeRunText(mark.elided) : bytesLeftText(mark.elided));

  return { FREE_RUN, FREE_KEPT, freeRun, freeRunText, FREE_EIGHT, FREE_EIGHT_SHIFTED, separatorsEnd,
           LONG_WORD, HEAD, TAIL, utf8ByteCount, shortenedWord, LISTING_WORDS, listingWindow, slotRange, slotWindow,
           PANE_LINES, itemSize, markText };
})();
if (typeof module === 'object' && module.exports) module.exports = hashprobeShortening;
