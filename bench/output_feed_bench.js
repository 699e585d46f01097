// Measures the browser page worker's cutting of the program's output into
// the pane's items (web/output_feed.js) under node: the native program's
// output for WORDS distinct words (p00000 ...) pasted into M slots, handed
// to a feed one write a line, as the program flushes it. Listings past
// 16 KiB are the feed's long lines. Prints the output's size and the
// milliseconds of the feed, median of the rounds.
//
//   node bench/output_feed_bench.js BUILD/hashprobe [WORDS [M [ROUNDS]]]   (default 5000 10007 5)
'use strict';

const path = require('path');
const { execFileSync } = require('child_process');
const outputFeed = require(path.join(__dirname, '..', 'web', 'output_feed.js'));

const [program, words = 5000, M = 10007, rounds = 5] = process.argv.slice(2).map((a, k) => (k ? Number(a) : a));
if (!program) {
  console.error('usage: node bench/output_feed_bench.js BUILD/hashprobe [WORDS [M [ROUNDS]]]');
  process.exit(2);
}
const input = M + '\n' + Array.from({ length: words }, (_, k) => 'p' + String(k).padStart(5, '0')).join('\n') + '\n';
const output = execFileSync(program, { input, maxBuffer: 2 ** 32 });
const writes = [];
for (let from = 0, at = output.indexOf(10); from < output.length; at = output.indexOf(10, from)) {
  const to = at < 0 ? output.length : at + 1;
  writes.push(new Uint8Array(output.buffer, output.byteOffset + from, to - from));
  from = to;
}

const times = [];
for (let round = 0; round < rounds; ++round) {
  let clock = 0;
  const feed = outputFeed.create({ post: () => {}, now: () => clock });
  const started = process.hrtime.bigint();
  for (const write of writes) {
    clock += 1;
    feed.write(write);
  }
  feed.end();
  times.push(Number(process.hrtime.bigint() - started) / 1e6);
}
times.sort((a, b) => a - b);
console.log('%d words into %d slots: %d MB in %d writes, the feed %d ms (median of %d)', words, M,
            Math.round(output.length / 1e6), writes.length, Math.round(times[times.length >> 1]), rounds);
