'use strict';
// The worker of hashprobe.html: runs hashprobe, the WebAssembly module, as a
// program, and sends the page what it writes. Standard input is what the
// page sends. The worker's one script joins, in this order, the viewer's
// escapes.js, shortening.js and session_stream.js, then output_feed.js,
// wasi_host.js and this file (web/CMakeLists.txt lists them), each a global
// of its own:
//
// - wasi_host.js runs the program: the WASI calls the module makes, its
//   waits for input (asyncify's unwind and rewind), the slices of a long
//   run, its exit and a trap;
// - output_feed.js makes of standard output what the page is sent: the
//   pane's lines in batches, the transcript kept for Save transcript, and
//   the session, read as the output is written by the dialogue's texts and
//   rules as the viewer's own page writer states them (the start message's
//   dialogue, which the page carries, made at build time). Its memory grows
//   with the words and the steps, never with the output, so the view
//   follows a session of any length;
// - this file wires the two to the page's messages.
//
// The messages between the worker and the page, and their fields, are in
// the table at the head of terminal.js.
(function () {
  // The feed of this run's output, made by the start message, which the
  // page sends before any other.
  let feed = null;
  const host = hashprobeWasiHost.create({
    stdout: (bytes) => feed.write(bytes),
    // Standard error goes beside what standard output has written before it.
    stderr: (bytes) => {
      feed.sendBatch();
      postMessage({ type: 'error', bytes: bytes.slice() });
    },
    trapped: (bytes) => postMessage({ type: 'error', bytes }),
    paused: (forInput) => {
      feed.paused(forInput);
      if (forInput) postMessage({ type: 'waiting' });
    },
    exited: (status) => {
      feed.end();
      postMessage({ type: 'exit', status });
    },
  });

  onmessage = async (event) => {
    const message = event.data;
    switch (message.type) {
      case 'start': {
        // The address's bytes go first, before any line typed while the
        // module compiles: those messages are handled during the wait below.
        if (message.input) host.input(message.input);
        feed = hashprobeOutputFeed.create({
          post: (out) => postMessage(out),
          session: hashprobeSessionStream.create(message.dialogue),
          quiet: Boolean(message.quiet),
          now: () => performance.now(),
        });
        await host.start(message.module);
        break;
      }
      case 'input':
        host.input(message.bytes);
        break;
      case 'end':
        host.end();
        break;
      case 'save':
        feed.save();
        break;
    }
  };
})();
