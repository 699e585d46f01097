'use strict';
// How a word shows as text, wherever this program's pages show one: the
// viewer's page and the browser page's terminal pane. No document is
// needed here; each page makes its own elements of what this finds.
//
// A word is bytes. Text carries each byte that is not part of valid UTF-8
// as a lone low surrogate, U+DC80..U+DCFF: valid text never holds a lone
// surrogate (the second half of a character past U+FFFF always follows its
// first half), so the two cannot be taken for each other. What a word holds
// that would not show as itself is shown as an escape: such a byte and the
// C0 controls and DEL as \xNN; the C1 controls and the characters that are
// invisible or steer the text's direction (format characters such as
// U+202E, U+200B, U+00AD, U+FEFF; spaces other than the blank, which no word
// holds; the Hangul fillers) as \uNNNN. A backslash of the word's own shows
// doubled, so that no word reads as an escape.
const hashprobeEscapes = (function () {
  const ESCAPED = /[\\\u0000-\u001f\u007f-\u009f\p{Cf}\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\u034f\u115f\u1160\u3164\uffa0]|[\udc80-\udcff]/gu;
  function escapeOf(c) {
    if (c === '\\') return '\\\\';
    const code = c.codePointAt(0);
    const hex = (n, width) => n.toString(16).toUpperCase().padStart(width, '0');
    if (code >= 0xdc80 && code <= 0xdcff) return '\\x' + hex(code - 0xdc00, 2);
    if (code < 0x20 || code === 0x7f) return '\\x' + hex(code, 2);
    return code > 0xffff ? '\\u{' + hex(code, 5) + '}' : '\\u' + hex(code, 4);
  }
  // The byte an escape stands for, when it stands for one (\xNN), else -1.
  function byteOf(c) {
    const code = c.codePointAt(0);
    if (code >= 0xdc80 && code <= 0xdcff) return code - 0xdc00;
    return code < 0x20 || code === 0x7f ? code : -1;
  }
  // The length of the valid UTF-8 sequence at bytes[i], 0 if there is none,
  // or -1 if the bytes end inside what may still become one (as the page
  // writer's utf8SequenceLength, which has no -1: its words are whole).
  function utf8SequenceLength(bytes, i) {
    const lead = bytes[i];
    let length, low = 0x80, high = 0xbf;
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) { length = 3; if (lead === 0xe0) low = 0xa0; if (lead === 0xed) high = 0x9f; }
    else if (lead >= 0xf0 && lead <= 0xf4) { length = 4; if (lead === 0xf0) low = 0x90; if (lead === 0xf4) high = 0x8f; }
    else return 0;
    for (let k = 1; k < length; ++k) {
      if (i + k >= bytes.length) return -1;
      const b = bytes[i + k];
      if (k === 1 ? b < low || b > high : b < 0x80 || b > 0xbf) return 0;
    }
    return length;
  }
  // ignoreBOM: a word may begin with U+FEFF, which is the word's own, never
  // taken for a mark of the encoding.
  const strictDecoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  // The bytes as text, each byte that is not part of valid UTF-8 carried as
  // a lone low surrogate (a sequence cut by the end counts as not valid).
  function carriedText(bytes) {
    try {
      return strictDecoder.decode(bytes);  // almost always: valid UTF-8
    } catch (notUtf8) {
      let text = '', run = 0;
      for (let i = 0; i < bytes.length;) {
        const length = utf8SequenceLength(bytes, i);
        if (length > 0) { i += length; continue; }
        if (i > run) text += decoder.decode(bytes.subarray(run, i));
        text += String.fromCharCode(0xdc00 + bytes[i]);
        run = ++i;
      }
      return text + decoder.decode(bytes.subarray(run));
    }
  }
  return { ESCAPED, escapeOf, byteOf, utf8SequenceLength, carriedText };
})();
if (typeof module === 'object' && module.exports) module.exports = hashprobeEscapes;
