// What of the program's output reaches the browser page's pane, and what
// is told of it (web/pane_feed.js), under node: items offered before, at,
// after and across where predict mode stops the pane, long lines whose
// size counts what their marks leave out, held items released in order as
// answers come, the session, waits and lines let go told no further than
// the pane shows, session deltas merged without sharing an array; and
// random runs against a model of the output as one stream of bytes.
'use strict';

const path = require('path');
const { checker, seeded } = require('./node_kit.js');
const paneFeed = require(path.resolve(process.argv[2] || path.join(__dirname, '..', 'web', 'pane_feed.js')));

const check = checker();
const { expect } = check;

const bytes = (text) => Uint8Array.from(Buffer.from(text, 'latin1'));
// A long line's part: its bytes sent, and [at, kind, elided] for each mark.
const long = (text, marks) => ({ bytes: bytes(text), marks: marks.map(([at, kind, elided]) => ({ at, kind, elided })) });
// An item as the tables write it: a string is bytes, an array a long line's part.
const itemOf = (item) => (typeof item === 'string' ? bytes(item) : long(...item));
// What the pane was shown of an item: its bytes, a long line's as L(bytes|marks).
function shownText(item) {
  if (item instanceof Uint8Array) return Buffer.from(item).toString('latin1');
  return 'L(' + Buffer.from(item.bytes).toString('latin1') + '|' + item.marks.map((m) => m.kind + m.elided).join(',') + ')';
}
// A batch of output as the worker sends it.
const batch = (items, more = {}) => ({ type: 'output', items: items.map(itemOf), dropped: 0, kept: 0, keptLines: 0,
                                       complete: true, cap: 64 * 1024 * 1024, ...more });

// A feed with what it shows, how often it cleared the pane and released
// held items; clear gives paneLines, the output lines the pane had.
function harness({ predict = false, paneLines = 0 } = {}) {
  const log = { shown: [], clears: 0, released: 0 };
  log.feed = paneFeed.create({
    predict,
    show: (item) => log.shown.push(shownText(item)),
    clear: () => { ++log.clears; return paneLines; },
    released: () => { ++log.released; },
  });
  return log;
}

// ---- Where the pane stops ------------------------------------------------------

// [what, asked, step starts, the open step's start, holdFrom]
const LIMITS = [
  ['predict mode off: nowhere', { on: false, first: 1 }, [3, 8], 12, Infinity],
  ['the first step asked: its start', { on: true, first: 1 }, [3, 8], -1, 3],
  ['a later step asked: its start', { on: true, first: 2 }, [3, 8], -1, 8],
  ['every step so far answered: the step being written', { on: true, first: 3 }, [3, 8], 12, 12],
  ['every step so far answered, none being written: nowhere', { on: true, first: 3 }, [3, 8], -1, Infinity],
  ['no step yet, one being written: its start', { on: true, first: 1 }, [], 0, 0],
];
for (const [what, asked, stepStarts, openStepStart, want] of LIMITS) {
  const { feed } = harness();
  feed.session({ stepStarts, openStepStart, bytes: 0 });
  feed.ask(asked);
  expect('holdFrom: ' + what, feed.holdFrom(), want);
}

// ---- One batch against the limit ------------------------------------------------

// Predict mode from the first step, which starts at `limit` (null: predict
// mode off). [what, limit, items, shown, holding, told bytes]
const OFFERS = [
  ['bytes that end before the limit show', 8, ['abc', 'de'], ['abc', 'de'], false, 5],
  ['bytes that end at the limit show whole', 8, ['abcdefgh'], ['abcdefgh'], false, 8],
  ['bytes that begin at the limit are held', 8, ['abcdefgh', 'ij'], ['abcdefgh'], true, 8],
  ['bytes across the limit: the head shows, the tail is held', 8, ['abc', 'defghijk'], ['abc', 'defgh'], true, 8],
  ['one item across the limit, cut at it', 2, ['abcd'], ['ab'], true, 2],
  ['nothing shows from a limit at the start', 0, ['abc'], [], true, 0],
  ['a long line within the limit shows', 8, [['ab', [[1, 'bytes', 5]]]], ['L(ab|bytes5)'], false, 7],
  ['a long line whose marks carry it past the limit waits whole, though its bytes would fit',
   8, [['abcd', [[2, 'free', 3]]]], [], true, 0],
  ['a free slot a mark leaves out counts its ", ": two bytes', 8, [['ab', [[1, 'free', 3]]]], ['L(ab|free3)'], false, 8],
  ['a long line across the limit is not cut, and what follows waits behind it',
   8, ['abc', ['de', [[1, 'bytes', 10]]], 'xyz'], ['abc'], true, 3],
  ['marks of both kinds add up', 21, [['abc', [[1, 'free', 4], [2, 'bytes', 9]]], 'x'], ['L(abc|free4,bytes9)', 'x'], false, 21],
  ['predict mode off: everything shows', null, ['abc', ['de', [[1, 'bytes', 10]]], 'xyz'],
   ['abc', 'L(de|bytes10)', 'xyz'], false, 18],
];
for (const [what, limit, items, shown, holding, told] of OFFERS) {
  const log = harness({ predict: limit !== null });
  if (limit !== null) log.feed.session({ stepStarts: [limit], bytes: 0 });
  log.feed.output(batch(items));
  expect(what + ': shown', log.shown, shown);
  expect(what + ': holding', log.feed.holding, holding);
  expect(what + ': told bytes', log.feed.toldBytes(), told);
}

