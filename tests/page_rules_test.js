// The page's rules that need no document, as tables of cases written from
// the dialogue's rules: number formats (page/rules/format.js), the replay of a
// session (page/rules/replay.js), predict mode's questions (page/rules/questions.js) and
// the shortening of long words (page/rules/shortening.js).
//
// The sessions are made here from their words by the rules (fold, home
// slot, probes in steps of 5); the transcripts they must give are the
// cases' hand-written .out files, and for the cases without one (the
// aborts) and the large tables the dialogue model's (tests/dialogue_model.py).
//
// With hashprobe-view given, the sessions made here are held to the data
// of its page of the same transcript, so that the data replayed here is the
// data the page carries.
//
//   node page_rules_test.js SOURCE_DIR [HASHPROBE-VIEW]
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const SOURCE = path.resolve(process.argv[2] || path.join(__dirname, '..'));
const VIEWER = process.argv[3];
const load = (name) => require(path.join(SOURCE, 'page', 'rules', name));
const format = load('format.js');
const replay = load('replay.js');
const questions = load('questions.js');
const shortening = load('shortening.js');

const kit = require('./node_kit.js');
const { checker, seeded } = kit;
const check = checker();
const { expect } = check;
// A fixed seed: the same cuts and words every run.
const random = seeded(0x2545f491);

// ---- Number formats ---------------------------------------------------------

// formatG against C's printf("%g"): values and what glibc prints for them.
// The load factors are stores / M as 32-bit floats, among them those of the
// cases' transcripts.
const f32 = (stores, M) => Math.fround(Math.fround(stores) / Math.fround(M));
const G_CASES = [
  // load factors of tests/cases/*.out
  [f32(1, 10), '0.1'], [f32(2, 10), '0.2'], [f32(3, 10), '0.3'], [f32(1, 1), '1'], [f32(2, 1), '2'],
  [f32(1, 7), '0.142857'], [f32(2, 7), '0.285714'], [f32(3, 7), '0.428571'], [f32(1, 12), '0.0833333'],
  [f32(1, 3), '0.333333'], [f32(2, 5), '0.4'], [f32(3, 5), '0.6'],
  // float32 and not double: 1/202 would be 0.0049505, 27/29 0.931034
  [f32(1, 202), '0.00495049'], [f32(27, 29), '0.931035'], [f32(1, 20000), '5e-05'], [f32(3, 2), '1.5'],
  [f32(2, 3), '0.666667'], [f32(20000, 97), '206.186'], [f32(1, 30011), '3.33211e-05'],
  [f32(1, 100000), '1e-05'], [f32(1, 10000), '0.0001'], [f32(1, 2147483647), '4.65661e-10'],
  // the edges of the fixed form, and rounding that crosses them
  [1e-5, '1e-05'], [0.0001, '0.0001'], [0.00012345678, '0.000123457'], [0.0000999999, '9.99999e-05'],
  [9.9999995e-5, '0.0001'], [0.0000123456789, '1.23457e-05'], [9.5367431640625e-7, '9.53674e-07'],
  [100000, '100000'], [123456, '123456'], [999995, '999995'], [999999.4, '999999'], [999999.5, '1e+06'],
  [1e6, '1e+06'], [1234567, '1.23457e+06'], [2147483648, '2.14748e+09'], [1e100, '1e+100'],
  [5e-324, '4.94066e-324'], [0, '0'], [0.5, '0.5'], [2.5, '2.5'],
  // ties on the exact binary value go to the even digit; a value just
  // below a tie in decimal is not one
  [1.015625, '1.01562'], [1.046875, '1.04688'], [f32(65, 64), '1.01562'], [1234565, '1.23456e+06'],
  [1234575, '1.23458e+06'], [12345.65, '12345.6'],
];
for (const [x, want] of G_CASES) expect('formatG(' + x + ')', format.formatG(x), want);

for (const [n, want] of [[0, '0'], [7, '7'], [999, '999'], [1000, '1,000'], [1234567, '1,234,567'],
                         [2147483647, '2,147,483,647']]) {
  expect('number(' + n + ')', format.number(n), want);
}
for (const [n, want] of [[0, '0 slots'], [1, '1 slot'], [2, '2 slots'], [1000, '1,000 slots']]) {
  expect('plural(' + n + ')', format.plural(n, 'slot', 'slots'), want);
}
// A share is never 0% when n > 0: two significant digits below 0.1%, an
// exponent below 0.0001%.
const PERCENT_CASES = [
  [0, 5, '0.0%'], [5, 5, '100.0%'], [1, 3, '33.3%'], [1, 1000, '0.1%'], [1, 1001, '0.1%'], [1, 2000, '0.05%'],
  [1, 3000, '0.033%'], [1, 1000000, '0.0001%'], [1, 10000000, '1.0e-5%'], [1, 2147483647, '4.7e-8%'],
  [3, 2147483647, '1.4e-7%'],
  // Nor 100% while a slot is free.
  [9995, 10000, '99.95%'], [9999, 10000, '99.99%'], [2147483646, 2147483647, '99.99999995%'], [999, 1000, '99.9%'],
];
for (const [n, all, want] of PERCENT_CASES) expect('percent(' + n + ', ' + all + ')', format.percent(n, all), want);
for (let all = 1; all < 3e9; all = all * 7 + 3) {
  const text = format.percent(1, all);
  expect('percent(1, ' + all + ') is ' + text + ', more than 0', parseFloat(text) > 0, true);
}
// A load is 1 only when full and 0 only when empty, else two decimals or as
// many as it takes.
const LOAD_CASES = [[0, '0.00'], [1, '1.00'], [0.5, '0.50'], [0.25, '0.25'], [0.125, '0.13'], [0.999, '0.999'],
                    [0.9999, '0.9999'], [0.001, '0.001'], [0.004, '0.004'], [0.005, '0.01'], [1e-7, '0.0000001'],
                    [1 - 1e-9, '0.999999999']];
