// Runs hashprobe.wasm under node's WASI on this process's standard streams,
// as tests/wasi_run.mjs does, and then prints on standard error the size its
// memory grew to, which a WebAssembly memory never gives back: the module's
// peak memory. Also node's own peak resident memory, for comparison.
//   node bench/wasm_memory.mjs BUILD-WASM/hashprobe.wasm < INPUT > /dev/null
process.removeAllListeners('warning');
// As in tests/wasi_run.mjs: node 20's fast WASI calls miss a grown memory.
(await import('node:v8')).setFlagsFromString('--no-turbo-fast-api-calls');
const { WASI } = await import('node:wasi');
const { readFile } = await import('node:fs/promises');

const [program] = process.argv.slice(2);
if (!program) {
  process.stderr.write('usage: wasm_memory.mjs MODULE.wasm < INPUT\n');
  process.exit(2);
}
const module = await WebAssembly.compile(await readFile(program));
const wasi = new WASI({ version: 'preview1', args: [program], env: {}, returnOnExit: true });
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
const status = wasi.start(instance);
const memory = instance.exports.memory.buffer.byteLength;
process.stderr.write(`status ${status} memory ${memory} node-peak-rss ${process.resourceUsage().maxRSS * 1024}\n`);
