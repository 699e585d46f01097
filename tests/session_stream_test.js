// The session read from the program's output as it streams
// (page/rules/session_stream.js) against the viewer's C++ reader: for every
// transcript of tests/cases and transcripts the dialogue model writes, fed
// whole, a byte at a time and in random cuts, the session built from all the
// takes must be the one in the page hashprobe-view writes for that
// transcript. A short transcript cut at every byte gives, at each cut, the
// session the C++ reader gives for that cut, one that only ever grows, and
// says it waits for input exactly after a prompt. Transcripts broken in the
// ways the dialogue never writes are errors, named at their line.
//
//   node session_stream_test.js VIEW/session_stream.js HASHPROBE-VIEW PYTHON TESTS-DIR
'use strict';
const fs = require('fs');
const path = require('path');
const { spawn, spawnSync } = require('child_process');

const [streamPath, viewProgram, python, testsDir] = process.argv.slice(2);
if (!testsDir) {
  console.log('usage: session_stream_test.js SESSION_STREAM.js HASHPROBE-VIEW PYTHON TESTS-DIR');
  process.exit(2);
}
const { create } = require(path.resolve(streamPath));

const nodeKit = require('./node_kit.js');
const kit = nodeKit.checker();
const check = kit.holds;

// ---- The transcripts and the C++ reader's sessions ----------------------------

const b64 = (bytes) => Buffer.from(bytes).toString('base64');
const modelTranscripts = (requests) => nodeKit.model(requests, python).map((text) => Buffer.from(text, 'base64'));

const DATA = /<script type="application\/json" id="session">([\s\S]*?)<\/script>/;
function pageData(page) {
  const found = DATA.exec(page);
  if (!found) throw new Error('no session in the page');
  return JSON.parse(found[1]);
}
// The C++ reader's session for a transcript, or its message.
function viewerSession(transcript) {
  const result = spawnSync(viewProgram, [], { input: transcript, maxBuffer: 1 << 30 });
  if (result.status !== 0) return { error: String(result.stderr) };
  return pageData(result.stdout.toString('utf8'));
}
// The same for many transcripts, some viewers at a time.
async function viewerSessions(transcripts, atOnce = 8) {
  const sessions = new Array(transcripts.length);
  let next = 0;
  async function worker() {
    while (next < transcripts.length) {
      const k = next++;
      sessions[k] = await new Promise((resolve, reject) => {
        const child = spawn(viewProgram, [], { stdio: ['pipe', 'pipe', 'pipe'] });
        const out = [], err = [];
        child.stdout.on('data', (d) => out.push(d));
        child.stderr.on('data', (d) => err.push(d));
        child.on('error', reject);
        child.on('close', (status) => {
          resolve(status === 0 ? pageData(Buffer.concat(out).toString('utf8')) : { error: String(Buffer.concat(err)) });
        });
        child.stdin.end(transcripts[k]);
      });
    }
  }
  await Promise.all(Array.from({ length: atOnce }, worker));
  return sessions;
}

// ---- Reading and comparing ----------------------------------------------------

const FIELDS = ['M', 'ending', 'cutInStep', 'bytes', 'lines', 'retryCount', 'retries', 'words', 'steps'];

// A session put together from takes: the new things appended, the rest as
// the last take has them.
function sessionBuilder() {
  const session = { M: 0, retries: [], retryCount: 0, words: [], steps: [], ending: 'cut', cutInStep: false,
                    waitingFor: '', bytes: 0, lines: 0 };
  return {
    session,
    add(delta) {
      for (const key of ['retries', 'words', 'steps']) for (const x of delta[key]) session[key].push(x);
      for (const key of ['M', 'retryCount', 'ending', 'cutInStep', 'waitingFor', 'bytes', 'lines']) session[key] = delta[key];
      if (delta.error !== undefined) session.error = delta.error;
    },
  };
}

// A pseudo-random generator with a seed, so that a failure can be run again.
function random(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13; s >>>= 0; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    return s / 4294967296;
  };
}