for (const [alpha, want] of LOAD_CASES) expect('loadText(' + alpha + ')', format.loadText(alpha), want);

// ---- Shortening -------------------------------------------------------------

const UTF8_CASES = [
  ['', 0], ['abc', 3], ['\udc80', 1], ['\udcff', 1], ['ab\udce9', 3], ['\u00e9', 2], ['\u07ff', 2], ['\u0800', 3],
  ['\u20ac', 3], ['\uffff', 3], ['\u{1F600}', 4], ['\u{10FFFF}', 4], ['caf\u00e9\u{1F600}\udcff', 10],
  ['\u05e9\u05dc\u05d5\u05dd', 8],
];
for (const [text, want] of UTF8_CASES) expect('utf8ByteCount(' + JSON.stringify(text) + ')', shortening.utf8ByteCount(text), want);

// shortenedWord: a short word whole; a long one as its first 20 and last 8 units,
// one fewer at a cut that would split a character past U+FFFF.
const a = (n) => 'a'.repeat(n), b = (n) => 'b'.repeat(n);
const SHORTENED_CASES = [
  [a(48), { head: a(48), tail: '', bytes: -1 }],
  [a(49), { head: a(20), tail: a(8), bytes: 49 }],
  [a(19) + '\u{1F600}' + b(30), { head: a(19), tail: b(8), bytes: 19 + 4 + 30 }],
  [a(18) + '\u{1F600}' + b(30), { head: a(18) + '\u{1F600}', tail: b(8), bytes: 18 + 4 + 30 }],
  [a(40) + '\u{1F600}' + b(7), { head: a(20), tail: '\u{1F600}' + b(7), bytes: 40 + 4 + 7 }],
  [a(41) + '\u{1F600}' + b(6), { head: a(20), tail: '\u{1F600}' + b(6), bytes: 41 + 4 + 6 }],
  [a(60) + '\udcff', { head: a(20), tail: a(7) + '\udcff', bytes: 61 }],
];
for (const [text, want] of SHORTENED_CASES) expect('shortenedWord of ' + text.length + ' units', shortening.shortenedWord(text), want);
// Every place a character past U+FFFF can stand in a long word, and words
// of such characters only: no cut between the halves of one.
{
  const halves = (text) => /^[\udc00-\udfff]|[\ud800-\udbff]$/.test(text);
  const words = [];
  for (let at = 0; at < 60; ++at) words.push(a(at) + '\u{1F600}' + b(60 - at));
  for (let n = 25; n < 40; ++n) words.push('\u{1F600}'.repeat(n), 'x' + '\u{1F600}'.repeat(n));
  let split = 0;
  for (const word of words) {
    const view = shortening.shortenedWord(word);
    if (halves(view.head) || halves(view.tail) || view.bytes !== Buffer.byteLength(word)) ++split;
  }
  expect('long words never cut between the halves of a character', split, 0);
}
for (const [free, want] of [[0, { before: 0, elided: 0, after: 0 }], [8, { before: 8, elided: 0, after: 0 }],
                            [9, { before: 2, elided: 5, after: 2 }], [1000, { before: 2, elided: 996, after: 2 }]]) {
  expect('freeRun(' + free + ')', shortening.freeRun(free), want);
}

// ---- Sessions made by the rules --------------------------------------------

// The dialogue's fixed texts as the page carries them: the program's own
// (src/dialogue_texts.h), so that the lines below are held to the .out files.
function programTexts() {
  const file = fs.readFileSync(path.join(SOURCE, 'src', 'dialogue_texts.h'), 'utf8');
  const header = file.slice(file.indexOf('namespace texts {'));
  const texts = {};
  for (const [, name, body] of header.matchAll(/constexpr std::string_view k(\w+) = "((?:[^"\\]|\\.)*)";/g)) {
    texts[name[0].toLowerCase() + name.slice(1)] = body.replace(/\\n/g, '\n').replace(/\\"/g, '"').replace(/\\\\/g, '\\');
  }
  return texts;
}
const TEXTS = programTexts();
const LIMIT = 1000, STEP = 5;

