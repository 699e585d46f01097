// What the browser page's worker makes of the program's standard output
// (web/output_feed.js), under node: lines cut into the pane's items, short
// ones whole and long ones shortened, the same however the writes cut them;
// batches kept to the pane's lines, with their offsets and the lines let
// go; the transcript kept up to its cap; the session read from every byte
// and sent before the output; and real transcripts of the dialogue model,
// cut at random, whose items give the transcript back. Tables of cases,
// each against a rule stated here apart from the feed's code.
//
//   node output_feed_test.js OUTPUT-FEED.js  (PYTHON in the environment: the dialogue model's)
'use strict';

const path = require('path');
const kit = require('./node_kit.js');
const { checker, seeded } = kit;
const outputFeed = require(path.resolve(process.argv[2] || path.join(__dirname, '..', 'web', 'output_feed.js')));
const shortening = require(path.join(__dirname, '..', 'page', 'rules', 'shortening.js'));

const check = checker();
const { expect, holds } = check;
const { LINE_LIMIT, TEXT_KEPT, TRANSCRIPT_CAP, BATCH_MS } = outputFeed;
const { PANE_LINES, itemSize, freeRun } = shortening;

const bytesOf = (text) => new Uint8Array(Buffer.from(text, 'latin1'));
const latin1 = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('latin1');
const sum = (values) => values.reduce((a, b) => a + b, 0);
const lineBreaks = (bytes) => { let n = 0; for (const b of bytes) if (b === 10) ++n; return n; };

// A feed whose messages are kept, with a clock that stands still unless moved.
function feedOf(options = {}) {
  const messages = [];
  const clock = { t: 0 };
  const feed = outputFeed.create(Object.assign({ post: (m) => messages.push(m), now: () => clock.t }, options));
  return { feed, messages, clock, outputs: () => messages.filter((m) => m.type === 'output') };
}
// The items of writes, as one batch sent at the end.
function itemsOfWrites(writes) {
  const { feed, outputs } = feedOf();
  for (const w of writes) feed.write(typeof w === 'string' ? bytesOf(w) : w);
  feed.sendBatch();
  return outputs().flatMap((m) => m.items);
}

// An item as text: bytes as latin1, each mark as [free N] or [bytes N].
function shown(item) {
  if (item instanceof Uint8Array) return latin1(item);
  let text = '', at = 0;
  for (const mark of item.marks) {
    text += latin1(item.bytes.subarray(at, mark.at)) + '[' + mark.kind + ' ' + mark.elided + ']';
    at = mark.at;
  }
  return text + latin1(item.bytes.subarray(at));
}
// Items as the output's bytes from offset on: a run of free slots as its
// separators, the bytes a mark leaves out taken from the output itself, so
// what is compared is everything else and where each mark stands.
function expanded(items, output, offset) {
  const parts = [];
  let at = offset;
  for (const item of items) {
    if (item instanceof Uint8Array) { parts.push(Buffer.from(item)); at += item.length; continue; }
    let from = 0;
    for (const mark of item.marks) {
      const shownBytes = Buffer.from(item.bytes.subarray(from, mark.at));
      parts.push(shownBytes);
      at += shownBytes.length;
      const left = mark.kind === 'free' ? Buffer.from(', '.repeat(mark.elided), 'latin1')
        : Buffer.from(output.subarray(at, at + mark.elided));
      parts.push(left);
      at += left.length;
      from = mark.at;
    }
    const rest = Buffer.from(item.bytes.subarray(from));
    parts.push(rest);
    at += rest.length;
  }
  return Buffer.concat(parts);
}

