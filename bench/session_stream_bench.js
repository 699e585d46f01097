// The session stream (page/rules/session_stream.js) alone on a saved transcript,
// fed a line at a time as the program writes it: the time per step, best of
// five rounds. The texts come from the page hashprobe-view writes for it.
//
//   node bench/session_stream_bench.js VIEW/session_stream.js HASHPROBE-VIEW TRANSCRIPT
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [streamPath, viewProgram, transcriptPath] = process.argv.slice(2);
if (!transcriptPath) {
  console.error('usage: session_stream_bench.js SESSION_STREAM.js HASHPROBE-VIEW TRANSCRIPT');
  process.exit(2);
}
const { create } = require(path.resolve(streamPath));
const transcript = fs.readFileSync(transcriptPath);
const page = execFileSync(viewProgram, [transcriptPath], { maxBuffer: 1 << 30 }).toString();
const data = JSON.parse(/<script type="application\/json" id="session">([\s\S]*?)<\/script>/.exec(page)[1]);
const meta = { texts: data.texts, probeStep: data.probeStep, collisionLimit: data.collisionLimit };
const lines = [];
for (let at = 0; at < transcript.length;) {
  const end = transcript.indexOf(10, at);
  const next = end < 0 ? transcript.length : end + 1;
  lines.push(transcript.subarray(at, next));
  at = next;
}
let best = Infinity, steps = 0;
for (let round = 0; round < 5; ++round) {
  const stream = create(meta);
  const started = performance.now();
  for (const line of lines) stream.push(line);
  stream.end();
  const delta = stream.take();
  best = Math.min(best, performance.now() - started);
  steps = delta.steps.length / 3;
  if (delta.error) throw new Error(delta.error);
}
console.log(`${steps} steps, ${lines.length} lines, ${transcript.length} bytes: ${(best / steps * 1000).toFixed(2)} us/step ` +
            `(${(transcript.length / best / 1000).toFixed(0)} MB/s), best of 5`);