// A word's home: its bytes, each read as a signed char, shifted by 8 times
// its place mod 4 and summed mod 2^32; then mod M.
function fold(bytes) {
  let total = 0;
  bytes.forEach((byte, k) => { total = (total + (((byte << 24 >> 24) << (8 * (k % 4))) >>> 0)) % 4294967296; });
  return total;
}
// The session an input gives, as the page's data, with the table after
// every step: reads the size as formatted extraction does (a sign, digits,
// 1 to 2147483647; the rest of the line dropped after a bad one), then words
// between white space, each walked from its home in steps of 5 until a free
// slot or the word itself, or aborted at the collision limit.
function sessionOf(input) {
  const WHITE = new Set([0x20, 0x09, 0x0a, 0x0b, 0x0c, 0x0d]);
  let at = 0;
  const skip = () => { while (at < input.length && WHITE.has(input[at])) ++at; return at < input.length; };
  const data = { M: 0, ending: 'noTableSize', retries: [], retryCount: 0, texts: TEXTS, collisionLimit: LIMIT,
                 probeStep: STEP, words: [], steps: [], bytes: 0 };
  for (;;) {
    if (!skip()) return { data, tables: [] };
    let text = '';
    if (input[at] === 0x2b || input[at] === 0x2d) text += String.fromCharCode(input[at++]);
    while (at < input.length && input[at] >= 0x30 && input[at] <= 0x39) text += String.fromCharCode(input[at++]);
    const size = /\d/.test(text) ? Number(text) : NaN;
    if (size >= 1 && size <= 2147483647) { data.M = size; break; }
    data.retries.push(0);
    ++data.retryCount;
    // A size too large for int fails extraction too; it is dropped with its line.
    const end = input.indexOf(0x0a, at);
    at = end < 0 ? input.length : end + 1;
  }
  const M = data.M, table = new Map(), index = new Map(), tables = [new Map()];
  data.ending = 'inputEnded';
  while (skip()) {
    const start = at;
    while (at < input.length && !WHITE.has(input[at])) ++at;
    const bytes = input.subarray(start, at);
    const word = bytes.toString('latin1');
    if (/[^\x00-\x7f]/.test(word)) throw new Error('the cases here are ASCII');
    if (!index.has(word)) { index.set(word, data.words.length); data.words.push(word); }
    const w = index.get(word), home = fold(bytes) % M;
    let slot = home, probes = 0, aborted = false;
    while (table.has(slot) && table.get(slot) !== w) {
      ++probes;
      slot = (home + (STEP * probes) % M) % M;
      if (probes + 1 === LIMIT) { aborted = true; break; }
    }
    data.steps.push(w, home, probes);
    if (aborted) { data.ending = 'aborted'; tables.push(table); break; }
    table.set(slot, w);
    tables.push(new Map(table));
  }
  return { data, tables };
}
// The session data of hashprobe-view's page of a transcript.
function viewerData(transcript) {
  const run = spawnSync(VIEWER, [], { input: Buffer.from(transcript, 'latin1'), maxBuffer: 1 << 30 });
  if (run.status !== 0) throw new Error('hashprobe-view failed: ' + run.stderr);
  const found = /<script type="application\/json" id="session">([^]*?)<\/script>/.exec(run.stdout.toString('utf8'));
  return JSON.parse(found[1]);
}
const inputOf = (M, words) => Buffer.from(M + '\n' + words.join('\n') + '\n', 'latin1');

// What the dialogue model writes for each input, in one run of it.
const modelTranscripts = (inputs) => kit.modelTranscripts(inputs).map((bytes) => bytes.toString('latin1'));

// A session's lines as text: words as themselves, elided runs of free slots
// as their separators, or as [n] when elided is given.
function lineText(session, text, elided) {
  if (!Array.isArray(text)) return text;
  return text.map((piece) => (typeof piece === 'string' ? piece : typeof piece === 'number' ? session.words[piece]
    : elided ? '[' + piece.elided + ']' : TEXTS.separator.repeat(piece.elided))).join('');
}
// The whole transcript a replayed session stands for: the lines of every
// step, and the prompt the input ended at.
function transcriptText(session) {
  let text = '';
  for (let i = 0; i <= session.stepCount; ++i) {
    for (const [line] of session.transcriptOf(i)) text += lineText(session, line) + '\n';
  }
  if (session.ending === 'inputEnded') text += TEXTS.keyPrompt + TEXTS.inputEnded;
  return text;
}

// Every accessor of a replayed session, step by step, to compare two; of
// a long session's lines, those of every 25th step and the last ones (the
// rest follow from the same table, compared whole).
function everything(session) {
  const n = session.stepCount, per = [];
  for (let i = 0; i <= n; ++i) {
    const lines = n < 200 || i % 25 === 0 || i > n - 5;
    per.push([session.heldAtHome[i], session.takenAfter[i], session.loadAfter[i], session.sentenceOf(i),
              lines ? session.transcriptOf(i) : null, lines ? session.listingOf(i) : null]);
  }
  return { n, stores: session.stores, takenSlots: session.takenSlots, figures: session.figures(), per,
           occupant: [...session.occupant].sort((x, y) => x[0] - y[0]),
           filledAt: [...session.filledAt].sort((x, y) => x[0] - y[0]) };
}
// The session added in pieces: its size first, then its steps in cuts at
// the given step counts, each with the words first met in it; the ending
// comes with the last step, as the program's reader finds it, or with
// endingApart in an add() of its own after it.
function addedInPieces(data, cuts, endingApart) {
  const session = replay.create({ texts: data.texts, probeStep: data.probeStep, collisionLimit: data.collisionLimit });
  session.add({ M: data.M, retries: data.retries, retryCount: data.retryCount, ending: 'cut' });
  const count = data.steps.length / 3;
  let from = 0, words = 0;
  for (const to of [...cuts, count]) {
    const steps = data.steps.slice(3 * from, 3 * to);
    let known = words;
    for (let k = 0; k < steps.length; k += 3) known = Math.max(known, steps[k] + 1);
    const delta = { words: data.words.slice(words, known), steps };
    if (to === count && !endingApart) delta.ending = data.ending;
    session.add(delta);
    from = to;
    words = known;
  }
  if (endingApart) session.add({ ending: data.ending });
  return session;
}
function randomCuts(count) {
  const cuts = [];
  for (let k = 1; k < count; ++k) if (random() < 0.2) cuts.push(k);
  return cuts;
}

