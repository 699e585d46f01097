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
// HASHPROBE_WASM_MEMORY=BYTES caps the module's memory, as an address-space
// limit caps a native program's, for the tests of running out of memory.
const limit = Number(process.env.HASHPROBE_WASM_MEMORY || 0);
let module;
try {
  const bytes = await readFile(program);
  module = await WebAssembly.compile(limit > 0 ? withMemoryLimit(bytes, Math.floor(limit / 65536)) : bytes);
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

// The module's bytes with its own memory's maximum set to pages (64 KiB each).
function withMemoryLimit(bytes, pages) {
  const uleb = (at) => {
    let value = 0, shift = 0, byte;
    do { byte = bytes[at++]; value += (byte & 0x7f) * 2 ** shift; shift += 7; } while (byte & 0x80);
    return [value, at];
  };
  const encode = (value) => {
    const out = [];
    do { let byte = value % 128; value = Math.floor(value / 128); if (value) byte |= 0x80; out.push(byte); } while (value);
    return out;
  };
  for (let at = 8; at < bytes.length;) {
    const id = bytes[at];
    const [size, payload] = uleb(at + 1);
    if (id === 5) {  // the memory section: one memory, its limits
      let [count, p] = uleb(payload);
      const flags = bytes[p++];
      let minimum;
      [minimum, p] = uleb(p);
      if (count !== 1 || (flags & ~1) !== 0) throw new Error('a memory this runner cannot limit');
      const body = [1, ...encode(Math.min(minimum, pages)), ...encode(pages)];
      const section = [5, ...encode(body.length + 1), 1, ...body];
      return Buffer.concat([bytes.subarray(0, at), Buffer.from(section), bytes.subarray(payload + size)]);
    }
    at = payload + size;
  }
  throw new Error('no memory section');
}
