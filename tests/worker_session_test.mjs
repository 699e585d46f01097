// The browser page's worker as the page runs it: the worker's script and the
// dialogue's texts taken from hashprobe.html, with the asyncified module,
// run under node with a postMessage of its own. Sessions are typed line by
// line, and the session messages, put together, must give the steps the
// dialogue model walks: a few words, the abort, a table of 2147483647 slots
// with listings of 4 GiB, and a session of more than the 64 MiB the worker
// keeps of the transcript, whose steps must all arrive all the same.
//
//   node worker_session_test.mjs HASHPROBE.html PAGE-MODULE.wasm PYTHON TESTS-DIR
import { readFileSync } from 'node:fs';
import vm from 'node:vm';
import nodeKit from './node_kit.js';

const [pagePath, modulePath, python, testsDir] = process.argv.slice(2);
if (!testsDir) {
  console.log('usage: worker_session_test.mjs HASHPROBE.html PAGE-MODULE.wasm PYTHON TESTS-DIR');
  process.exit(2);
}
const page = readFileSync(pagePath, 'utf8');
const source = /<script type="text\/plain" id="worker-source">([\s\S]*?)<\/script>/.exec(page)[1];
// What the page has of the viewer: its empty page, and the dialogue the worker reads the output by.
const viewData = JSON.parse(/<script type="application\/json" id="view-data">([\s\S]*?)<\/script>/.exec(page)[1]);
const moduleBytes = readFileSync(modulePath);

const kit = nodeKit.checker();
const check = kit.holds;

// The walk the model takes: [word as text, home, probes, stored] for each step.
function modelSteps(M, words) {
  return nodeKit.model([{ steps: [M, words.map((word) => Buffer.from(word).toString('base64'))] }], python)[0];
}

// The length and line breaks of the transcript the model writes for input.
function modelTranscript(input) {
  const [transcript] = nodeKit.modelTranscripts([input], python);
  let lines = 0;
  for (let at = transcript.indexOf(10); at >= 0; at = transcript.indexOf(10, at + 1)) ++lines;
  return { bytes: transcript.length, lines };
}

// A worker of its own in a context of its own, as a browser gives it.
function startWorker() {
  const messages = [];
  const context = vm.createContext({
    postMessage: (message) => messages.push(message),
    onmessage: null,
    performance, setTimeout, TextDecoder, TextEncoder, WebAssembly, console,
  });
  vm.runInContext(source, context, { filename: 'worker.js' });
  return {
    messages,
    send: (data) => context.onmessage({ data }),
  };
}
const turn = () => new Promise((resolve) => setTimeout(resolve, 0));
// Waits until a message after `from` is one of types; its index.
async function until(worker, from, ...types) {
  for (;;) {
    for (let k = from; k < worker.messages.length; ++k) if (types.includes(worker.messages[k].type)) return k;
    await turn();
  }
}

// Runs the lines through a worker, each sent when the program waits, then
// ends the input: the messages.
async function run(lines, options = {}) {
  const worker = startWorker();
  worker.send({ type: 'start', module: moduleBytes, dialogue: viewData.dialogue });
  let at = await until(worker, 0, 'waiting', 'exit');
  const encoder = new TextEncoder();
  for (const line of lines) {
    if (worker.messages[at].type === 'exit') break;
    const bytes = typeof line === 'string' ? encoder.encode(line + '\n') : line;
    worker.send({ type: 'input', bytes });
    at = await until(worker, at + 1, 'waiting', 'exit');
  }
  if (worker.messages[at].type !== 'exit') {
    worker.send({ type: 'end' });
    at = await until(worker, at + 1, 'exit');
  }
  // And the transcript, which says how many bytes were written.
  worker.send({ type: 'save' });
  await until(worker, at + 1, 'transcript');
  return worker.messages;
}

// The session put together from the session messages.
function sessionOf(messages) {
  const sessions = messages.filter((m) => m.type === 'session');
  const session = { M: 0, words: [], steps: [], retries: [], metas: 0, errors: [] };
  for (const m of sessions) {
    if (m.meta) ++session.metas;
    if (m.error) session.errors.push(m.error);
    session.words.push(...m.words);
    session.steps.push(...m.steps);
    session.retries.push(...m.retries);
    Object.assign(session, { M: m.M, ending: m.ending, cutInStep: m.cutInStep, waitingFor: m.waitingFor,
                             bytes: m.bytes, lines: m.lines, retryCount: m.retryCount });
  }
  session.first = sessions[0];
  return session;
}

// What the session must be after M and words, by the model; with its
// bytes and lines when typed is the input that gives it.
function expected(M, words, typed) {
  const steps = modelSteps(M, words);
  const index = new Map(), wordList = [], triples = [];
  for (const [word, home, probes] of steps) {
    if (!index.has(word)) { index.set(word, wordList.length); wordList.push(word); }
    triples.push(index.get(word), home, probes);
  }
  const aborted = steps.length && !steps[steps.length - 1][3];
  const want = { M, words: wordList, steps: triples, ending: aborted ? 'aborted' : 'inputEnded' };
  return typed ? Object.assign(want, modelTranscript(Buffer.concat(typed.map((line) =>
    typeof line === 'string' ? Buffer.from(line + '\n') : Buffer.from(line))))) : want;
}