// The invariants at the top of replay.js, and the table, the held word and
// the load after every step against the session made here.
function checkAgainstRules(name, session, data, tables) {
  const n = data.steps.length / 3;
  expect(name + ': stepCount', session.stepCount, n);
  let stores = 0;
  const want = { held: [-1], taken: [0], load: [0] }, got = { held: [], taken: [], load: [] };
  for (let i = 1; i <= n; ++i) {
    const before = tables[i - 1], home = data.steps[3 * (i - 1) + 1];
    want.held.push(before.has(home) ? before.get(home) : -1);
    if (!(data.ending === 'aborted' && i === n)) ++stores;
    want.taken.push(tables[i].size);
    want.load.push(f32(stores, data.M));
  }
  for (let i = 0; i <= n; ++i) {
    got.held.push(session.heldAtHome[i]);
    got.taken.push(session.takenAfter[i]);
    got.load.push(session.loadAfter[i]);
  }
  got.held[0] = -1;  // before the first step there is no step
  expect(name + ': the word at home before each step', got.held, want.held);
  expect(name + ': slots taken after each step', got.taken, want.taken);
  expect(name + ': load factor after each step', got.load, want.load);
  const last = tables[tables.length - 1] || new Map();
  const firstStored = new Map();
  for (let i = 1; i <= n; ++i) for (const slot of tables[i].keys()) if (!firstStored.has(slot)) firstStored.set(slot, i);
  expect(name + ': occupant', [...session.occupant].sort((x, y) => x[0] - y[0]), [...last].sort((x, y) => x[0] - y[0]));
  expect(name + ': filledAt', [...session.filledAt].sort((x, y) => x[0] - y[0]),
         [...firstStored].sort((x, y) => x[0] - y[0]));
  expect(name + ': takenSlots', session.takenSlots, [...last.keys()].sort((x, y) => x - y));
}

// The listing after a step of a table of more than 4000 slots, from the
// table: every run of more than 8 free slots as 2 separators, [the count of
// the rest], 2 separators.
function elidedListing(M, table, words) {
  let text = '', free = 0;
  const run = () => {
    text += free > 8 ? TEXTS.separator.repeat(2) + '[' + (free - 4) + ']' + TEXTS.separator.repeat(2)
      : TEXTS.separator.repeat(free);
    free = 0;
  };
  let next = 0;
  for (const slot of [...table.keys()].sort((x, y) => x - y)) {
    free = slot - next;
    run();
    text += words[table.get(slot)] + TEXTS.separator;
    next = slot + 1;
  }
  free = M - next;
  run();
  return text;
}

// The cases, and sessions made for what they do not reach: load factors
// that a double would print otherwise, tables either side of 4000 slots,
// where listings begin to be elided, and one a table filled to its abort.
const CASES = path.join(SOURCE, 'tests', 'cases');
const sessions = [];
for (const file of fs.readdirSync(CASES).filter((f) => f.endsWith('.in')).sort()) {
  const name = file.slice(0, -3), out = path.join(CASES, name + '.out');
  sessions.push({ name, input: fs.readFileSync(path.join(CASES, file)),
                  written: fs.existsSync(out) ? fs.readFileSync(out).toString('latin1') : null });
}
const letters = (n) => Array.from({ length: n }, () => String.fromCharCode(97 + Math.floor(random() * 26))).join('');
const randomWords = (count, repeats) => {
  const words = Array.from({ length: count }, () => letters(3 + Math.floor(random() * 6)));
  for (let k = 0; k < repeats; ++k) words.push(words[Math.floor(random() * words.length)]);
  return words.sort(() => random() - 0.5);
};
sessions.push({ name: '202 slots, a', input: inputOf(202, ['a']) });
sessions.push({ name: '29 slots, x 27 times', input: inputOf(29, Array(27).fill('x')) });
sessions.push({ name: '20000 slots, a', input: inputOf(20000, ['a']) });
sessions.push({ name: '64 slots, x 65 times', input: inputOf(64, Array(65).fill('x')) });
sessions.push({ name: '4000 slots', input: inputOf(4000, randomWords(30, 5)) });
sessions.push({ name: '4001 slots', input: inputOf(4001, randomWords(30, 5)) });
sessions.push({ name: '5003 slots', input: inputOf(5003, randomWords(60, 15)) });
sessions.push({ name: '97 slots, full, then an abort', input: inputOf(97, randomWords(300, 0)) });
const model = modelTranscripts(sessions.map((s) => s.input));