// ---- Runs: held items released as answers come ----------------------------------

// Each event is [method, argument]; after it, [shown so far, holding, told
// bytes, released so far].
const RUNS = [
  ['held lines go in order, each as its step is answered', true, [
    [['session', { stepStarts: [4, 9], bytes: 0 }], [[], false, 0, 0]],
    [['output', batch(['aaa\n', 'bbbb\n', 'cc\n'])], [['aaa\n'], true, 4, 0]],
    [['ask', { on: true, first: 2 }], [['aaa\n', 'bbbb\n'], true, 9, 1]],
    [['ask', { on: true, first: 3 }], [['aaa\n', 'bbbb\n', 'cc\n'], false, 12, 2]],
    [['ask', { on: true, first: 3 }], [['aaa\n', 'bbbb\n', 'cc\n'], false, 12, 2]],
  ]],
  ['a step being written holds its lines; its start coming with the session moves the limit on', true, [
    [['session', { openStepStart: 3, bytes: 0 }], [[], false, 0, 0]],
    [['output', batch(['ab\n', 'cd\n', 'ef'])], [['ab\n'], true, 3, 0]],
    [['ask', { on: true, first: 2 }], [['ab\n'], true, 3, 1]],
    [['session', { stepStarts: [3], openStepStart: 6, bytes: 8 }], [['ab\n', 'cd\n'], true, 6, 2]],
    [['session', { openStepStart: -1, bytes: 8 }], [['ab\n', 'cd\n', 'ef'], false, 8, 3]],
  ]],
  ['a tail held at the limit is cut again at the next one', true, [
    [['session', { stepStarts: [2, 5], bytes: 0 }], [[], false, 0, 0]],
    [['output', batch(['abcdefgh'])], [['ab'], true, 2, 0]],
    [['ask', { on: true, first: 2 }], [['ab', 'cde'], true, 5, 1]],
    [['ask', { on: false, first: 2 }], [['ab', 'cde', 'fgh'], false, 8, 2]],
  ]],
  ['batches that come while lines are held wait behind them, even once the limit is past them', true, [
    [['session', { stepStarts: [2], bytes: 0 }], [[], false, 0, 0]],
    [['output', batch(['abc'])], [['ab'], true, 2, 0]],
    [['output', batch(['de'])], [['ab'], true, 2, 0]],
    [['output', batch(['fg'])], [['ab'], true, 2, 0]],
    [['ask', { on: false, first: 1 }], [['ab', 'c', 'de', 'fg'], false, 7, 1]],
  ]],
  ['predict mode turned on at a step already shown: what is shown stays, what comes waits', false, [
    [['session', { stepStarts: [2, 6], bytes: 0 }], [[], false, 0, 0]],
    [['output', batch(['abcdefgh'])], [['abcdefgh'], false, 8, 0]],
    [['ask', { on: true, first: 2 }], [['abcdefgh'], false, 8, 0]],
    [['output', batch(['ij'])], [['abcdefgh'], true, 6, 0]],
    [['ask', { on: false, first: 2 }], [['abcdefgh', 'ij'], false, 10, 1]],
  ]],
  ['a batch that lets lines go lets go of those held, and offers its own from its offset', true, [
    [['session', { stepStarts: [2, 12], bytes: 0 }], [[], false, 0, 0]],
    [['output', batch(['abcd'])], [['ab'], true, 2, 0]],
    [['output', batch(['ef', 'gh'], { dropped: 3, offset: 10 })], [['ab'], true, 2, 0]],
    [['ask', { on: true, first: 2 }], [['ab', 'ef'], true, 12, 1]],
    [['ask', { on: false, first: 2 }], [['ab', 'ef', 'gh'], false, 14, 2]],
  ]],
];
for (const [what, predict, events] of RUNS) {
  const log = harness({ predict });
  events.forEach(([[method, argument], want], k) => {
    log.feed[method](argument);
    expect(what + ', after event ' + (k + 1) + ' (' + method + ')',
           [log.shown, log.feed.holding, log.feed.toldBytes(), log.released], want);
  });
}