function compare(name, messages, want) {
  const status = want.ending === 'aborted' ? 1 : 0;
  const got = sessionOf(messages);
  const exit = messages.find((m) => m.type === 'exit');
  check(name + ': exit status', exit && exit.status === status, JSON.stringify(exit));
  for (const key of ['M', 'ending']) check(name + ': ' + key, got[key] === want[key], got[key] + ', want ' + want[key]);
  check(name + ': words', JSON.stringify(got.words) === JSON.stringify(want.words),
        got.words.length + ' words, want ' + want.words.length);
  check(name + ': steps', JSON.stringify(got.steps) === JSON.stringify(want.steps),
        JSON.stringify(got.steps.slice(0, 30)) + '..., want ' + JSON.stringify(want.steps.slice(0, 30)));
  check(name + ': no error', !got.errors.length, got.errors.join('; '));
  check(name + ': no message carries the dialogue, which the page has', got.metas === 0);
  const outputs = messages.filter((m) => m.type === 'output');
  const written = messages.find((m) => m.type === 'transcript').written;
  check(name + ': every byte written read', got.bytes === written, got.bytes + ', want ' + written);
  check(name + ': not waiting at the exit', got.waitingFor === '');
  if (want.bytes !== undefined) {
    check(name + ': the bytes and lines of the transcript', got.bytes === want.bytes && got.lines === want.lines,
          got.bytes + ' bytes, ' + got.lines + ' lines, want ' + want.bytes + ', ' + want.lines);
  }
  // Before each wait, the session says what the program waits for.
  let prompts = 0, wrong = 0;
  messages.forEach((m, k) => {
    if (m.type !== 'waiting') return;
    const last = messages.slice(0, k).reverse().find((x) => x.type === 'session');
    if (!last || last.waitingFor !== (prompts++ === 0 ? 'size' : 'word')) ++wrong;
  });
  check(name + ': waiting for the size, then for words', prompts > 0 && wrong === 0, wrong + ' of ' + prompts);
  return { got, outputs };
}

// A few words, with collisions and a word again.
{
  const words = ['cat', 'act', 'cat', 'dog', 'god'];
  const messages = await run(['10', ...words]);
  compare('a few words', messages, expected(10, words, ['10', ...words]));
  // The viewer's page comes with the page, for a session not begun, its
  // dialogue the one the worker read the output by; the worker sends none.
  check('a few words: no view page from the worker', !messages.some((m) => m.type === 'view'));
  check('the page carries the viewer\u2019s page for a session not begun',
        viewData.page.includes('<script type="application/json" id="session">{"M":0,"ending":"cut",') &&
        viewData.page.includes('"steps":[]}</script>'), viewData.page.slice(0, 200));
  check('the page carries the dialogue', typeof viewData.dialogue.texts.keyPrompt === 'string' &&
        viewData.dialogue.probeStep === 5 && viewData.dialogue.collisionLimit === 1000);
  // Each step's lines begin just past its key prompt, and the session that
  // says so comes before the output that holds them.
  const output = [], starts = [];
  let told = 0, early = 0;
  for (const m of messages) {
    if (m.type === 'session') { starts.push(...(m.stepStarts || [])); told = starts.length; }
    if (m.type === 'output') {
      for (const item of m.items) if (ArrayBuffer.isView(item)) output.push(Buffer.from(item));
      // A step whose lines are all in the output so far was told of already.
      const complete = Buffer.concat(output).toString('latin1').split('Table load factor').length - 1;
      if (complete > told) ++early;
    }
  }
  const text = Buffer.concat(output).toString('latin1');
  const prompt = '\nEnter a key word to insert: ';
  check('a few words: a step start for each step', starts.length === words.length);
  check('a few words: each step starts just past its prompt', starts.every((at) =>
    text.slice(at - prompt.length, at) === prompt && text.startsWith('Your key word hashed to ', at)));
  check('a few words: steps told before their lines', early === 0);
}
// The abort: every step, the last after 999 probe locations.
{
  const words = ['a', 'f'];
  const messages = await run(['5', ...words]);
  const { got } = compare('the abort', messages, expected(5, words, ['5', ...words]));
  check('the abort: 999 probe locations', got.steps[got.steps.length - 1] === 999);
}
// Words that are not all UTF-8, typed as bytes.
{
  const words = [Buffer.from([0xff, 0x61]), Buffer.from('caf\u00e9'), Buffer.from([0xef, 0xbb, 0xbf, 0x62])];
  const typed = ['9', ...words.map((w) => Buffer.concat([w, Buffer.from('\n')]))];
  const messages = await run(typed);
  compare('words not all UTF-8', messages, expected(9, words, typed));
}
// The largest table: three listings of 4 GiB each, every store seen.
{
  const words = ['cat', 'dog', 'zebra'];
  const messages = await run(['2147483647', ...words]);
  compare('2147483647 slots', messages, expected(2147483647, words));
}
// Past the transcript the worker keeps: long words in 97 slots, then the
// same words again, each walking to itself, until more than 64 MiB are written.
{
  const distinct = [];
  for (let k = 0; k < 90; ++k) distinct.push(String(k).padStart(3, '0') + 'x'.repeat(4000 + k));
  const words = distinct.concat(...Array.from({ length: 3 }, () => distinct));
  const lines = ['97'];
  for (let k = 0; k < words.length; k += 10) lines.push(words.slice(k, k + 10).join(' '));
  const messages = await run(lines);
  const { outputs } = compare('past 64 MiB', messages, expected(97, words, lines));
  const last = outputs[outputs.length - 1], saved = messages.find((m) => m.type === 'transcript');
  check('past 64 MiB: more written than kept', saved.written > 64 * 1024 * 1024 && !last.complete && !saved.complete,
        'written ' + saved.written + ', complete ' + last.complete);
}

kit.done();