// The rule for one whole line (its bytes without the line break), stated
// apart from the feed's way of streaming it: up to LINE_LIMIT bytes it is
// itself; past that, the line is split at each ", " (leftmost first); the
// first ", " after other bytes shows, and every further one is a free slot
// of a run, which shows as freeRun says; a stretch of other bytes longer
// than 2 * TEXT_KEPT shows its first and last TEXT_KEPT bytes.
function ruleItem(line) {
  if (line.length <= LINE_LIMIT) return Uint8Array.from([...line, 10]);
  const text = latin1(line);
  let out = '', run = 0;
  const marks = [];
  const mark = (elided, kind) => marks.push({ at: out.length, elided, kind });
  const endRun = () => {
    if (!run) return;
    const s = freeRun(run);
    out += ', '.repeat(s.before);
    if (s.elided) { mark(s.elided, 'free'); out += ', '.repeat(s.after); }
    run = 0;
  };
  const stretch = (t) => {
    if (!t) return false;
    endRun();
    if (t.length <= 2 * TEXT_KEPT) out += t;
    else { out += t.slice(0, TEXT_KEPT); mark(t.length - 2 * TEXT_KEPT, 'bytes'); out += t.slice(-TEXT_KEPT); }
    return true;
  };
  const [first, ...rest] = text.split(', ');
  let afterText = stretch(first);
  for (const t of rest) {
    if (afterText) out += ', '; else ++run;
    afterText = stretch(t);
  }
  endRun();
  return { bytes: bytesOf(out + '\n'), marks };
}
// The items of a whole output by the rule: its lines, and what follows the
// last line break (a prompt), which goes as it is at the exit.
const ruleItems = (output) => {
  const lines = latin1(output).split('\n');
  const rest = lines.pop();
  return lines.map((line) => ruleItem(bytesOf(line))).concat(rest ? [bytesOf(rest)] : []);
};

// ---- Short lines, long lines, and where they part --------------------------------

// [what, line (without its line break), how it shows]. Each long line
// starts with PAD: a run of free slots of more than LINE_LIMIT bytes.
const PAD_SLOTS = 10000, PAD = ', '.repeat(PAD_SLOTS), PAD_SHOWN = ', , [free ' + (PAD_SLOTS - 4) + '], , ';
const runShown = (n) => (n > 8 ? ', , [free ' + (n - 4) + '], , ' : ', '.repeat(n));
const LINES = [
  ['a short line', 'Table load factor = 0.5', 'Table load factor = 0.5\n'],
  ['an empty line', '', '\n'],
  ['LINE_LIMIT bytes: whole', 'y'.repeat(LINE_LIMIT), 'y'.repeat(LINE_LIMIT) + '\n'],
  ['a short listing, free runs and all: whole', ', '.repeat(300) + 'cat, ' + ', '.repeat(3000) + 'dog, ',
   ', '.repeat(300) + 'cat, ' + ', '.repeat(3000) + 'dog, \n'],
  ['LINE_LIMIT + 1 bytes of free slots and a comma', ', '.repeat(LINE_LIMIT / 2) + ',',
   runShown(LINE_LIMIT / 2) + ',\n'],
  ['a run of free slots only', PAD, PAD_SHOWN + '\n'],
  ['words and a run between them', PAD + 'cat, ' + ', '.repeat(12) + 'dog, ', PAD_SHOWN + 'cat, ' + runShown(12) + 'dog, \n'],
  ['a word that ends the line without its separator', PAD + 'cat', PAD_SHOWN + 'cat\n'],
  ['a comma that ends the line', PAD + 'cat,', PAD_SHOWN + 'cat,\n'],
  ['commas not before a blank are the word\u2019s', PAD + 'a,b,,c, ,, , ', PAD_SHOWN + 'a,b,,c, ,, , \n'],
  ['a word of one comma in a listing', PAD + ',, , , ', PAD_SHOWN + ',, , , \n'],
  ['a blank that begins a word', PAD + ' x, ', PAD_SHOWN + ' x, \n'],
  ['a prompt\u2019s line past the limit', 'Enter a key word to insert: ' + 'z'.repeat(LINE_LIMIT),
   'Enter a key word to insert: ' + 'z'.repeat(TEXT_KEPT - 28) + '[bytes ' + (LINE_LIMIT + 28 - 2 * TEXT_KEPT) + ']' +
   'z'.repeat(TEXT_KEPT) + '\n'],
];
// Runs of free slots after a word, of every length around FREE_RUN's and far past it.
for (const n of [1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 100, 123457]) {
  LINES.push(['a run of ' + n + ' free slots after a word', PAD + 'cat, ' + ', '.repeat(n) + 'dog, ',
              PAD_SHOWN + 'cat, ' + runShown(n) + 'dog, \n']);
  LINES.push(['a run of ' + n + ' free slots at the line\u2019s end', PAD + 'cat, ' + ', '.repeat(n),
              PAD_SHOWN + 'cat, ' + runShown(n) + '\n']);
}
// Stretches of other bytes around 2 * TEXT_KEPT: whole up to it, then the
// first and last TEXT_KEPT with the count of the rest.
const stretch = (n) => Array.from({ length: n }, (_, k) => String.fromCharCode(97 + (k * 7) % 26)).join('');
for (const n of [1, TEXT_KEPT, 2 * TEXT_KEPT - 1, 2 * TEXT_KEPT, 2 * TEXT_KEPT + 1, 2 * TEXT_KEPT + 2, 10 * TEXT_KEPT + 3]) {
  const word = stretch(n);
  const wordShown = n <= 2 * TEXT_KEPT ? word
    : word.slice(0, TEXT_KEPT) + '[bytes ' + (n - 2 * TEXT_KEPT) + ']' + word.slice(-TEXT_KEPT);
  LINES.push(['a word of ' + n + ' bytes between runs', PAD + word + ', ' + ', '.repeat(9),
              PAD_SHOWN + wordShown + ', ' + runShown(9) + '\n']);
  LINES.push(['a stretch of ' + n + ' bytes with commas in it', PAD + 'x,'.repeat(n) + ', ',
              PAD_SHOWN + (2 * n <= 2 * TEXT_KEPT ? 'x,'.repeat(n)
                : 'x,'.repeat(TEXT_KEPT / 2) + '[bytes ' + (2 * n - 2 * TEXT_KEPT) + ']' + 'x,'.repeat(TEXT_KEPT / 2)) + ', \n']);
}
// A line's stretch and its runs alternate, many times over.
{
  let line = '';
  for (let k = 0; k < 40; ++k) line += stretch(k * 150) + ', ' + ', '.repeat((k * 5) % 13);
  LINES.push(['words of 0 to 5850 bytes and runs of 0 to 12 slots', line, shown(ruleItem(bytesOf(line)))]);
}

