// How the pages shorten long things (page/rules/shortening.js), as tables of cases
// written from the rules: a run of more than 8 free slots keeps 2 at each
// end and one mark for the rest; a word longer than 48 UTF-16 units shows
// its first 20 and last 8, never half a character, and its length in bytes,
// a byte that is not UTF-8 (carried as U+DC80..U+DCFF) counting one. And
// where a run of separators ends, found eight bytes at a time, against the
// plain loop, wherever the run lies against an eight-byte boundary. The
// window of a large table's slots: `size` slots from the one asked for, or
// as near it as the table allows. What a long line of the browser page's
// pane leaves out: its text, a count with its digits grouped by threes,
// and the bytes of output it stands for, two a free slot.
//
//   node shortening_test.js PATH/TO/page/rules/shortening.js
'use strict';
const { freeRun, shortenedWord, utf8ByteCount, separatorsEnd, slotRange, slotWindow, freeRunText, markText, itemSize,
        FREE_EIGHT, FREE_EIGHT_SHIFTED } = require(require('path').resolve(process.argv[2]));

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
]) same('the word ' + JSON.stringify(word.length > 60 ? word.slice(0, 60) + '...' : word), shortenedWord(word),
        { head, tail: bytes < 0 ? '' : tail, bytes });

for (const [text, bytes] of [['', 0], ['cat', 3], ['\u00e9', 2], ['\u20ac', 3], ['\u{1F600}', 4], ['\udcff', 1],
                             ['a\udc80\u00e9\u{10FFFF}', 1 + 1 + 2 + 4], ['\u07ff\u0800\uffff', 2 + 3 + 3]]) {
  same('the bytes of ' + JSON.stringify(text), utf8ByteCount(text), bytes);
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
// The eight bytes each pattern stands for, read as a float64 wherever they lie.
for (const [text, pattern, name] of [[', , , , ', FREE_EIGHT, 'FREE_EIGHT'], [' , , , ,', FREE_EIGHT_SHIFTED, 'FREE_EIGHT_SHIFTED']]) {
  const buffer = new Uint8Array(24);
  buffer.set(bytesOf(text), 8);
  same(name + ' is ' + JSON.stringify(text) + ', and not the other', [new Float64Array(buffer.buffer)[1] === pattern,
       FREE_EIGHT === FREE_EIGHT_SHIFTED], [true, false]);
}

// [slots from, to: the slots shown]
for (const [from, to, want] of [[0, 0, []], [3, 3, []], [5, 2, []], [0, 3, [0, 1, 2]], [7, 9, [7, 8]]]) {
  same('the slots ' + from + ' to ' + to + ', the last left out', slotRange(from, to), want);
}
// [table size M, window size, first slot asked for, the window's first slot, its slots]
for (const [M, size, first, from, count] of [
  [100, 40, 10, 10, 40], [100, 40, 0, 0, 40], [100, 40, -7, 0, 40], [100, 40, 60, 60, 40], [100, 40, 61, 60, 40],
  [100, 40, 99, 60, 40], [40, 40, 5, 0, 40], [30, 40, 12, 0, 30], [1, 40, 0, 0, 1], [2147483647, 24, 2147483640, 2147483623, 24],
]) {
  const window = slotWindow(M, size, first);
  same('a window of ' + size + ' of ' + M + ' slots from ' + first,
       [window[0], window.length, window.every((slot, k) => slot === from + k)], [from, count, true]);
}

// [what is left out, its text]
for (const [mark, text] of [
  [{ kind: 'free', elided: 5 }, '[\u2026 5 free slots, each ", " \u2026]'],
  [{ kind: 'free', elided: 999 }, '[\u2026 999 free slots, each ", " \u2026]'],
  [{ kind: 'free', elided: 1000 }, '[\u2026 1,000 free slots, each ", " \u2026]'],
  [{ kind: 'free', elided: 2147483643 }, '[\u2026 2,147,483,643 free slots, each ", " \u2026]'],
  [{ kind: 'bytes', elided: 12288 }, '[\u2026 12,288 more bytes \u2026]'],
  [{ kind: 'bytes', elided: 123456 }, '[\u2026 123,456 more bytes \u2026]'],
]) same('the text of ' + mark.elided + ' ' + mark.kind + ' left out', markText(mark), text);
same('a run of free slots left out of a listing reads as a long line\u2019s', freeRunText(1234567), markText({ kind: 'free', elided: 1234567 }));
// [an item of the pane's output, the bytes of output it stands for]
for (const [item, size, what] of [
  [new Uint8Array(0), 0, 'no bytes'], [bytesOf('Enter a key word\n'), 17, 'a line of 17 bytes'],
  [{ bytes: bytesOf('cat, , \n'), marks: [] }, 8, 'a long line with nothing left out'],
  [{ bytes: bytesOf('cat, , , , , dog\n'), marks: [{ at: 9, elided: 1000, kind: 'free' }] }, 17 + 2000, 'a run of 1,000 free slots left out'],
  [{ bytes: bytesOf('ab'), marks: [{ at: 1, elided: 5000, kind: 'bytes' }, { at: 1, elided: 3, kind: 'free' }] }, 2 + 5000 + 6,
   'bytes and free slots left out'],
]) same('the size of ' + what, itemSize(item), size);

check.done();