const LOAD_LINES = {
  '202 slots, a': ['0.00495049'], '29 slots, x 27 times': [...Array(26).fill(null), '0.931035'],
  '20000 slots, a': ['5e-05'], '64 slots, x 65 times': [...Array(64).fill(null), '1.01562'],
};
sessions.forEach((s, k) => {
  const { data, tables } = sessionOf(s.input);
  const whole = replay.create(data);
  // The model is held to the written transcripts, the page to both.
  if (s.written) expect(s.name + ': the model against the written transcript', model[k], s.written);
  expect(s.name + ': the transcript', transcriptText(whole), model[k]);
  if (data.M > 0) checkAgainstRules(s.name, whole, data, tables);
  if (VIEWER) {
    const carried = viewerData(model[k]);
    // The texts the page carries, each as the program's.
    const texts = (d) => Object.keys(carried.texts).sort().map((key) => [key, d.texts[key]]);
    const pick = (d) => [d.M, d.ending, d.retries, d.retryCount, d.words, d.steps, texts(d), d.probeStep, d.collisionLimit];
    expect(s.name + ': the data of hashprobe-view\'s page', pick(carried), pick(data));
  }
  if (LOAD_LINES[s.name]) {
    const lines = [];
    for (let i = 1; i <= whole.stepCount; ++i) {
      const line = whole.transcriptOf(i).find(([text]) => typeof text === 'string' && text.startsWith(TEXTS.loadFactor));
      lines.push(line[0].slice(TEXTS.loadFactor.length));
    }
    const want = LOAD_LINES[s.name];
    expect(s.name + ': load factor lines', lines.map((l, i) => (want[i] === null ? null : l)), want);
  }
  if (data.M > replay.FULL_LISTING) {
    const got = [], want = [];
    for (let i = 1; i <= whole.stepCount; ++i) {
      got.push(lineText(whole, whole.listingOf(i), true));
      want.push(elidedListing(data.M, tables[i], data.words));
    }
    expect(s.name + ': listings with long free runs elided', got, want);
  } else if (data.M > 0) {
    const elided = whole.transcriptOf(whole.stepCount).some(([text]) => Array.isArray(text) && text.some((p) => p && p.elided));
    expect(s.name + ': nothing elided up to ' + replay.FULL_LISTING + ' slots', elided, false);
  }
  // The same session added step by step, in random cuts and at once after
  // its size: every accessor the same.
  const all = everything(whole), count = data.steps.length / 3;
  const ways = [['step by step', Array.from({ length: Math.max(0, count - 1) }, (_, j) => j + 1)],
                ['in random cuts', randomCuts(count)], ['in random cuts again', randomCuts(count)], ['after its size', []]];
  for (const [how, cuts] of ways) {
    expect(s.name + ': added ' + how, everything(addedInPieces(data, cuts)), all);
  }
  // The ending told apart from the last step: an abort takes its store back.
  expect(s.name + ': added with the ending after the last step', everything(addedInPieces(data, [], true)), all);
});

// The abort, as the page says it.
{
  const { data } = sessionOf(inputOf(1, ['solo', 'other', 'never']));
  const s = replay.create(data);
  expect('an abort: its steps', [s.stepCount, s.stores, s.isAbort(2), s.isAbort(1)], [2, 1, true, false]);
  expect('an abort: its sentence', s.sentenceOf(2),
         '\u2068other\u2069: home slot 0, taken by \u2068solo\u2069; probes 1 to 998 are taken; ' +
         'aborted after 1000 collisions: not saved, the program ended');
  expect('an abort: its last lines', s.transcriptOf(2).slice(-3).map(([t, kind]) => [lineText(s, t), kind]),
         [['', 'l-abort'], ['*** Abort infinite loop in hash table after 1000 collisions.  ', 'l-abort'],
          ['Key other not saved ***', 'l-abort']]);
  expect('an abort: its walk ends in the abort', [...s.rolesOf(2).get(0).cls].sort(), ['abort', 'abort-last', 'home']);
  const figures = Object.fromEntries(s.figures());
  expect('an abort: the figures', [figures['Stores'], figures['Words read (steps)'], figures['Final load factor'],
                                   figures['Probe locations written'], figures['Longest walk']],
         ['1', '2', '1', '999', '999 probes']);
}
// Where a view of each step centres (a large table's window, a listing cut
// short), and the classes its walk's slots take. In 7 slots with a limit of
// 3 collisions, three words at home 3: the first stored at home, the second
// a probe on, at 3 + 5 = 1 (mod 7), the third aborting after writing 6,
// which is never looked at: its view centres on its home slot.
{
  const { dataOf } = require('./played_sessions.js');
  const s = replay.create(dataOf(7, [[0, 3], [1, 3], [2, 3]], 3));
  expect('three words at home 3 of 7, the last aborting: the walks', [1, 2, 3].map((i) => s.walkOf(i)), [[3], [3, 1], [3, 1, 6]]);
  expect('the same: where each step\u2019s view centres, the start\u2019s at slot 0', [0, 1, 2, 3].map(s.focusOf), [0, 3, 1, 3]);
  const classes = (i) => [...s.rolesOf(i)].map(([slot, role]) => [slot, [...role.cls].sort()]);
  expect('the same: the roles of the stored walks', [classes(1), classes(2)],
         [[[3, ['home', 'stored']]], [[3, ['home']], [1, ['probe', 'stored']]]]);
  expect('the same: the roles of the abort', classes(3), [[3, ['abort', 'home']], [1, ['abort']], [6, ['abort', 'abort-last']]]);
  // The pages mark a cell by each of the role classes, and take off those it no longer has.
  const every = new Set([1, 2, 3].flatMap((i) => [...s.rolesOf(i).values()].flatMap((role) => [...role.cls])));
  expect('the role classes the pages mark, every one a walk gives', [...replay.ROLE_CLASSES].sort(), [...every].sort());
}
// The lines that say where a walk stands, each tagged with its position:
// the hash line the home slot, each probe location's line its probe, the
// store line or the abort's first words the end; no other line.
{
  const { data } = sessionOf(inputOf(10, ['cat', 'act', 'tac', 'cat', 'tca']));
  for (const s of [replay.create(data), replay.create(sessionOf(inputOf(1, ['solo', 'other'])).data)]) {
    for (let i = 1; i <= s.stepCount; ++i) {
      const tagged = s.transcriptOf(i).filter((line) => line.length > 2)
        .map(([text, kind, position]) => [position, lineText(s, text), kind]);
      const home = s.homeOf(i), probes = s.probesOf(i), want = [[0, 'Enter a key word to insert: Your key word hashed to ' + home, '']];
      for (let c = 1; c <= probes; ++c) want.push([c, 'Possible probe location = ' + s.probeLocation(home, c), 'l-probe']);
      want.push(s.isAbort(i) ? [probes + 1, '*** Abort infinite loop in hash table after 1000 collisions.  ', 'l-abort']
        : [probes + 1, (probes ? 'Probe Succeeded: storing ' : 'storing ') + s.words[s.wordOf(i)] + ' at location ' + s.slotOf(i), 'l-store']);
      expect('step ' + i + ' of ' + s.M + ' slots: the lines of its positions', tagged, want);
    }
  }
}