for (const [what, line, want] of LINES) {
  const whole = bytesOf(line + '\n');
  const items = itemsOfWrites([whole]);
  expect(what + ': one item', items.length, 1);
  const item = items[0];
  expect(what + ': as shown', shown(item), want);
  expect(what + ': short lines come as bytes, long ones as marked bytes', item instanceof Uint8Array,
         line.length <= LINE_LIMIT);
  expect(what + ': the item stands for the line\u2019s bytes', itemSize(item), whole.length);
  expect(what + ': by the rule', shown(item), shown(ruleItem(bytesOf(line))));
  // The same line in two writes, cut after each of its first and last
  // bytes and at seeded random places.
  const random = seeded(whole.length);
  const cuts = [0, 1, 2, 3, whole.length - 3, whole.length - 2, whole.length - 1, whole.length];
  for (let k = 0; k < 40; ++k) cuts.push(Math.floor(random() * whole.length));
  let differ = 0;
  for (const cut of cuts) {
    if (cut < 0) continue;
    const cutItems = itemsOfWrites([whole.subarray(0, cut), whole.subarray(cut)]);
    if (cutItems.length !== 1 || shown(cutItems[0]) !== want) ++differ;
  }
  expect(what + ': the same in two writes, cut anywhere', differ, 0);
}