// ---- The session told ------------------------------------------------------------

// Four steps, of cat, dog, cat and emu, in five lines of output of ten bytes
// each; steps begin at 10, 20, 30 and 40.
const SESSION = { type: 'session', M: 10, retries: [0], retryCount: 1, words: ['cat', 'dog', 'emu'],
                  steps: [0, 1, 0, 1, 3, 0, 0, 1, 2, 2, 7, 0], stepStarts: [10, 20, 30, 40], ending: 'end',
                  cutInStep: false, bytes: 50, lines: 5 };
const LINES = 'xxxxxxxxx\n'.repeat(5);
const cutAt = (steps, words, told, lines) => ({ steps, words, ending: 'cut', cutInStep: true, bytes: told, lines });
// [what, asked (null: predict mode off), bytes of output come, the
// session's fields told that differ from the session's own (null: none),
// the view's { steps, bytes }]
const TOLD = [
  ['predict mode off, all come: the session as it is', null, 50, null, { steps: 4, bytes: 50 }],
  ['the first step asked: no step, the output up to its start', 1, 50, cutAt([], [], 10, 1), { steps: 0, bytes: 10 }],
  ['the second asked: the first step and its word', 2, 50, cutAt([0, 1, 0], ['cat'], 20, 2), { steps: 1, bytes: 20 }],
  ['the fourth asked: three steps, two words, a word met again not counted twice', 4, 50,
   cutAt([0, 1, 0, 1, 3, 0, 0, 1, 2], ['cat', 'dog'], 40, 4), { steps: 3, bytes: 40 }],
  ['every step answered, none being written: the session as it is', 5, 50, null, { steps: 4, bytes: 50 }],
  ['predict mode off, steps whose lines have not come: cut where the output is', null, 25,
   cutAt([0, 1, 0, 1, 3, 0], ['cat', 'dog'], 25, 2), { steps: 2, bytes: 25 }],
  ['the third asked, the output short of its start: cut where the output is', 3, 15,
   cutAt([0, 1, 0], ['cat'], 15, 1), { steps: 1, bytes: 15 }],
];
for (const [what, first, come, differs, view] of TOLD) {
  const log = harness({ predict: first !== null });
  log.feed.session(SESSION);
  if (first !== null) log.feed.ask({ on: true, first });
  log.feed.output(batch([LINES.slice(0, come)]));
  const want = Object.assign(paneFeed.mergeDelta(null, SESSION), differs || {});
  expect('sessionTold: ' + what, log.feed.sessionTold(), want);
  expect('told view: ' + what, log.feed.told().view, view);
}
{
  const { feed } = harness();
  expect('sessionTold before any session: an empty one, cut', feed.sessionTold(),
         { M: 0, retries: [], retryCount: 0, words: [], steps: [], ending: 'cut', cutInStep: false, bytes: 0, lines: 0 });
  expect('told view before any session: none', feed.told().view, null);
}

// ---- Waits -----------------------------------------------------------------------

{
  const log = harness({ predict: true });
  log.feed.session({ stepStarts: [4], bytes: 0 });
  log.feed.output(batch(['abc\n', 'M? ']));
  log.feed.waiting(100);
  const told = (what, waits, firstWaitMs) => {
    const t = log.feed.told();
    expect('waits: ' + what, [t.waits, t.firstWaitMs], [waits, firstWaitMs]);
  };
  told('a wait after held output is not told', 0, null);
  told('nor when asked again', 0, null);
  log.feed.ask({ on: false, first: 1 });
  told('once the output before it shows, it is', 1, 100);
  log.feed.waiting(250);
  told('a wait with nothing held is told at once; the first stays the first', 2, 100);
  log.feed.waiting(300);
  log.feed.waiting(400);
  told('each wait counts once', 4, 100);
}

// ---- Lines let go ------------------------------------------------------------------

