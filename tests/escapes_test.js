// How the pages show a word (view/escapes.js), as a table of cases written
// from the rule: valid characters as themselves; a byte that is not UTF-8
// (carried as a lone low surrogate) and the controls below U+0020 and U+007F
// as \xNN; the controls U+0080 to U+009F, the characters that are invisible
// or turn the text's direction, and the spaces other than the blank as
// \uNNNN (\u{NNNNN} past U+FFFF); a backslash of the word's own doubled.
//
//   node escapes_test.js PATH/TO/view/escapes.js
'use strict';
const { ESCAPED, escapeOf, byteOf } = require(require('path').resolve(process.argv[2]));

const shown = (text) => text.replace(ESCAPED, escapeOf);
const cases = [
  // [the word as text, as shown, the bytes its escapes stand for]
  ['cat', 'cat', []],
  ['caf\u00e9', 'caf\u00e9', []],
  ['\u05e9\u05dc\u05d5\u05dd', '\u05e9\u05dc\u05d5\u05dd', []],
  ['\u{1F600}', '\u{1F600}', []],
  ['a\\b', 'a\\\\b', []],
  ['\\xFF', '\\\\xFF', []],
  ['\udcff', '\\xFF', [0xff]],
  ['ab\udce9', 'ab\\xE9', [0xe9]],
  ['\u0001\u001f\u007f', '\\x01\\x1F\\x7F', [0x01, 0x1f, 0x7f]],
  ['\u0085', '\\u0085', []],
  ['\u009f', '\\u009F', []],
  ['\u202ecba', '\\u202Ecba', []],
  ['\u2066x\u2069', '\\u2066x\\u2069', []],
  ['cat\u200b', 'cat\\u200B', []],
  ['\u200d', '\\u200D', []],
  ['\u00ad', '\\u00AD', []],
  ['\ufeffw', '\\uFEFFw', []],
  ['one\u00a0two', 'one\\u00A0two', []],
  ['one\u3000two', 'one\\u3000two', []],
  ['one\u2028two', 'one\\u2028two', []],
  ['\u2009', '\\u2009', []],
  ['\u115f\u3164', '\\u115F\\u3164', []],
  ['\u{e0001}', '\\u{E0001}', []],
];

const check = require('./node_kit.js').checker();
for (const [text, want, bytes] of cases) {
  check.expect(JSON.stringify(text) + ': shown, and the bytes its escapes stand for',
               [shown(text), [...text].map(byteOf).filter((b) => b >= 0)], [want, bytes]);
}
check.done();
