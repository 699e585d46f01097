// Runs a WASI preview-1 command under node's WASI as a program: standard
// input, output and error are this process's own, and its exit status is the
// module's. The tests take it as the command that runs hashprobe.wasm, as
// they take Wine for hashprobe.exe:
//   node tests/wasi_run.mjs PATH/hashprobe.wasm [ARGUMENTS...]
// node says once that its WASI is experimental; that warning is not the
// program's, so it is kept off standard error.
process.removeAllListeners('warning');
process.on('warning', (warning) => {
  if (warning.name !== 'ExperimentalWarning') process.stderr.write(`${warning.name}: ${warning.message}\n`);
});

// node 20's WASI calls, made fast by V8, keep using the module's memory where
// it was before the memory grew (a 24 MiB word is enough for a crash); the
// ordinary calls look it up each time.
(await import('node:v8')).setFlagsFromString('--no-turbo-fast-api-calls');
const { WASI } = await import('node:wasi');
const { readFile } = await import('node:fs/promises');

const [program, ...args] = process.argv.slice(2);
if (!program) {
  process.stderr.write('usage: wasi_run.mjs MODULE.wasm [ARGUMENTS...]\n');
  process.exit(2);
}
let module;
try {
  module = await WebAssembly.compile(await readFile(program));
} catch (error) {
  process.stderr.write(`wasi_run.mjs: ${program}: ${error.message}\n`);
  process.exit(2);
}
const wasi = new WASI({ version: 'preview1', args: [program, ...args], env: {}, returnOnExit: true });
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
try {
  process.exitCode = wasi.start(instance);
} catch (error) {
  // A trap (abort, unreachable code, memory out of bounds) is a crash, told
  // apart from every status the program gives as a signal's death would be.
  process.stderr.write(`wasi_run.mjs: ${program}: ${error.message}\n`);
  process.exitCode = 134;
}