// Sentences of a store at home, a walk, the word met again at home and on a walk.
{
  const cat = replay.create(sessionOf(inputOf(10, ['cat', 'act', 'cat', 'act'])).data);
  expect('sentences', [1, 2, 3, 4].map(cat.sentenceOf), [
    '\u2068cat\u2069: home slot 7, free; stored at 7; load factor 0.1',
    '\u2068act\u2069: home slot 7, taken by \u2068cat\u2069; probe 1 at slot 2 is free; stored at 2; load factor 0.2',
    '\u2068cat\u2069: home slot 7, which holds the word already; stored at 7; load factor 0.3',
    '\u2068act\u2069: home slot 7, taken by \u2068cat\u2069; probe 1 at slot 2 holds the word already; stored at 2; load factor 0.4',
  ]);
  expect('the start', cat.sentenceOf(0), 'Start: a table of 10 slots, all free.');
  const figures = Object.fromEntries(cat.figures());
  expect('figures', figures, {
    'Table size M': '10', 'Words read (steps)': '4', 'Stores': '4', 'Distinct words': '2',
    'Slots taken at the end': '2 (20.0%)', 'Collisions (home slot taken)': '3', 'Probe locations written': '2',
    'Mean walk (probes per word)': '0.50', 'Longest walk': '1 probe', 'Final load factor': '0.4',
  });
}
// Replies to the size prompt before the size: each bad one, each size too
// large for memory with its two lines, and those the reader did not keep
// counted.
{
  const s = replay.create({ M: 3, texts: TEXTS, probeStep: STEP, collisionLimit: LIMIT, retries: [0, 2147483647],
                            retryCount: 1002, words: [], steps: [], ending: 'inputEnded' });
  expect('replies to the size prompt', s.transcriptOf(0).map(([t]) => t), [
    'Hash Table - Random Probing (Drovix Start)',
    'Enter an INTEGER SIZE for your hash table (ex M=10): The table size must be a whole number from 1 to 2147483647.',
    'Enter an INTEGER SIZE for your hash table (ex M=10): Your hash function will create values from zero to 2147483646',
    'Not enough memory for a table of size 2147483647.',
    '[\u2026 1,000 more replies to the size prompt \u2026]',
    'Enter an INTEGER SIZE for your hash table (ex M=10): Your hash function will create values from zero to 2',
  ]);
}

// ---- Predict mode -----------------------------------------------------------