// Feeds transcript to a stream in pieces of the given sizes, taking now and
// then; the session from all takes, with end() called before the last.
function readInPieces(meta, transcript, nextSize, takeEvery) {
  const stream = create(meta);
  const built = sessionBuilder();
  for (let at = 0, n = 0; at < transcript.length; ++n) {
    const size = Math.max(1, Math.min(transcript.length - at, nextSize()));
    // A copy, then overwritten: the stream must not keep the bytes pushed.
    const piece = Uint8Array.from(transcript.subarray(at, at + size));
    stream.push(piece);
    piece.fill(0x58);
    at += size;
    if (takeEvery(n)) built.add(stream.take());
  }
  built.add(stream.take());
  stream.end();
  built.add(stream.take());
  return built.session;
}

function differences(got, want) {
  const out = [];
  for (const key of FIELDS) {
    const a = JSON.stringify(got[key]), b = JSON.stringify(want[key]);
    if (a !== b) out.push(key + ' ' + (a.length > 200 ? a.slice(0, 200) + '...' : a) + ', want ' + (b.length > 200 ? b.slice(0, 200) + '...' : b));
  }
  if (got.error) out.push('error ' + got.error);
  return out;
}

function feedings(transcript, seed) {
  const length = transcript.length;
  const r = random(seed);
  const all = [['whole', () => length, () => false]];
  // Cuts a few bytes before or after each line break, where a line's end is
  // looked for at the end of a piece.
  const sizes = [];
  for (let at = 0, last = 0; (at = transcript.indexOf(10, at) + 1) > 0;) {
    const cut = Math.max(last + 1, Math.min(length, at + Math.floor(r() * 19) - 9));
    if (cut > last) { sizes.push(cut - last); last = cut; }
  }
  all.push(['cut near each line break', () => sizes.shift() || length, () => r() < 0.5]);
  if (length <= 1 << 18) all.push(['a byte at a time', () => 1, () => true]);
  // Small cuts for the texts, and pieces up to a listing's length.
  all.push(['random cuts', () => 1 + Math.floor(r() * r() * Math.min(length, 1 << 16)), () => r() < 0.3]);
  if (length <= 1 << 22) all.push(['pieces of 1 to 7 bytes', () => 1 + Math.floor(r() * 7), () => r() < 0.01]);
  return all;
}

// ---- The cases --------------------------------------------------------------------

const enc = (text) => Buffer.from(text, 'latin1');
const input = (text) => ({ input: b64(typeof text === 'string' ? enc(text) : text) });
const words97 = [];
for (let k = 0; k < 300; ++k) words97.push('w' + (k * 7919 % 211).toString(36));
const longWord = Buffer.concat([Buffer.alloc(1 << 20, 'y'), Buffer.from([0xff, 0xc3, 0xa9, 0xe2, 0x82]),
                                Buffer.alloc(70000, 'z')]);
const generated = [
  ['a few words, collisions and a word again', input('10\ncat act cat tac\ndog god\n')],
  ['the abort after 999 probe locations', input('5\na f\n')],
  ['replies that make no table', input('ten\n0\n-4 x\n2147483648\n5\nfive four\n')],
  ['more replies than the page keeps', input('x\n'.repeat(150) + '3\nab\n')],
  ['a table that cannot be made', { noMemory: 2000000000, input: b64(enc('4\nfour\n')) }],
  ['the input ended at the size prompt', input('')],
  ['the input ended after a reply that makes no table', input('0\n')],
  ['the input ended at the first key-word prompt', input('4\n')],
  ['words that are not all UTF-8', input(Buffer.concat([enc('31\n'), Buffer.from(
    [0xff, 0xfe, 0x20, 0x63, 0x61, 0x66, 0xc3, 0xa9, 0x20, 0xe2, 0x82, 0x20, 0xef, 0xbb, 0xbf, 0x62, 0x20,
     0xed, 0xa0, 0x80, 0x20, 0xf4, 0x90, 0x80, 0x80, 0x20, 0xc0, 0xaf, 0x20, 0xf0, 0x9f, 0x98, 0x80, 0x20,
     0xe2, 0x82, 0xac, 0x80, 0x20, 0xf0, 0x9f, 0x98, 0x20, 0x5c, 0x78, 0x46, 0x46, 0x20, 0xdc, 0x80, 0x0a]),
    enc('<&> \x01\x7f ,x, a,, , at location storing COLLISION\n')]))],
  ['a word of a megabyte and more, not all UTF-8', input(Buffer.concat([enc('7\n'), longWord, enc(' q '), longWord,
                                                                      enc('\n')]))],
  ['many steps in 97 slots', input('97\n' + words97.join(' ') + '\n')],
  // Listings of 24 MB, with words of commas among their runs of separators.
  ['a large table', { stores: [12000000, ['cat', 'dog', ',,,,,,,,,,,', 'a,', ',', 'zebra'].map((w) => b64(enc(w)))] }],
];