// A listing past LINE_LIMIT with every kind of part, cut into two writes at
// every byte and into three at seeded random places: always the one item
// that the whole line gives, the held comma and a ", " cut in two included.
{
  let listing = '';
  for (let k = 0; listing.length <= LINE_LIMIT + 200; ++k) {
    listing += ['w' + k + ', ', ', '.repeat(k % 12 + (k % 3 ? 45 : 0)), k % 7 === 0 ? 'a,b,' : '', k % 11 === 0 ? ',, ' : '',
                k === 30 ? stretch(2 * TEXT_KEPT + 9) + ', ' : ''].join('');
  }
  const whole = bytesOf(listing + '\n');
  const want = shown(itemsOfWrites([whole])[0]);
  expect('the listing, whole: by the rule', want, shown(ruleItem(bytesOf(listing))));
  holds('the listing is past LINE_LIMIT, with marks of both kinds',
        listing.length > LINE_LIMIT && want.includes('[free ') && want.includes('[bytes '));
  const wrong = [];
  for (let cut = 0; cut <= whole.length; ++cut) {
    const items = itemsOfWrites([whole.subarray(0, cut), whole.subarray(cut)]);
    if (items.length !== 1 || shown(items[0]) !== want) wrong.push(cut);
  }
  expect('the listing in two writes, cut at every byte', wrong, []);
  const random = seeded(7);
  const wrongThree = [];
  for (let k = 0; k < 500; ++k) {
    const a = Math.floor(random() * whole.length), b = a + Math.floor(random() * 6);
    const items = itemsOfWrites([whole.subarray(0, a), whole.subarray(a, b), whole.subarray(b)]);
    if (items.length !== 1 || shown(items[0]) !== want) wrongThree.push([a, b]);
  }
  expect('the listing in three writes, cut at random', wrongThree, []);
  // In writes of one byte each.
  const bytewise = itemsOfWrites(Array.from(whole, (b) => Uint8Array.of(b)));
  expect('the listing a byte a write', bytewise.map(shown), [want]);
}

// A short line cut at every byte: one item of the line's bytes.
{
  const line = bytesOf('Your key word hashed to 4\n');
  const wrong = [];
  for (let cut = 0; cut <= line.length; ++cut) {
    const items = itemsOfWrites([line.subarray(0, cut), line.subarray(cut)]);
    if (items.length !== 1 || !(items[0] instanceof Uint8Array) || latin1(items[0]) !== latin1(line)) wrong.push(cut);
  }
  expect('a short line in two writes, cut at every byte', wrong, []);
}

// The bytes are the feed's own once written: the program's memory, which
// they are a view of, is used again.
{
  const { feed, messages, outputs } = feedOf();
  const memory = bytesOf('cat\n' + PAD + 'dog, \nprompt: ');
  feed.write(memory.subarray(0, 4));
  feed.write(memory.subarray(4));
  feed.paused(true);
  feed.save();
  memory.fill(0x3f);
  expect('bytes written are copied: the items',
         outputs()[0].items.map(shown), ['cat\n', PAD_SHOWN + 'dog, \n', 'prompt: ']);
  expect('bytes written are copied: the transcript',
         latin1(messages.find((m) => m.type === 'transcript').chunks[0]), 'cat\n' + PAD + 'dog, \nprompt: ');
}

// ---- Waits, batches and the clock ---------------------------------------------------

// [what, steps, the items of each output message as shown]. Steps: a write
// (a string), 'batch' (sendBatch), 'slice' (paused at a slice's end),
// 'wait' (paused for input) and 'end'.
const BATCHES = [
  ['a prompt goes at the wait, the rest of its line later', ['Enter: ', 'wait', 'Your word\n', 'end'],
   [['Enter: '], ['Your word\n']]],
  ['a slice sends the line so far too', ['Enter: ', 'slice', 'Your word\n', 'end'], [['Enter: '], ['Your word\n']]],
  ['a batch keeps a short line until its end', ['ab', 'batch', 'c\n', 'end'], [['abc\n']]],
  // A run or a stretch still open at a batch waits for its end.
  ['a long line goes in parts, as much of it as is settled at each batch',
   [PAD, 'batch', 'cat, ', 'batch', 'dog, ', 'batch', stretch(5 * TEXT_KEPT), 'batch', '\n', 'end'],
   [[PAD_SHOWN + 'cat, '], ['dog, '],
    [stretch(TEXT_KEPT) + '[bytes ' + 3 * TEXT_KEPT + ']' + stretch(5 * TEXT_KEPT).slice(-TEXT_KEPT) + '\n']]],
  ['a long line at the exit, unfinished', [PAD + 'cat,', 'end'], [[PAD_SHOWN + 'cat,\n']]],
  ['a short line at the exit, unfinished', ['Enter: ', 'end'], [['Enter: ']]],
  ['a wait within a long line sends nothing more of it', [PAD + 'cat', 'wait', ', dog\n', 'end'],
   [[PAD_SHOWN], ['cat, dog\n']]],
  ['nothing new: no output message', ['a\n', 'batch', 'batch', 'wait', 'end'], [['a\n']]],
];
for (const [what, steps, want] of BATCHES) {
  const { feed, outputs } = feedOf();
  for (const step of steps) {
    if (step === 'batch') feed.sendBatch();
    else if (step === 'slice') feed.paused(false);
    else if (step === 'wait') feed.paused(true);
    else if (step === 'end') feed.end();
    else feed.write(bytesOf(step));
  }
  expect(what, outputs().map((m) => m.items.map(shown)), want);
}

