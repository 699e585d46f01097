'use strict';
// These words with another size: a second run of the program, with a table
// size of the learner's choosing, fed the words the first run has read, in
// the order it read them, as it reads them. No document is needed here;
// node loads this file to test it. The page (terminal.js) runs the second
// program in a worker of its own and asks a feed what to send it.
//
// A feed's invariants, and how each holds:
// 1. The second program reads the size, and nothing else, until it has
//    made its table: the words wait until its session says M > 0 (take
//    gives nothing while sizing). Were the size refused (no memory for the
//    table), the program would ask again and read the first word as a
//    size; the feed fails instead (failed) and sends nothing more.
// 2. Each step of the first session gives its word once, in order: fed
//    counts the steps whose words went, and take sends from there on. A
//    word read again (found the same word) is a step, and goes again.
// 3. The second's input ends once, when the first program has ended and
//    every word it read has gone: so both sessions hold the same words.
const hashprobeComparison = (function () {
  const LARGEST = 2147483647;  // the program reads the size as a signed 32-bit integer
  const encoder = new TextEncoder();

  // A size typed into the page's field: a whole number from 1 to LARGEST,
  // blanks around it allowed; else the one line that says why not.
  function parseSize(text) {
    const typed = String(text).trim();
    if (typed === '') return { error: 'Type a table size: a whole number of slots, such as 11.' };
    if (!/^[0-9]+$/.test(typed)) return { error: 'A table size is a whole number of slots, such as 11: not \u201c' + typed + '\u201d.' };
    const size = Number(typed);
    if (size < 1) return { error: 'A table needs at least 1 slot.' };
    if (size > LARGEST) return { error: 'A table has at most 2,147,483,647 slots.' };
    return { size };
  }

  // A word's bytes from its text as the view carries it: a lone low
  // surrogate is a byte that is not part of valid UTF-8, the rest UTF-8.
  // As Blob parts: strings (UTF-8 when joined) and bytes.
  function bytesOfText(text) {
    const parts = [];
    let last = 0;
    for (const match of text.matchAll(/[\udc80-\udcff]/gu)) {
      parts.push(text.slice(last, match.index), new Uint8Array([match[0].charCodeAt(0) - 0xdc00]));
      last = match.index + 1;
    }
    parts.push(text.slice(last));
    return parts;
  }
  // Parts as one array of bytes.
  function joined(parts) {
    const pieces = parts.map((part) => (typeof part === 'string' ? encoder.encode(part) : part));
    const out = new Uint8Array(pieces.reduce((n, piece) => n + piece.length, 0));
    let at = 0;
    for (const piece of pieces) { out.set(piece, at); at += piece.length; }
    return out;
  }

  // The feed of a second run with size slots.
  function feed(size) {
    let state = 'sizing';   // then 'feeding'; 'failed' if the size was refused
    let fed = 0;            // steps of the first session whose words went (2)
    let ended = false;      // the second's input was ended (3)
    return {
      // What the second program is started with: its size, on a line.
      input: encoder.encode(String(size) + '\n'),
      get state() { return state; },
      get fed() { return fed; },
      // The second session so far (its messages merged): whether its table
      // is made (1). A session that ends, or asks for the size again,
      // before it has a table refused the size.
      second(session) {
        if (state !== 'sizing') return state;
        if (session.M > 0) state = 'feeding';
        else if (session.retryCount > 0 || (session.ending && session.ending !== 'cut')) state = 'failed';
        return state;
      },
      // The second program ended before its table was made: the size was refused.
      exited() { if (state === 'sizing') state = 'failed'; },
      // What to send now, given the first session so far (its messages
      // merged: words and steps) and whether its program has ended: the
      // words not yet sent, one a line, as bytes (null for none), and
      // whether the input ends after them.
      take(first, firstEnded) {
        if (state !== 'feeding' || ended) return { bytes: null, end: false };
        const steps = first && first.steps ? first.steps : [];
        const parts = [];
        for (; 3 * fed < steps.length; ++fed) parts.push(...bytesOfText(first.words[steps[3 * fed]]), '\n');
        ended = Boolean(firstEnded);
        return { bytes: parts.length ? joined(parts) : null, end: ended };
      },
    };
  }

  return Object.freeze({ parseSize, bytesOfText, joined, feed, LARGEST });
})();
if (typeof module === 'object' && module.exports) module.exports = hashprobeComparison;