const CAP = 64 * 1024 * 1024;
const note = (text) => '[\u2026 ' + text + ' \u2026]';
// [what, lines let go, the kept transcript's whole lines, whether it is all, note]
const DROPPED = [
  ['none let go: no note', 0, 0, true, null],
  ['one, all kept', 1, 1, true, note('1 earlier line of the program\u2019s output is not shown here; Save transcript has it')],
  ['many, all kept: counted by threes', 3000, 3100, true,
   note('3,000 earlier lines of the program\u2019s output are not shown here; Save transcript has them')],
  ['all kept, though the transcript is cut later', 5, 5, false,
   note('5 earlier lines of the program\u2019s output are not shown here; Save transcript has them')],
  ['some past the cap', 5, 2, false,
   note('5 earlier lines of the program\u2019s output are not shown here; Save transcript has only the first 2 of them ' +
        'whole, as the page keeps at most 64 MiB of a transcript; the other 3 are not in it, but Save page and Save input ' +
        'keep the whole session')],
  ['one past the cap', 5, 4, false,
   note('5 earlier lines of the program\u2019s output are not shown here; Save transcript has only the first 4 of them ' +
        'whole, as the page keeps at most 64 MiB of a transcript; the other 1 is not in it, but Save page and Save input ' +
        'keep the whole session')],
  ['none kept', 2, 0, false,
   note('2 earlier lines of the program\u2019s output are not shown here; Save transcript has none of them ' +
        'whole, as the page keeps at most 64 MiB of a transcript; the other 2 are not in it, but Save page and Save input ' +
        'keep the whole session')],
];
for (const [what, dropped, keptLines, complete, want] of DROPPED) {
  const { feed } = harness();
  feed.output(batch(['a\n'], { keptLines, complete, cap: CAP }));
  feed.letGo(dropped);
  expect('droppedText: ' + what, feed.droppedText(), want);
}
{
  // The pane had 5 lines of output; the batch let 3 more go before its own.
  const log = harness({ predict: true, paneLines: 5 });
  log.feed.session({ stepStarts: [100], openStepStart: 100, bytes: 0 });
  log.feed.output(batch(['a\nb\n']));
  log.feed.letGo(2);
  log.feed.output(batch(['c\n'], { dropped: 3, offset: 50 }));
  expect('lines let go: the pane cleared once', log.clears, 1);
  expect('lines let go: those the pane let go, those it had and those the batch says', log.feed.droppedText(),
         note('10 earlier lines of the program\u2019s output are not shown here; Save transcript has them'));
  log.feed.output(batch(['d'.repeat(60)]));
  expect('lines let go while lines are held: no count', log.feed.droppedText(),
         note('earlier lines of the program\u2019s output are not shown here'));
  expect('lines told: those shown and those the batch let go, where the pane stops', log.feed.sessionTold().lines, 2 + 3 + 1);
}

// ---- Lines in an item ----------------------------------------------------------------

// [item, line breaks]
const LINES_OF = [
  ['', 0], ['abc', 0], ['a\n', 1], ['a\nb\n\nc', 3], [['abc\n', [[1, 'free', 9]]], 1], [['abc', [[1, 'bytes', 9]]], 0],
];
for (const [item, want] of LINES_OF) expect('linesOf(' + JSON.stringify(item) + ')', paneFeed.linesOf(itemOf(item)), want);

// ---- Merged deltas -----------------------------------------------------------------------

{
  const first = { type: 'session', M: 0, retries: [5], retryCount: 1, words: ['cat'], steps: [0, 0, 0], stepStarts: [3],
                  ending: 'cut', bytes: 10, waitingFor: 'word' };
  const second = { type: 'session', M: 11, retries: [7], retryCount: 2, words: ['dog'], steps: [1, 2, 0], stepStarts: [12],
                   ending: 'end', bytes: 20 };
  const third = { type: 'session', bytes: 25 };
  const snapshots = [first, second, third].map((delta) => structuredClone(delta));
  const merged = paneFeed.mergeDelta(null, first);
  expect('mergeDelta of one delta: its fields', merged, structuredClone(first));
  for (const key of Object.keys(first)) {
    if (Array.isArray(first[key])) check.holds('mergeDelta shares no array with its delta: ' + key, merged[key] !== first[key]);
  }
  expect('mergeDelta adds to what it was given', paneFeed.mergeDelta(merged, second), merged);
  paneFeed.mergeDelta(merged, third);
  expect('mergeDelta: words, steps and retries grow; the other fields are the latest', merged,
         { type: 'session', M: 11, retries: [5, 7], retryCount: 2, words: ['cat', 'dog'], steps: [0, 0, 0, 1, 2, 0],
           stepStarts: [12], ending: 'end', bytes: 25, waitingFor: 'word' });
  check.holds('mergeDelta shares no array with a later delta', merged.stepStarts !== second.stepStarts);
  merged.words.push('emu');
  merged.stepStarts.push(99);
  expect('mergeDelta leaves its deltas as they were, however the merged one grows', [first, second, third], snapshots);
  const copy = paneFeed.mergeDelta(null, merged);
  copy.steps.push(9, 9, 9);
  check.holds('mergeDelta of a merged session copies it', merged.steps.length === 6 && copy.steps.length === 9);
  expect('mergeDelta of a delta without words: none', paneFeed.mergeDelta(null, { bytes: 1 }),
         { words: [], steps: [], retries: [], bytes: 1 });
}

