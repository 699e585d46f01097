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
  return { ESCAPED, escapeOf, byteOf };
})();
if (typeof module === 'object' && module.exports) module.exports = hashprobeEscapes;