// Batches by the clock: the clock is looked at every 64th write, and a
// batch goes when BATCH_MS have passed since the last. [what, the clock
// at each of 200 writes, the writes after which a batch went].
const CLOCKS = [
  ['a clock that stands still', () => 0, []],
  ['BATCH_MS at once', () => BATCH_MS, [64]],
  ['BATCH_MS less a little', () => BATCH_MS - 0.001, []],
  ['a clock that moves by BATCH_MS / 64 a write', (k) => (k * BATCH_MS) / 64, [64, 128, 192]],
  ['a clock that moves by BATCH_MS / 100 a write', (k) => (k * BATCH_MS) / 100, [128]],
];
for (const [what, time, want] of CLOCKS) {
  const { feed, clock, outputs } = feedOf();
  const sentAfter = [];
  for (let k = 1; k <= 200; ++k) {
    clock.t = time(k);
    const before = outputs().length;
    feed.write(bytesOf('line ' + k + '\n'));
    if (outputs().length > before) sentAfter.push(k);
  }
  expect('the clock: ' + what, sentAfter, want);
}
{
  const { feed, clock, messages } = feedOf({ quiet: true, session: { push() {}, take: () => ({}), end() {} } });
  clock.t = 10 * BATCH_MS;
  for (let k = 0; k < 200; ++k) feed.write(bytesOf('line\n'));
  expect('the clock: a quiet run sends nothing while it runs', messages, []);
}

// ---- The batch kept to the pane's lines -----------------------------------------

// [what, lines written before each batch]: each batch holds the last
// PANE_LINES lines at most, its dropped counts those let go since the last
// batch, and its offset is where its first item stands in the output.
const line = (k) => 'line ' + k + ' ' + 'x'.repeat(k % 17) + '\n';
const TRIMS = [
  ['one line', [1]],
  ['PANE_LINES - 1', [PANE_LINES - 1]],
  ['PANE_LINES', [PANE_LINES]],
  ['PANE_LINES + 1', [PANE_LINES + 1]],
  ['twice PANE_LINES', [2 * PANE_LINES]],
  ['twice PANE_LINES, and 1', [2 * PANE_LINES + 1]],
  ['twice PANE_LINES, and 2', [2 * PANE_LINES + 2]],
  ['seven times PANE_LINES, and 3', [7 * PANE_LINES + 3]],
  ['batch after batch', [5, PANE_LINES + 7, 0, 1, 3 * PANE_LINES, PANE_LINES]],
];
for (const [what, counts] of TRIMS) {
  for (const together of [false, true]) {
    const how = what + (together ? ', a batch\u2019s lines in one write' : ', a line a write');
    const { feed, outputs } = feedOf();
    let written = 0, at = 0, lines = [];
    const wrong = [];
    for (const count of counts) {
      const batch = Array.from({ length: count }, (_, k) => line(at + k));
      at += count;
      if (together) feed.write(bytesOf(batch.join(''))); else for (const l of batch) feed.write(bytesOf(l));
      const before = outputs().length;
      feed.sendBatch();
      lines = lines.concat(batch);
      const kept = lines.slice(-PANE_LINES), dropped = lines.length - kept.length;
      const offset = written + sum(lines.slice(0, dropped).map((l) => l.length));
      written += sum(lines.map((l) => l.length));
      lines = [];
      const m = outputs()[before];
      if (!count) { if (m) wrong.push('a message for no lines'); continue; }
      const got = m ? { items: m.items.map(shown), dropped: m.dropped, offset: m.offset } : null;
      if (!got || got.dropped !== dropped || got.offset !== offset || got.items.join('') !== kept.join('') ||
          got.items.length !== kept.length) {
        wrong.push({ count, got: got && { dropped: got.dropped, offset: got.offset, items: got.items.length },
                     want: { dropped, offset, items: kept.length } });
      }
    }
    expect(how, wrong, []);
  }
}
// Long lines among those let go stand for all their bytes in the offset.
{
  const { feed, outputs } = feedOf();
  const long = PAD + 'cat, ' + ', '.repeat(50) + stretch(3 * TEXT_KEPT) + '\n';
  const lines = [];
  for (let k = 0; k < 2 * PANE_LINES + 5; ++k) lines.push(k % 3 === 0 ? long : line(k));
  for (const l of lines) feed.write(bytesOf(l));
  feed.sendBatch();
  const [m] = outputs();
  expect('long lines let go: dropped', m.dropped, PANE_LINES + 5);
  expect('long lines let go: the offset', m.offset, sum(lines.slice(0, PANE_LINES + 5).map((l) => l.length)));
  expect('long lines let go: the items', m.items.length, PANE_LINES);
  expect('long lines let go: the items\u2019 sizes', sum(m.items.map(itemSize)),
         sum(lines.slice(PANE_LINES + 5).map((l) => l.length)));
}

