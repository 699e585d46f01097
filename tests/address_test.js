// What the browser page's address asks for (web/input.js, readAddress),
// under node: #input= bytes, percent-encoded or as the characters' UTF-8
// (a bad percent stands as itself; a lone half of a character past U+FFFF
// as U+FFFD), #predict before the rest, a challenge's fields before
// input=; and the words sent at once, ended so that their last is whole.
'use strict';

const path = require('path');
const { checker } = require('./node_kit.js');
const input = require(path.resolve(process.argv[2] || path.join(__dirname, '..', 'web', 'input.js')));

const check = checker();
const { expect } = check;

// Bytes as the tables write them: a string of latin1, one character a byte.
const bytes = (text) => (text === null ? null : Uint8Array.from(Buffer.from(text, 'latin1')));
const address = (predict, goal, text) => ({ predict, goal, input: bytes(text) });

// [hash, { predict, goal, input }]
const ADDRESSES = [
  ['', address(false, null, null)],
  ['#', address(false, null, null)],
  ['#input=', address(false, null, '')],
  ['#input=11%0Acat%0A', address(false, null, '11\ncat\n')],
  ['#input=%41%4a%4A%6a%6A', address(false, null, 'AJJjj')],
  ['#input=%FF%00%80', address(false, null, '\xff\x00\x80')],
  ['#input=%', address(false, null, '%')],
  ['#input=%4', address(false, null, '%4')],
  ['#input=%4g1', address(false, null, '%4g1')],
  ['#input=%zz', address(false, null, '%zz')],
  ['#input=%%41', address(false, null, '%A')],
  ['#input=%2541', address(false, null, '%41')],
  ['#input=a+b c', address(false, null, 'a+b c')],
  ['#input=caf\u00e9', address(false, null, 'caf\xc3\xa9')],
  ['#input=\u20ac%0A', address(false, null, '\xe2\x82\xac\n')],
  ['#input=\ud83d\ude00', address(false, null, '\xf0\x9f\x98\x80')],
  ['#input=\ud83d\ude00\ud83d\ude00x', address(false, null, '\xf0\x9f\x98\x80\xf0\x9f\x98\x80x')],
  ['#input=x\ud83d', address(false, null, 'x\xef\xbf\xbd')],
  ['#input=\ud83dx', address(false, null, '\xef\xbf\xbdx')],
  ['#input=\ude00a', address(false, null, '\xef\xbf\xbda')],
  ['#input=%F0%9F%98%80', address(false, null, '\xf0\x9f\x98\x80')],
  ['#input=cat&goal=abort:3', address(false, null, 'cat&goal=abort:3')],
  ['#predict', address(true, null, null)],
  ['#predict&input=11%0A', address(true, null, '11\n')],
  ['#predictable', address(false, null, null)],
  ['#predict=1&input=a', address(false, null, null)],
  ['#input=a&predict', address(false, null, 'a&predict')],
  ['#goal=abort:3&size=10', address(false, 'goal=abort:3&size=10', null)],
  ['#goal=abort:3&size=10&', address(false, 'goal=abort:3&size=10', null)],
  ['#size=10', address(false, 'size=10', null)],
  ['#goal=', address(false, 'goal=', null)],
  ['#goal=abort:3&size=10&input=cat%0A', address(false, 'goal=abort:3&size=10', 'cat\n')],
  ['#predict&goal=abort:3&words=5&input=11%0A', address(true, 'goal=abort:3&words=5', '11\n')],
  ['#predict&goal=full', address(true, 'goal=full', null)],
  ['#goal=full&predict', address(false, 'goal=full', null)],
  ['#other=1&input=a', address(false, null, null)],
  ['#goal=x&other=1&input=a', address(false, 'goal=x', null)],
];
for (const [hash, want] of ADDRESSES) expect('readAddress(' + JSON.stringify(hash) + ')', input.readAddress(hash), want);
// A long address in one pass: every byte of 0..255, percent-encoded, and back.
{
  const all = Array.from({ length: 256 }, (_, b) => '%' + b.toString(16).padStart(2, '0')).join('');
  expect('readAddress of every byte, percent-encoded', input.readAddress('#input=' + all).input,
         Uint8Array.from({ length: 256 }, (_, b) => b));
}

// [words sent, what goes to the program (null: nothing)]
const ENDED = [
  ['', null],
  ['cat', 'cat\n'],
  ['cat dog', 'cat dog\n'],
  ['cat,', 'cat,\n'],
  ['cat\n', 'cat\n'],
  ['cat ', 'cat '],
  ['cat\t', 'cat\t'],
  ['cat\r', 'cat\r'],
  ['cat\x0b', 'cat\x0b'],
  ['cat\x0c', 'cat\x0c'],
  ['cat\x00', 'cat\x00\n'],
  ['caf\xc3\xa9', 'caf\xc3\xa9\n'],
  ['\xa0', '\xa0\n'],
];
for (const [sent, want] of ENDED) expect('endedWords(' + JSON.stringify(sent) + ')', input.endedWords(bytes(sent)), bytes(want));

check.done();
