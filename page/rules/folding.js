'use strict';
// How a word folds to its home slot, byte by byte, as the program's hash
// reads it: each byte as a signed 8-bit value (0xE9 is -23), widened to 32
// bits, shifted left by 0, 8, 16 or 24 bits by its position, and added to
// the sum modulo 2^32; the home slot is the sum modulo M, both unsigned.
// No document is needed here; node loads this file to test it.
//
// A word is the page's text of its bytes: each byte that is not part of
// valid UTF-8 is carried as a lone U+DC80..U+DCFF, everything else is a
// character whose bytes are its UTF-8.
const hashprobeFolding = (function () {
  // What forEachByte says of a byte that is not a character's first.
  const CONTINUED = -2, LONE = -1;
  // A word longer than FOLD_ALL bytes shows its first and last bytes only.
  const FOLD_ALL = 24, FOLD_HEAD = 12, FOLD_TAIL = 8;

  // Calls visit(byte, character) for each byte of text in order: character
  // is the code point on a character's first byte, CONTINUED on its others,
  // LONE for a byte that is no UTF-8.
  function forEachByte(text, visit) {
    for (let u = 0; u < text.length; ++u) {
      let code = text.charCodeAt(u);
      const low = u + 1 < text.length ? text.charCodeAt(u + 1) : 0;
      const pair = code >= 0xd800 && code <= 0xdbff && low >= 0xdc00 && low <= 0xdfff;
      if (pair) code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
      if (code >= 0xdc80 && code <= 0xdcff) visit(code - 0xdc00, LONE);
      else if (code < 0x80) visit(code, code);
      else if (code < 0x800) { visit(0xc0 | (code >> 6), code); visit(0x80 | (code & 63), CONTINUED); }
      else if (code < 0x10000) {
        visit(0xe0 | (code >> 12), code); visit(0x80 | ((code >> 6) & 63), CONTINUED); visit(0x80 | (code & 63), CONTINUED);
      } else {
        visit(0xf0 | (code >> 18), code); visit(0x80 | ((code >> 12) & 63), CONTINUED);
        visit(0x80 | ((code >> 6) & 63), CONTINUED); visit(0x80 | (code & 63), CONTINUED);
      }
      if (pair) ++u;
    }
  }

  // What the hash reads of byte b at position k: its signed value, shifted,
  // as an unsigned 32-bit number.
  const signedOf = (b) => (b >= 0x80 ? b - 256 : b);
  const shiftOf = (k) => 8 * (k % 4);
  const addedOf = (b, k) => (signedOf(b) << shiftOf(k)) >>> 0;
  const hex32 = (n) => '0x' + n.toString(16).toUpperCase().padStart(8, '0');
  const hex8 = (b) => b.toString(16).toUpperCase().padStart(2, '0');

  // The fold of a word: { sum, length (its bytes), rows }, rows the bytes
  // shown, each { position, byte, character, signed, shift, added, running }
  // (running: the sum with this byte in). A word of megabytes takes a pass
  // over its bytes; the last few folds are kept, so stepping back and forth
  // over one costs it once.
  const kept = [];
  const KEPT = 8;
  // The 32-bit sum of a session's word, by its index: what its home slot is taken mod M of.
  const sumOf = (session, index) => foldOf(session.words[index]).sum;

  function foldOf(text) {
    for (const fold of kept) if (fold.text === text) return fold.result;
    let length = 0;
    forEachByte(text, () => { ++length; });
    const rows = [];
    let sum = 0, k = 0;
    forEachByte(text, (byte, character) => {
      const added = addedOf(byte, k);
      sum = (sum + added) >>> 0;
      if (length <= FOLD_ALL || k < FOLD_HEAD || k >= length - FOLD_TAIL) {
        rows.push({ position: k, byte, character, signed: signedOf(byte), shift: shiftOf(k), added, running: sum });
      }
      ++k;
    });
    const result = Object.freeze({ sum, length, rows });
    kept.unshift({ text, result });
    if (kept.length > KEPT) kept.pop();
    return result;
  }
  // The home slot of a fold in a table of M slots.
  const homeOf = (sum, M) => sum % M;

  // A row's character as text: { text } for a byte shown alone, or for the
  // first byte of a character past ASCII { code: 'U+00E9 ', glyph: the
  // character, which the page shows isolated and escaped, rest: ', byte 1 of 2' }.
  function characterOf(row) {
    const { byte, character } = row;
    if (character === LONE) return { text: '\\x' + hex8(byte) + ' (no UTF-8)' };
    if (character === CONTINUED) return { text: '\u2190 (same character)' };
    if (character < 0x20 || character === 0x7f) return { text: '\\x' + hex8(character) };
    if (character < 0x80) return { text: String.fromCharCode(character) };
    return {
      code: 'U+' + character.toString(16).toUpperCase().padStart(4, '0') + ' ',
      glyph: String.fromCodePoint(character),
      rest: ', byte 1 of ' + (character < 0x800 ? 2 : character < 0x10000 ? 3 : 4),
    };
  }
  // A signed value as the fold's introduction writes it: a minus sign, not a hyphen.
  const signedText = (value) => (value < 0 ? '\u2212' + String(-value) : String(value));

  return Object.freeze({ CONTINUED, LONE, FOLD_ALL, FOLD_HEAD, FOLD_TAIL, forEachByte, signedOf, shiftOf, addedOf,
                         hex32, hex8, foldOf, sumOf, homeOf, characterOf, signedText });
})();
if (typeof module === 'object' && module.exports) module.exports = hashprobeFolding;