// ---- The transcript kept ----------------------------------------------------------

// [what, the sizes of the writes, how many of them are kept]. A write that
// does not fit under TRANSCRIPT_CAP is not kept, nor any after it.
const CAPS = [
  ['small writes', [5, 0, 7], 3],
  ['TRANSCRIPT_CAP in one write', [TRANSCRIPT_CAP], 1],
  ['TRANSCRIPT_CAP + 1 in one write', [TRANSCRIPT_CAP + 1], 0],
  ['to the cap exactly', [TRANSCRIPT_CAP - 1, 1], 2],
  ['one byte past the cap, then one that would fit', [TRANSCRIPT_CAP - 1, 2, 1], 1],
  ['a write past the cap, then nothing', [1, TRANSCRIPT_CAP, 0], 1],
  ['in growing writes past the cap', [1 << 16, 1 << 17, 1 << 20, 1 << 25, 1 << 25, 3], 4],
];
{
  // The output: short lines, a line break every 1000 bytes.
  const source = new Uint8Array(TRANSCRIPT_CAP + 8);
  for (let k = 0; k < source.length; ++k) source[k] = k % 1000 === 999 ? 10 : 97 + (k % 26);
  for (const [what, sizes, keptWrites] of CAPS) {
    const { feed, messages } = feedOf({ quiet: true });
    let at = 0;
    const written = sum(sizes), keptBytes = sum(sizes.slice(0, keptWrites));
    for (const size of sizes) { feed.write(source.subarray(at % 8, at % 8 + size)); at += size; }
    feed.save();
    const saved = messages.find((m) => m.type === 'transcript');
    const want = Buffer.concat(sizes.slice(0, keptWrites).map((size, k) => {
      const from = sum(sizes.slice(0, k)) % 8;
      return Buffer.from(source.buffer, from, size);
    }));
    expect(what + ': what the save says', { written: saved.written, complete: saved.complete, cap: saved.cap,
                                             kept: saved.chunks[0].length },
           { written, complete: keptWrites === sizes.length, cap: TRANSCRIPT_CAP, kept: keptBytes });
    holds(what + ': the bytes kept', Buffer.from(saved.chunks[0]).equals(want));
  }
}
// The output message tells what is kept: bytes, line breaks, whether it is all.
{
  const { feed, outputs } = feedOf();
  const listing = bytesOf(', '.repeat(TRANSCRIPT_CAP / 2 - 4) + '\n');
  const tells = [];
  for (const bytes of [bytesOf('a\nb\n'), listing, bytesOf('c\n'), bytesOf('d\n')]) {
    feed.write(bytes);
    feed.sendBatch();
    const m = outputs()[outputs().length - 1];
    tells.push([m.kept, m.keptLines, m.complete, m.cap]);
  }
  expect('the output messages tell what is kept', tells,
         [[4, 2, true, TRANSCRIPT_CAP], [TRANSCRIPT_CAP - 3, 3, true, TRANSCRIPT_CAP],
          [TRANSCRIPT_CAP - 1, 4, true, TRANSCRIPT_CAP], [TRANSCRIPT_CAP - 1, 4, false, TRANSCRIPT_CAP]]);
}

