// How the pages show a word (page/rules/escapes.js), as a table of cases written
// from the rule: valid characters as themselves; a byte that is not UTF-8
// (carried as a lone low surrogate) and the controls below U+0020 and U+007F
// as \xNN; the controls U+0080 to U+009F, the characters that are invisible
// or turn the text's direction, and the spaces other than the blank as
// \uNNNN (\u{NNNNN} past U+FFFF); a backslash of the word's own doubled.
// And a word's bytes as text: the length of the UTF-8 sequence at a byte
// (none for an overlong form, a surrogate, past U+10FFFF or a byte out of
// place; -1 when the bytes end inside one), and each byte of no sequence
// carried alone.
//
//   node escapes_test.js PATH/TO/page/rules/escapes.js
'use strict';
const { ESCAPED, escapeOf, byteOf, utf8SequenceLength, carriedText } = require(require('path').resolve(process.argv[2]));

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

// [bytes, the offset, the length of the sequence there]
for (const [bytes, at, length] of [
  [[0x61], 0, 1], [[0x00], 0, 1], [[0x7f], 0, 1], [[0x61, 0xc3, 0xa9], 1, 2],
  [[0xc3, 0xa9], 0, 2], [[0xdf, 0xbf], 0, 2], [[0xc3], 0, -1], [[0xc3, 0x41], 0, 0], [[0xc3, 0xc3], 0, 0],
  [[0xc0, 0x80], 0, 0], [[0xc1, 0xbf], 0, 0],                                     // overlong
  [[0xe0, 0xa0, 0x80], 0, 3], [[0xe0, 0x9f, 0xbf], 0, 0], [[0xe0, 0x80], 0, 0],   // overlong below U+0800
  [[0xe2, 0x82, 0xac], 0, 3], [[0xe2, 0x82], 0, -1], [[0xe2], 0, -1], [[0xe2, 0x82, 0x41], 0, 0],
  [[0xed, 0x9f, 0xbf], 0, 3], [[0xed, 0xa0, 0x80], 0, 0], [[0xed, 0xbf, 0xbf], 0, 0],  // no surrogates
  [[0xef, 0xbf, 0xbf], 0, 3],
  [[0xf0, 0x90, 0x80, 0x80], 0, 4], [[0xf0, 0x8f, 0xbf, 0xbf], 0, 0], [[0xf0, 0x9f, 0x98], 0, -1],
  [[0xf4, 0x8f, 0xbf, 0xbf], 0, 4], [[0xf4, 0x90, 0x80, 0x80], 0, 0],            // nothing past U+10FFFF
  [[0xf5, 0x80, 0x80, 0x80], 0, 0], [[0x80], 0, 0], [[0xbf], 0, 0], [[0xfe], 0, 0], [[0xff], 0, 0],
]) {
  check.expect('the sequence at ' + at + ' of ' + bytes.map((b) => b.toString(16)).join(' '),
               utf8SequenceLength(Uint8Array.from(bytes), at), length);
}
// [bytes, as text]
for (const [bytes, text] of [
  [[], ''], [[0x63, 0x61, 0x74], 'cat'], [[0xef, 0xbb, 0xbf, 0x77], '\ufeffw'], [[0xff], '\udcff'],
  [[0x63, 0xff, 0xc3, 0xa9, 0xc3], 'c\udcff\u00e9\udcc3'], [[0xed, 0xa0, 0x80], '\udced\udca0\udc80'],
  [[0xf0, 0x9f, 0x98, 0x80, 0xe2, 0x82], '\u{1F600}\udce2\udc82'], [[0xc0, 0xaf, 0x41], '\udcc0\udcafA'],
]) {
  check.expect('the bytes ' + bytes.map((b) => b.toString(16)).join(' ') + ' as text', carriedText(Uint8Array.from(bytes)), text);
}
check.done();
