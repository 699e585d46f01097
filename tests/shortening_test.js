// How the pages shorten long things (view/shortening.js), as tables of cases
// written from the rules: a run of more than 8 free slots keeps 2 at each
// end and one mark for the rest; a word longer than 48 UTF-16 units shows
// its first 20 and last 8, never half a character, and its length in bytes,
// a byte that is not UTF-8 (carried as U+DC80..U+DCFF) counting one. And
// where a run of separators ends, found eight bytes at a time, against the
// plain loop, wherever the run lies against an eight-byte boundary.
//
//   node shortening_test.js PATH/TO/view/shortening.js
'use strict';
const { freeRun, wordView, utf8Length, separatorsEnd } = require(require('path').resolve(process.argv[2]));

const { checker } = require('./node_kit.js');
const check = checker();
const same = check.expect;

// [free slots in a run, shown before the mark, under the mark, shown after it]
for (const [n, before, elided, after] of [
  [0, 0, 0, 0], [1, 1, 0, 0], [8, 8, 0, 0], [9, 2, 5, 2], [10, 2, 6, 2], [2147483647, 2, 2147483643, 2],
]) same('a run of ' + n + ' free slots', freeRun(n), { before, elided, after });

const a = (n) => 'a'.repeat(n), b = (n) => 'b'.repeat(n);
// [the word, its head, its tail, its length in bytes, or -1 when shown whole]
for (const [word, head, tail, bytes] of [
  ['', '', '', -1],
  [a(48), a(48), '', -1],
  ['\u{1F600}'.repeat(24), '\u{1F600}'.repeat(24), '', -1],  // 48 units, 24 characters
  [a(49), a(20), a(8), 49],
  [a(40) + 'MIDDLE' + b(40), a(20), b(8), 86],
  [a(19) + '\u{1F600}' + b(30), a(19), b(8), 19 + 4 + 30],  // the head would end inside a character
  [a(41) + '\u{1F600}' + b(7), a(20), '\u{1F600}' + b(7), 41 + 4 + 7],  // the tail would start inside one
  ['\u00e9'.repeat(49), '\u00e9'.repeat(20), '\u00e9'.repeat(8), 98],
  ['\u20ac'.repeat(50), '\u20ac'.repeat(20), '\u20ac'.repeat(8), 150],
  ['\udcff'.repeat(49), '\udcff'.repeat(20), '\udcff'.repeat(8), 49],  // bytes that are not UTF-8
  [a(30) + '\udc80\u00e9\u20ac\u{1F600}' + b(20), a(20), b(8), 30 + 1 + 2 + 3 + 4 + 20],
]) same('the word ' + JSON.stringify(word.length > 60 ? word.slice(0, 60) + '...' : word), wordView(word),
        { head, tail: bytes < 0 ? '' : tail, bytes });

for (const [text, bytes] of [['', 0], ['cat', 3], ['\u00e9', 2], ['\u20ac', 3], ['\u{1F600}', 4], ['\udcff', 1],
                             ['a\udc80\u00e9\u{10FFFF}', 1 + 1 + 2 + 4], ['\u07ff\u0800\uffff', 2 + 3 + 3]]) {
  same('the bytes of ' + JSON.stringify(text), utf8Length(text), bytes);
}

// [a listing's bytes, where the run from byte 0 ends]
const pairs = (n) => ', '.repeat(n);
const bytesOf = (text) => Uint8Array.from(Buffer.from(text, 'latin1'));
for (const [text, end] of [
  ['', 0], [',', 0], [', ', 2], [',,', 0], [pairs(3) + 'cat, ', 6], [pairs(40), 80], [pairs(40) + ',', 80],
  [pairs(40) + ',x', 80], [pairs(41) + 'a,' + pairs(50), 82], [pairs(100) + '\n', 200], [pairs(31) + ' ,' + pairs(60), 62],
]) same('the run in ' + JSON.stringify(text.length > 40 ? text.slice(0, 40) + '...' : text), separatorsEnd(bytesOf(text), 0, text.length), end);
// Runs that begin at every offset from a boundary, end at every offset
// before one, and are broken by a word, a lone comma or a line break.
const plainEnd = (bytes, from, to) => {
  let j = from;
  while (j + 1 < to && bytes[j] === 44 && bytes[j + 1] === 32) j += 2;
  return j;
};
let wrong = 0, tried = 0;
for (let lead = 0; lead < 16; ++lead) {
  for (const run of [0, 1, 31, 32, 33, 64, 1000]) {
    for (const tail of ['', ',', 'x', 'cat, , ', ',\n', ' ,', '\n']) {
      for (let trim = 0; trim < 3; ++trim) {
        const text = 'w'.repeat(lead) + pairs(run) + tail + pairs(20);
        const buffer = bytesOf('.' + text);  // the view begins one past its buffer's start
        const bytes = buffer.subarray(1);
        const to = bytes.length - trim;
        ++tried;
        if (separatorsEnd(bytes, lead, to) !== plainEnd(bytes, lead, to) && wrong++ < 5) {
          same('the run after ' + lead + ' bytes, ' + run + ' pairs, ' + JSON.stringify(tail) + ', ' + trim + ' cut',
               separatorsEnd(bytes, lead, to), plainEnd(bytes, lead, to));
        }
      }
    }
  }
}
same('runs ending where the plain loop ends them, of ' + tried, wrong, 0);

check.done();