// ---- The session ----------------------------------------------------------------------

// A session reader that records what it is given; take says how much it has read.
function recordingSession({ failAt = -1 } = {}) {
  const pushed = [];
  let ended = false, read = 0;
  return {
    pushed, get ended() { return ended; },
    push(bytes) {
      if (read + bytes.length > failAt && failAt >= 0) throw new Error('no such line');
      pushed.push(latin1(bytes));
      read += bytes.length;
    },
    take: () => ({ read, ended }),
    end() { ended = true; },
  };
}
// [what, options, steps, the messages as [type, what they say]].
const SESSIONS = [
  ['the session before each batch\u2019s output', {}, ['a\n', 'batch', 'b', 'wait', 'c\n', 'end'],
   [['session', 2], ['output', 'a\n'], ['session', 3], ['output', 'b'], ['session', 3], ['waiting'], ['session', 5],
    ['output', 'c\n'], ['session', 5, 'ended'], ['exit']]],
  ['at a wait the session goes though nothing is new; at a slice only when it is', {},
   ['a\n', 'wait', 'wait', 'slice', 'b\n', 'slice', 'end'],
   [['session', 2], ['output', 'a\n'], ['session', 2], ['waiting'], ['session', 2], ['waiting'], ['session', 4],
    ['output', 'b\n'], ['session', 4, 'ended'], ['exit']]],
  ['a quiet run: the session, and no output', { quiet: true }, ['a\n', 'batch', 'b', 'wait', 'end'],
   [['session', 2], ['session', 3], ['session', 3], ['waiting'], ['session', 3, 'ended'], ['exit']]],
  ['a reader\u2019s fault stops the session, not the output', { failAt: 3 }, ['a\n', 'batch', 'bc\n', 'batch', 'd\n', 'end'],
   [['session', 2], ['output', 'a\n'], ['session', 2, 'error'], ['output', 'bc\n'], ['session', 2, 'error'],
    ['output', 'd\n'], ['session', 2, 'ended', 'error'], ['exit']]],
];
for (const [what, options, steps, want] of SESSIONS) {
  const session = recordingSession(options);
  const messages = [];
  const feed = outputFeed.create({ post: (m) => messages.push(m), now: () => 0, session, quiet: Boolean(options.quiet) });
  for (const step of steps) {
    if (step === 'batch') feed.sendBatch();
    else if (step === 'slice') feed.paused(false);
    else if (step === 'wait') { feed.paused(true); messages.push({ type: 'waiting' }); }
    else if (step === 'end') { feed.end(); messages.push({ type: 'exit' }); }
    else feed.write(bytesOf(step));
  }
  const said = messages.map((m) => m.type === 'session'
    ? ['session', m.read, ...(m.ended ? ['ended'] : []), ...(m.error ? ['error'] : [])]
    : m.type === 'output' ? ['output', m.items.map(shown).join('')] : [m.type]);
  expect(what, said, want);
  if (options.failAt === undefined) {
    expect(what + ': every byte read, in order', session.pushed.join(''),
           steps.filter((s) => !['batch', 'slice', 'wait', 'end'].includes(s)).join(''));
  } else {
    const error = messages.find((m) => m.error);
    expect(what + ': the error says why', error && error.error, 'the session could not be read: no such line');
  }
}

// ---- Real transcripts, cut at random ----------------------------------------------