async function main() {
  const cases = fs.readdirSync(path.join(testsDir, 'cases')).filter((name) => name.endsWith('.out')).sort()
    .map((name) => [name, fs.readFileSync(path.join(testsDir, 'cases', name))]);
  const first = viewerSession(cases[0][1]);
  const meta = { texts: first.texts, probeStep: first.probeStep, collisionLimit: first.collisionLimit };

  // Every cut of short transcripts: the C++ reader's session for that cut,
  // grown from the one before, waiting exactly after a prompt.
  // One transcript with a table that cannot be made, a reply that makes
  // none, a store, a collision with probes, a word again and one that is not
  // UTF-8, ending at the prompt.
  const shortOnes = modelTranscripts([{ noMemory: 123456, input: b64(enc('ten\n3\ncat act \xff\xfe cat\n')) }]);
  const sizePrompt = enc(meta.texts.sizePrompt), keyPrompt = enc(meta.texts.keyPrompt);
  const endsWith = (bytes, end) => bytes.length >= end.length && bytes.subarray(bytes.length - end.length).equals(end);
  for (const transcript of shortOnes) {
    const cuts = [];
    for (let k = 1; k <= transcript.length; ++k) cuts.push(transcript.subarray(0, k));
    const wants = await viewerSessions(cuts);
    const stream = create(meta);
    const built = sessionBuilder();
    let cutFailures = 0, previous = null;
    for (let k = 1; k <= transcript.length; ++k) {
      stream.push(transcript.subarray(k - 1, k));
      built.add(stream.take());
      const got = built.session;
      const want = wants[k - 1];
      const diff = want.error ? ['the viewer: ' + want.error] : differences(got, want);
      const waiting = endsWith(cuts[k - 1], sizePrompt) ? 'size' : endsWith(cuts[k - 1], keyPrompt) ? 'word' : '';
      if (got.waitingFor !== waiting) diff.push('waitingFor ' + JSON.stringify(got.waitingFor) + ', want ' + JSON.stringify(waiting));
      if (previous) {
        for (const key of ['words', 'steps', 'retries']) {
          if (JSON.stringify(got[key].slice(0, previous[key].length)) !== JSON.stringify(previous[key])) diff.push(key + ' changed');
        }
      }
      previous = JSON.parse(JSON.stringify(got));
      if (diff.length && cutFailures++ < 5) check('cut at byte ' + k + ' of ' + transcript.length, false, diff.join('; '));
    }
    check('every cut of a transcript of ' + transcript.length + ' bytes', cutFailures === 0, cutFailures + ' cuts differ');
    // The same cuts read afresh, each in one piece: the session of the cut.
    let fresh = 0;
    for (let k = 1; k <= transcript.length; k += 7) {
      const diff = differences(readInPieces(meta, cuts[k - 1], () => k, () => false), wants[k - 1]);
      if (diff.length && fresh++ < 3) check('cut at byte ' + k + ' read afresh', false, diff.join('; '));
    }
    check('cuts read afresh', fresh === 0, fresh + ' differ');
  }

  // What the dialogue never writes: an error naming the line, the session
  // up to it kept, and no more read.
  const [good] = modelTranscripts([input('10\ncat act cat\n')]);
  const text = good.toString('latin1');
  const broken = [
    // [what, the text replaced, its replacement, how far into the first match the fault is]
    ['another banner', 'Hash Table', 'Hash Tables', 10],
    ['a size with a leading zero', 'from zero to 9', 'from zero to 09', 14],
    ['a home slot past the table', 'hashed to 7\nstoring', 'hashed to 17\nstoring', 11],
    ['a word ended by a tab', 'storing cat at', 'storing cat\tat', 11],
    ['no word', 'storing cat at', 'storing  at', 8],
    ['a probe counted wrong', 'after collision 1...', 'after collision 2...', 16],
    ['a probe location off the walk', 'location = 2', 'location = 3', 11],
    ['the stored word again, shorter', 'storing act at', 'storing ac at', 10],
    ['the probing line changed', '.... start probing \n', '.... start probing\n', 18],
    ['a line the dialogue has not', 'Table load factor = 0.1\n', 'Table load factor = 0.1\nmore\n', 24],
    ['bytes after the end', 'insert: \n', 'insert: \nx', 9],
  ];
  for (const [what, from, to, into] of broken) {
    const at = text.indexOf(from);
    if (at < 0) { check(what + ': the case is in the transcript', false); continue; }
    const faulty = Buffer.from(text.slice(0, at) + to + text.slice(at + from.length), 'latin1');
    const line = faulty.subarray(0, at + into).filter((b) => b === 10).length + 1;
    const before = readInPieces(meta, faulty.subarray(0, at + into), () => 1 << 30, () => false);
    for (const [how, size] of [['whole', () => faulty.length], ['a byte at a time', () => 1]]) {
      const got = readInPieces(meta, faulty, size, () => true);
      const ok = typeof got.error === 'string' && got.error.startsWith('line ' + line + ': expected ');
      check(what + ', ' + how, ok, 'error ' + JSON.stringify(got.error) + ', want one at line ' + line);
      check(what + ', ' + how + ': the steps before it', JSON.stringify(got.steps) === JSON.stringify(before.steps),
            JSON.stringify(got.steps) + ', want ' + JSON.stringify(before.steps));
      check(what + ', ' + how + ': not waiting', got.waitingFor === '');
    }
  }
  // The viewer agrees that each is broken, so these are faults and not the
  // dialogue's own texts.
  const verdicts = await viewerSessions(broken.map(([, from, to]) => {
    const at = text.indexOf(from);
    return Buffer.from(text.slice(0, at) + to + text.slice(at + from.length), 'latin1');
  }));
  verdicts.forEach((verdict, k) => check(broken[k][0] + ': the viewer finds it broken too', !!verdict.error));

  // Whole transcripts, fed in every way: last, since the viewers for the
  // cuts start sooner from a process that holds no large transcripts.
  const made = modelTranscripts(generated.map(([, request]) => request));
  const transcripts = cases.concat(generated.map(([name], k) => [name, made[k]]));
  let seed = 1;
  for (const [name, transcript] of transcripts) {
    const want = viewerSession(transcript);
    check(name + ': the viewer reads it', !want.error, want.error);
    if (want.error) continue;
    for (const [how, size, takeEvery] of feedings(transcript, seed++)) {
      const got = readInPieces(meta, transcript, size, takeEvery);
      const diff = differences(got, want);
      check(name + ', ' + how + ' (seed ' + (seed - 1) + ')', !diff.length, diff.join('; '));
      check(name + ', ' + how + ': not waiting after the end', got.waitingFor === '', got.waitingFor);
    }
  }

  kit.done();
}

main().catch((error) => {
  console.log('FAIL ' + (error && error.stack || error));
  process.exit(1);
});