// ---- Random runs against a model --------------------------------------------------------
//
// The model: the output is one stream, an item's bytes one character a byte
// and a long line's part as many of one character of its own as its size.
// The pane has shown the stream's first S characters: at each event S goes
// to the limit, or to where the output ends if sooner, or back to the start
// of a long line's part that it would cut, and never back.

function modelRun(seed) {
  const random = seeded(seed), pick = (n) => Math.floor(random() * n);
  let stream = '', longs = 0, shownTo = 0;
  const longParts = [];  // [from, to) of each long line's part in the stream
  const starts = [];
  let open = -1, asked = { on: random() < 0.5, first: 1 };
  const shownOf = (item) => (item instanceof Uint8Array ? Buffer.from(item).toString('latin1')
    : String.fromCharCode(0x100 + item.id).repeat(item.size));
  const shown = [];
  const feed = paneFeed.create({
    predict: asked.on,
    show: (item) => shown.push(shownOf(item)),
    clear: () => 0,
    released: () => {},
  });
  const limit = () => {
    if (!asked.on) return Infinity;
    if (asked.first - 1 < starts.length) return starts[asked.first - 1];
    return open >= 0 ? open : Infinity;
  };
  for (let event = 0; event < 40; ++event) {
    const kind = pick(3);
    if (kind === 0) {
      const items = [];
      for (let n = 1 + pick(3); n > 0; --n) {
        if (random() < 0.3) {
          const text = 'pqrs'.slice(0, 1 + pick(4));
          const marks = [];
          for (let m = pick(3), at = 0; m > 0; --m) {
            at = Math.min(text.length, at + pick(2));
            marks.push({ at, kind: random() < 0.5 ? 'free' : 'bytes', elided: 1 + pick(5) });
          }
          const item = { bytes: bytes(text), marks, id: longs++ };
          item.size = text.length + marks.reduce((size, m) => size + (m.kind === 'free' ? 2 : 1) * m.elided, 0);
          longParts.push([stream.length, stream.length + item.size]);
          stream += String.fromCharCode(0x100 + item.id).repeat(item.size);
          items.push(item);
        } else {
          const text = Array.from({ length: 1 + pick(6) }, () => 'abc\n'[pick(4)]).join('');
          stream += text;
          items.push(bytes(text));
        }
      }
      feed.output({ type: 'output', items, dropped: 0, kept: 0, keptLines: 0, complete: true, cap: CAP });
    } else if (kind === 1) {
      const delta = { bytes: stream.length };
      if (random() < 0.7) {
        const from = starts.length ? starts[starts.length - 1] : 0;
        starts.push(from + pick(stream.length + 8 - from + 1));
        delta.stepStarts = [starts[starts.length - 1]];
      }
      if (random() < 0.5) open = delta.openStepStart = random() < 0.3 ? -1 : (starts.length ? starts[starts.length - 1] : 0) + pick(6);
      feed.session(delta);
    } else {
      asked = { on: random() < 0.7, first: 1 + pick(starts.length + 2) };
      feed.ask(asked);
    }
    let to = Math.min(limit(), stream.length);
    for (const [from, end] of longParts) if (from < to && to < end) to = from;
    shownTo = Math.max(shownTo, to);
    const holding = shownTo < stream.length;
    const what = 'random run ' + seed + ', event ' + (event + 1);
    const got = shown.join('');
    if (got !== stream.slice(0, shownTo)) {
      expect(what + ': the stream shown', got, stream.slice(0, shownTo));
      return;
    }
    if (feed.holding !== holding || feed.toldBytes() !== (holding ? Math.min(shownTo, limit()) : shownTo)) {
      expect(what + ': holding and told bytes', [feed.holding, feed.toldBytes()],
             [holding, holding ? Math.min(shownTo, limit()) : shownTo]);
      return;
    }
    if (holding) {
      const told = feed.sessionTold(), lines = got.split('\n').length - 1;
      if (told.bytes !== feed.toldBytes() || told.lines !== lines) {
        expect(what + ': the session told stops where the pane does', [told.bytes, told.lines], [feed.toldBytes(), lines]);
        return;
      }
    }
  }
  check.holds('random run ' + seed + ' matched the model', true);
}
for (let seed = 1; seed <= 300; ++seed) modelRun(seed);

check.done();