{
  const sessionFor = (M, words) => replay.create(sessionOf(inputOf(M, words)).data);
  const labels = (qs) => qs.map((q) => [q.label, q.kind === 'skipped' ? 'skipped' : q.correct]);
  const cat = sessionFor(10, ['cat', 'act', 'cat']);
  const act = sessionFor(10, ['cat', 'act', 'act']);
  const tac = sessionFor(10, ['cat', 'act', 'tac']);
  // A table of 7: the homes of a to g (97 to 103) are 6, 0, 1 ... 5, and
  // h's (104) is 6 again, from which probe c looks at 6 + 5c mod 7: 4, 2,
  // 0, 5, 3, 1.
  const full = sessionFor(7, ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h']);
  const six = sessionFor(7, ['a', 'b', 'd', 'e', 'f', 'g', 'h']);    // all but slot 1 (c's home) taken
  const five = sessionFor(7, ['a', 'f', 'd', 'b', 'g', 'h']);         // slots 6, 4, 2, 0, 5 taken: h stops at 3
  const walkOf = (home, ...probes) => {
    const qs = [['home slot', home], ['at slot ' + home, 'taken']];
    probes.forEach((slot, k) => qs.push(['probe ' + (k + 1), slot], ['at slot ' + slot, 'taken']));
    return qs;
  };
  const QUESTION_CASES = [
    ['a store at home', cat, 1, [['home slot', 7], ['at slot 7', 'free']]],
    ['a walk of one probe', cat, 2, [...walkOf(7), ['probe 1', 2], ['at slot 2', 'free']]],
    ['the word met again at home', cat, 3, [['home slot', 7], ['at slot 7', 'same']]],
    ['the word met again after a probe', act, 3, [...walkOf(7), ['probe 1', 2], ['at slot 2', 'same']]],
    ['a store at the fifth probe, every slot asked', five, 6, [...walkOf(6, 4, 2, 0, 5), ['probe 5', 3], ['at slot 3', 'free']]],
    ['a store after 6 probes', six, 7, [...walkOf(6, 4, 2, 0, 5, 3), ['probes 6 to 6', 'skipped'], ['ends at', 1]]],
    // tac's home, 2, holds act; its walk goes 7, 2, 7 ... round a chain of two
    ['an abort in a chain of two', tac, 3, [...walkOf(2, 7, 2, 7, 2, 7), ['probes 6 to 999', 'skipped'], ['ends at', 'aborts']]],
    ['an abort in a full table', full, 8, [...walkOf(6, 4, 2, 0, 5, 3), ['probes 6 to 999', 'skipped'], ['ends at', 'aborts']]],
  ];
  for (const [what, s, i, want] of QUESTION_CASES) expect('questions of ' + what, labels(questions.questionsOf(s, i)), want);

  // The learner decides where the walk stops: after the home slot the
  // question is the same whether that slot is free or taken.
  const textsOf = (s, i, given) => {
    const answers = new Map(), texts = [];
    for (const answer of given) { texts.push(questions.nextQuestion(answers, s, i).text); questions.give(answers, s, i, answer); }
    return texts;
  };
  expect('the questions of a free home slot and of a taken one have one form',
         [textsOf(cat, 1, [7, 'free']), textsOf(cat, 2, [7, 'taken', 2, 'free'])],
         [['Its home slot?', 'Slot 7: what happens there?'],
          ['Its home slot?', 'Slot 7: what happens there?', 'Probe 1 looks at which slot?', 'Slot 2: what happens there?']]);

  const PARSE_CASES = [
    ['slot', '0', { answer: 0 }], ['slot', '9', { answer: 9 }], ['slot', ' 7 ', { answer: 7 }],
    ['slot', '10', { error: 'A slot is a number from 0 to 9.' }], ['slot', '-1', { error: 'A slot is a number from 0 to 9.' }],
    ['slot', '', { error: 'A slot is a number from 0 to 9.' }], ['slot', '3.0', { error: 'A slot is a number from 0 to 9.' }],
    ['slot', '1e1', { error: 'A slot is a number from 0 to 9.' }], ['slot', 'seven', { error: 'A slot is a number from 0 to 9.' }],
    ['slot', 'It aborts', { error: 'A slot is a number from 0 to 9.' }],
    ['end', 'It aborts', { answer: 'aborts' }], ['end', 'it aborts', { answer: 'aborts' }], ['end', 'IT ABORTS', { answer: 'aborts' }],
    ['end', '  It  aborts.  ', { answer: 'aborts' }], ['end', '"It aborts"', { answer: 'aborts' }],
    ['end', '\u201cIt aborts\u201d', { answer: 'aborts' }], ['end', '\u2018it aborts!\u2019', { answer: 'aborts' }],
    ['end', 'aborts', { answer: 'aborts' }], ['end', 'abort', { answer: 'aborts' }], ['end', 'Aborted', { answer: 'aborts' }],
    ['end', 'it abort', { answer: 'aborts' }], ['end', '4', { answer: 4 }],
    ['end', 'it stores', { error: 'A slot is a number from 0 to 9, or \u201cit aborts\u201d.' }],
    ['end', 'it aborts 3', { error: 'A slot is a number from 0 to 9, or \u201cit aborts\u201d.' }],
    ['decision', 'free', { answer: 'free' }], ['decision', 'Free: store it here', { answer: 'free' }],
    ['decision', ' TAKEN ', { answer: 'taken' }], ['decision', 'same word', { answer: 'same' }],
    ['decision', 'it aborts', { answer: 'aborts' }],
    ['decision', '7', { error: 'Say what happens at the slot: free, same (the same word), taken, or \u201cit aborts\u201d.' }],
    ['decision', 'freely', { error: 'Say what happens at the slot: free, same (the same word), taken, or \u201cit aborts\u201d.' }],
  ];
  for (const [kind, text, want] of PARSE_CASES) {
    expect('parseAnswer(' + JSON.stringify(text) + ', ' + kind + ')', questions.parseAnswer(text, 10, kind), want);
  }
  expect('parseAnswer in a table of one slot', [questions.parseAnswer('0', 1), questions.parseAnswer('1', 1)],
         [{ answer: 0 }, { error: 'A slot is a number from 0 to 0.' }]);

  // Answers given, the score and the record.
  const answers = new Map();
  const give = (s, i, answer) => questions.give(answers, s, i, answer);
  expect('step 1 answered', [give(cat, 1, 7).right, give(cat, 1, 'taken').right, give(cat, 1, 3)], [true, false, null]);
  expect('step 2 answered', [7, 'taken', 3, 'free'].map((a) => give(cat, 2, a).right), [true, true, false, true]);
  expect('score', questions.score(answers), { right: 4, asked: 6, unscored: 0 });
  expect('answered', [questions.isAnswered(answers, 1), questions.isAnswered(answers, 3), questions.answeredSteps(answers)],
         [true, false, 2]);
  expect('the record', questions.record(answers, cat), [
    'hashprobe predict mode: a record',
    'Session: M = 10; words: cat act cat',
    'Steps answered: 2 of 3',
    'Step 1, cat:',
    '  home slot: 7 - right',
    '  at slot 7: taken: a collision - wrong, it is free: stored here',
    'Step 2, act:',
    '  home slot: 7 - right',
    '  at slot 7: taken: a collision - right',
    '  probe 1: 3 - wrong, it is 2',
    '  at slot 2: free: stored here - right',
    'Score: 4 of 6 right',
  ].join('\n') + '\n');
  // Steps shown before they were answered are said, and their answers not
  // scored as right; steps before the one predict mode asks from, not asked.
  expect('the record of steps shown first', questions.record(answers, cat, 3, { askedFrom: 2, shownEarly: new Set([2, 3]) }), [
    'hashprobe predict mode: a record',
    'Session: M = 10; words: cat act cat',
    'Steps answered: 2 of 3',
    'Steps 2, 3 were shown before they were answered: not scored as right',
    'Step 1, cat:',
    '  home slot: 7 - right',
    '  at slot 7: taken: a collision - wrong, it is free: stored here',
    'Step 2, act (shown before it was answered):',
    '  home slot: 7 - right',
    '  at slot 7: taken: a collision - right',
    '  probe 1: 3 - wrong, it is 2',
    '  at slot 2: free: stored here - right',
    'Score: 1 of 6 right (3 answers right on steps shown first not counted)',
  ].join('\n') + '\n');
  expect('the record of steps shown, not asked', questions.record(new Map(), cat, 3, { askedFrom: 3 }).split('\n')[3],
         'Steps 1, 2 were shown, not asked: predict mode was switched on after them');
  expect('steps as a short list', [[1], [1, 2], [1, 2, 3, 7], [2, 4, 5, 6, 9]].map((s) => questions.stepsText(s)),
         ['1', '1, 2', '1 to 3 and 7', '2, 4 to 6 and 9']);

  // The abort: five probes asked, the rest passed over, not counted; its
  // walk is lit only as far as the answers go.
  const tacAnswers = new Map();
  const tacGiven = [2, 'taken', 7, 'taken', 2, 'taken', 7, 'taken', 2, 'taken', 9, 'taken'];
  const shownAfter = [];
  for (const answer of tacGiven) { questions.give(tacAnswers, tac, 3, answer); shownAfter.push(questions.positionsShown(tacAnswers, 3)); }
  expect('the abort: the walk lit as the answers reach it', shownAfter, [1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6]);
  const last = questions.nextQuestion(tacAnswers, tac, 3);
  expect('the abort: the last question', [last.kind, last.text],
         ['end', 'The rest of the walk plays: where does it end? The slot, or \u201cIt aborts\u201d:']);
  questions.give(tacAnswers, tac, 3, 'aborts');
  expect('the abort: answered', [questions.isAnswered(tacAnswers, 3), questions.nextQuestion(tacAnswers, tac, 3),
                                 questions.positionsShown(tacAnswers, 3)], [true, null, Infinity]);
  expect('the abort: score', questions.score(tacAnswers), { right: 12, asked: 13, unscored: 0 });
  expect('the abort: record', questions.record(tacAnswers, tac).split('\n').slice(3), [
    'Step 3, tac:',
    '  home slot: 2 - right', '  at slot 2: taken: a collision - right',
    '  probe 1: 7 - right', '  at slot 7: taken: a collision - right',
    '  probe 2: 2 - right', '  at slot 2: taken: a collision - right',
    '  probe 3: 7 - right', '  at slot 7: taken: a collision - right',
    '  probe 4: 2 - right', '  at slot 2: taken: a collision - right',
    '  probe 5: 9 - wrong, it is 7', '  at slot 7: taken: a collision - right',
    '  probes 6 to 999: not asked',
    '  ends at: it aborts - right',
    'Score: 12 of 13 right', '',
  ]);

  // A session of up to 40 words is recorded by its words, one of more by its size.
  const forty = Array.from({ length: 41 }, (_, k) => 'w' + k);
  const recordOf = (words) => questions.record(new Map(), replay.create(
    Object.assign(sessionOf(inputOf(97, words)).data, { bytes: 123456 }))).split('\n').slice(1, 3);
  expect('the record of 40 words', recordOf(forty.slice(0, 40)),
         ['Session: M = 97; words: ' + forty.slice(0, 40).join(' '), 'Steps answered: 0 of 40']);
  expect('the record of 41 words', recordOf(forty),
         ['Session: M = 97; 41 words read, 123,456 bytes of transcript', 'Steps answered: 0 of 41']);
}

// A listing shown shortened: at most 64 words, those around the step's
// slot, consecutive in slot order; what is left out is counted, slots and
// words, so the whole line's M slots and its words are all accounted for.
{
  const TEXTS_ = { separator: ', ' };
  for (const [M, count, stride] of [[400, 100, 3], [97, 64, 1], [97, 65, 1], [30011, 5000, 6], [1000, 1000, 1]]) {
    const words = [], steps = [];
    for (let k = 0; k < count; ++k) { words.push('w' + k); steps.push(k, (k * stride) % M, 0); }
    const s = replay.create({ M, probeStep: 5, collisionLimit: 1000, texts: TEXTS_, words, steps, ending: 'cut' });
    for (const i of [1, Math.ceil(count / 2), count]) {
      const pieces = s.listingOf(i, true);
      const shown = pieces.filter((p) => typeof p === 'number');
      const gaps = pieces.filter((p) => typeof p === 'object' && p.words !== undefined);
      const focus = s.slotOf(i);
      const slots = shown.map((w) => (w * stride) % M);
      let accounted = 0, free = 0;
      for (const p of pieces) {
        if (typeof p === 'string') free += p.length / 2;
        else if (typeof p === 'object') { if (p.words === undefined) free += p.elided; else accounted += p.elided; }
      }
      const what = 'listing of M = ' + M + ', ' + count + ' words, shortened at step ' + i;
      expect(what + ': words shown', shown.length, Math.min(i, 64));
      expect(what + ': the step\u2019s word among them', slots.includes(focus), true);
      expect(what + ': in slot order, none left out between', slots.every((slot, k) => k === 0 || slot > slots[k - 1]) &&
        gaps.reduce((n, g) => n + g.words, 0) + shown.length === i, true);
      expect(what + ': every slot accounted for', accounted + free, M);
      if (i <= 64) expect(what + ': whole when it fits', pieces, s.listingOf(i));
    }
  }
}

check.done();
