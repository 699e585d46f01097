// Checks that a WebAssembly build of hashprobe is a WASI preview-1 command
// that any WASI runtime can run: it imports nothing but WASI's functions,
// and exports its memory and the entry point _start.
//   node wasm_module_test.mjs PATH/hashprobe.wasm
import { readFileSync } from 'node:fs';
import nodeKit from './node_kit.js';

const module = new WebAssembly.Module(readFileSync(process.argv[2]));
const check = nodeKit.checker();
const { expect } = check;

const imports = WebAssembly.Module.imports(module);
expect('modules imported from', [...new Set(imports.map((i) => i.module))], ['wasi_snapshot_preview1']);
expect('kinds imported', [...new Set(imports.map((i) => i.kind))], ['function']);
const exports = WebAssembly.Module.exports(module).map((e) => `${e.kind} ${e.name}`).sort();
expect('entry point', exports.includes('function _start'), true);
expect('memory', exports.includes('memory memory'), true);
check.done();
