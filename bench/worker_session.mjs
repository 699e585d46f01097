// The browser page's worker under node, as tests/worker_session_test.mjs
// runs it (its script and the dialogue's texts from hashprobe.html, and the
// asyncified module), on one session: WORDS words typed 100 to a line into a
// table of M slots, drawn in turn from DISTINCT pseudo-random ones (all
// distinct unless given), each of WORD-LENGTH letters (6 unless given). Prints the steps, the wall time per step,
// the time per step spent in the session stream (push and take, timed from
// outside) and, after the session, the process's peak resident memory and
// heap, and the largest session message's words and steps.
//
//   node bench/worker_session.mjs HASHPROBE.html PAGE-MODULE.wasm M WORDS [DISTINCT [WORD-LENGTH]]
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const [pagePath, modulePath, sizeText, countText, distinctText, lengthText] = process.argv.slice(2);
if (!countText) {
  console.error('usage: worker_session.mjs HASHPROBE.html PAGE-MODULE.wasm M WORDS [DISTINCT [WORD-LENGTH]]');
  process.exit(2);
}
const M = Number(sizeText), count = Number(countText), wordLength = Number(lengthText || 6);
const distinct = Number(distinctText || count);
const page = readFileSync(pagePath, 'utf8');
const source = /<script type="text\/plain" id="worker-source">([\s\S]*?)<\/script>/.exec(page)[1];
const { dialogue } = JSON.parse(/<script type="application\/json" id="view-data">([\s\S]*?)<\/script>/.exec(page)[1]);

const messages = [];
let largest = { words: 0, steps: 0 };
const context = vm.createContext({
  postMessage: (message) => {
    if (message.type === 'session') {
      largest = { words: Math.max(largest.words, message.words.length), steps: Math.max(largest.steps, message.steps.length) };
      stepsSeen += message.steps.length / 3;
    }
    if (message.type !== 'output') messages.push(message);
  },
  onmessage: null,
  performance, setTimeout, TextDecoder, TextEncoder, WebAssembly, console,
});
vm.runInContext(source, context, { filename: 'worker.js' });

// The stream's own time, from outside it.
let streamMs = 0, pushes = 0, stepsSeen = 0;
const stream = vm.runInContext('hashprobeSessionStream', context);
const create = stream.create;
stream.create = (meta) => {
  const reader = create(meta);
  return {
    push(bytes) { const t = performance.now(); reader.push(bytes); streamMs += performance.now() - t; ++pushes; },
    end() { reader.end(); },
    take() { const t = performance.now(); const d = reader.take(); streamMs += performance.now() - t; return d; },
  };
};

let seed = 12345;
const next = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; };
const pool = [];
for (let k = 0; k < distinct; ++k) {
  let word = '';
  for (let j = 0; j < wordLength; ++j) word += String.fromCharCode(97 + next() % 26);
  pool.push(word);
}
const words = Array.from({ length: count }, (_, k) => pool[k % distinct]);
const lines = [String(M)];
for (let k = 0; k < words.length; k += 100) lines.push(words.slice(k, k + 100).join(' '));

const turn = () => new Promise((resolve) => setTimeout(resolve, 0));
async function until(from, ...types) {
  for (;;) {
    for (let k = from; k < messages.length; ++k) if (types.includes(messages[k].type)) return k;
    await turn();
  }
}
const send = (data) => context.onmessage({ data });
const started = performance.now();
send({ type: 'start', module: readFileSync(modulePath), dialogue });
let at = await until(0, 'waiting', 'exit');
for (const line of lines) {
  if (messages[at].type === 'exit') break;
  send({ type: 'input', bytes: new TextEncoder().encode(line + '\n') });
  at = await until(at + 1, 'waiting', 'exit');
}
if (messages[at].type !== 'exit') {
  send({ type: 'end' });
  at = await until(at + 1, 'exit');
}
const wall = performance.now() - started;
const memory = process.memoryUsage();
console.log(`M ${M} steps ${stepsSeen} exit ${messages[at].status}`);
console.log(`wall ${(wall / stepsSeen * 1000).toFixed(1)} us/step, session stream ${(streamMs / stepsSeen * 1000).toFixed(2)} ` +
            `us/step (${streamMs.toFixed(0)} ms in ${pushes} pushes)`);
console.log(`peak rss ${(process.resourceUsage().maxRSS / 1024).toFixed(0)} MiB, heap used ${(memory.heapUsed / 1048576).toFixed(0)} MiB, ` +
            `array buffers ${(memory.arrayBuffers / 1048576).toFixed(0)} MiB; largest message ${largest.words} words, ` +
            `${largest.steps / 3} steps`);
