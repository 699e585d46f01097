// Runs the viewer's page writer, built for WebAssembly as a WASI command
// (view_data.cpp), under node at build time, its standard output to a file:
// the viewer's page for a session not begun and the dialogue's texts, which
// hashprobe.html carries as data. So the browser needs nothing of the
// viewer's C++ at run time, nor the WebAssembly exception handling that the
// page writer, which throws, is built with.
//
//   node make_view_data.mjs VIEW-DATA.wasm OUTPUT.json
import { closeSync, openSync, readFileSync, renameSync } from 'node:fs';
import { WASI } from 'node:wasi';

// node says once that its WASI is experimental: not this tool's to say.
process.removeAllListeners('warning');
const [modulePath, output] = process.argv.slice(2);
if (!output) {
  process.stderr.write('usage: make_view_data.mjs VIEW-DATA.wasm OUTPUT.json\n');
  process.exit(2);
}
const file = openSync(output + '.new', 'w');
const wasi = new WASI({ version: 'preview1', args: ['view_data'], env: {}, stdout: file, returnOnExit: true });
const module = await WebAssembly.compile(readFileSync(modulePath));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
const status = wasi.start(instance);
closeSync(file);
if (status !== 0) {
  process.stderr.write('make_view_data.mjs: the page writer ended with status ' + status + '\n');
  process.exit(1);
}
const data = JSON.parse(readFileSync(output + '.new', 'utf8'));
if (typeof data.page !== 'string' || !data.page.includes('<script type="application/json" id="session">') || !data.dialogue.texts) {
  process.stderr.write('make_view_data.mjs: the page writer wrote no page and dialogue\n');
  process.exit(1);
}
renameSync(output + '.new', output);