// Transcripts that the dialogue model writes for these inputs.
const modelTranscripts = (inputs) => kit.modelTranscripts(inputs).map((bytes) => new Uint8Array(bytes));
const longWord = stretch(LINE_LIMIT + 3000);
const SESSION_INPUTS = [
  ['a large table: listings past LINE_LIMIT, a word past it',
   '30011\ncat dog , ,, a, b,c ' + longWord + ' \xff\xfe ' + stretch(3 * TEXT_KEPT) + ' zebra\n'],
  ['a small table, more lines than the pane keeps',
   '97\n' + Array.from({ length: 1500 }, (_, k) => 'k' + (k % 90)).join(' ') + '\n'],
  ['refused sizes, then an abort', 'x\n0\n5\na\nf\n'],
];
const transcripts = modelTranscripts(SESSION_INPUTS.map(([, input]) => input));
SESSION_INPUTS.forEach(([what, input], index) => {
  const output = transcripts[index];
  const random = seeded(1000 + index);
  // Writes of 1 to 3 bytes now and then, else up to 40,000.
  const cutsOf = () => {
    const cuts = [];
    for (let at = 0; at < output.length;) {
      const n = random() < 0.3 ? 1 + Math.floor(random() * 3) : 1 + Math.floor(random() * 40000);
      cuts.push([at, Math.min(output.length, at + n)]);
      at += n;
    }
    return cuts;
  };
  // Cut at random, and nothing else: the items are the rule's, line by line
  // (as far as the pane keeps them).
  {
    const { feed, outputs } = feedOf();
    for (const [from, to] of cutsOf()) feed.write(output.subarray(from, to));
    feed.end();
    const items = outputs().flatMap((m) => m.items);
    const dropped = sum(outputs().map((m) => m.dropped));
    expect(what + ', cut at random: the rule\u2019s items', items.map(shown),
           ruleItems(output).slice(dropped).map(shown));
  }
  // Cut at random, with batches, slices and waits among the writes: each
  // batch's items give back the output from its offset, and the lines let
  // go before it are those between it and the batch before.
  {
    const { feed, outputs, messages } = feedOf();
    for (const [from, to] of cutsOf()) {
      feed.write(output.subarray(from, to));
      const r = random();
      if (r < 0.05) feed.sendBatch(); else if (r < 0.08) feed.paused(false); else if (r < 0.1) feed.paused(true);
    }
    feed.end();
    feed.save();
    const wrong = [];
    let end = 0, lines = 0;
    outputs().forEach((m, k) => {
      const size = sum(m.items.map(itemSize));
      const there = Buffer.from(output.subarray(m.offset, m.offset + size));
      if (!expanded(m.items, output, m.offset).equals(there)) wrong.push(k + ': the items are not the output there');
      if (m.offset < end || lineBreaks(output.subarray(end, m.offset)) !== m.dropped) {
        wrong.push(k + ': offset ' + m.offset + ' after ' + end + ', dropped ' + m.dropped);
      }
      if (lineBreaks(there) > PANE_LINES) wrong.push(k + ': more lines than the pane keeps');
      end = m.offset + size;
      lines += m.dropped + lineBreaks(there);
    });
    expect(what + ', with batches and waits: every batch', wrong, []);
    expect(what + ', with batches and waits: the items end where the output does', end, output.length);
    expect(what + ', with batches and waits: every line sent or let go', lines, lineBreaks(output));
    const saved = messages.find((m) => m.type === 'transcript');
    holds(what + ': the transcript kept is the output', Buffer.from(saved.chunks[0]).equals(Buffer.from(output)) &&
          saved.complete && saved.written === output.length);
    if (sum(outputs().map((m) => m.dropped)) === 0) {
      expect(what + ', with batches and waits: the items joined, marks expanded, are the lines',
             latin1(expanded(outputs().flatMap((m) => m.items), output, 0)), latin1(output));
    }
  }
});
holds('the large table\u2019s transcript has lines past LINE_LIMIT',
      latin1(transcripts[0]).split('\n').some((l) => l.length > LINE_LIMIT));
holds('the small table\u2019s transcript has more lines than the pane keeps', lineBreaks(transcripts[1]) > 2 * PANE_LINES);

check.done();
