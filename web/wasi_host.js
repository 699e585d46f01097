'use strict';
// The host that hashprobe.html's worker runs hashprobe, the WebAssembly
// module, in, as a program: the few WASI calls the module makes, with
// standard input what it is given and standard output and error handed on
// as written; the module's memory; and the program's run, its waits for
// input, its slices, its exit and a trap. What becomes of the output is the
// worker's (worker.js, through output_feed.js).
//
// The program keeps running while it waits for input, as at a terminal. A
// worker cannot block without SharedArrayBuffer (which a page from file://
// does not get), so the module is built with Binaryen's asyncify: when fd_read
// finds no input, it unwinds the program's stack into a buffer and returns to
// the worker's event loop; when input arrives, the same call is made again
// from the saved stack and returns the bytes. This works in every browser.
//
// A long run (many words pasted at once) is cut into slices the same way:
// every so often fd_read unwinds though input is there, so that the output
// so far and the session reach the page while the program goes on.
const hashprobeWasiHost = (function () {
  // WASI's error numbers that the calls here return.
  const ERRNO_SUCCESS = 0, ERRNO_BADF = 8, ERRNO_INVAL = 28, ERRNO_NOSYS = 52, ERRNO_SPIPE = 70;
  // A single write carries at most this much, as Linux's write(2) does, so
  // that the count written fits the 32-bit result.
  const MOST_WRITTEN = 0x7ffff000;
  const SLICE_MS = 100;      // the program runs this long at most before it lets the worker's loop in
  // Where asyncify keeps the unwound stack: below the module's data, which
  // the linker starts at 1024, in bytes nothing else uses.
  const UNWIND_DATA = 16, UNWIND_END = 1024;

  class Exit {
    constructor(status) { this.status = status; }
  }

  // A host for one run of the program, which tells `events` what it does:
  //   stdout(bytes), stderr(bytes)  a write's bytes, as a view of the
  //                                 module's memory, good only during the call
  //   trapped(bytes)                the program crashed: a line that says so
  //   paused(forInput)              the program has unwound: to wait for
  //                                 input, or at a slice's end (it goes on by
  //                                 itself once the worker's loop has turned)
  //   exited(status)                the program has ended
  function create(events) {
    let instance = null, memory = null;
    let inputChunks = [], inputEnded = false;
    let waiting = false, exited = false, yielding = false, sliceStart = 0;

    // ---- The WASI calls ----------------------------------------------------------

    // Views of the module's memory, made again only when it has grown.
    let viewedBuffer = null, memoryData = null, memoryBytes = null;
    function refreshViews() {
      if (memory.buffer === viewedBuffer) return;
      viewedBuffer = memory.buffer;
      memoryData = new DataView(viewedBuffer);
      memoryBytes = new Uint8Array(viewedBuffer);
    }
    const dataView = () => { refreshViews(); return memoryData; };
    const bytesOf = () => { refreshViews(); return memoryBytes; };

    function fd_write(fd, iovs, count, writtenAt) {
      if (fd !== 1 && fd !== 2) return ERRNO_BADF;
      const v = dataView(), u = bytesOf();
      let total = 0;
      for (let k = 0; k < count && total < MOST_WRITTEN; ++k) {
        const at = v.getUint32(iovs + 8 * k, true);
        const length = Math.min(v.getUint32(iovs + 8 * k + 4, true), MOST_WRITTEN - total);
        if (length === 0) continue;
        const bytes = u.subarray(at, at + length);
        if (fd === 1) events.stdout(bytes); else events.stderr(bytes);
        total += length;
      }
      v.setUint32(writtenAt, total, true);  // nothing here grows the memory
      return ERRNO_SUCCESS;
    }

    function fd_read(fd, iovs, count, readAt) {
      const e = instance.exports;
      if (e.asyncify_get_state() === 2) e.asyncify_stop_rewind();  // back from the wait: input has come
      if (fd !== 0) return ERRNO_BADF;
      const slow = performance.now() - sliceStart >= SLICE_MS;
      if ((!inputChunks.length && !inputEnded) || slow) {
        // Nothing to read, or the slice is up: unwind to the worker's loop.
        yielding = inputChunks.length > 0 || inputEnded;
        const v = dataView();
        v.setUint32(UNWIND_DATA, UNWIND_DATA + 8, true);
        v.setUint32(UNWIND_DATA + 4, UNWIND_END, true);
        e.asyncify_start_unwind(UNWIND_DATA);
        return 0;
      }
      const v = dataView(), u = bytesOf();
      let total = 0;
      for (let k = 0; k < count && inputChunks.length; ++k) {
        const at = v.getUint32(iovs + 8 * k, true);
        let room = v.getUint32(iovs + 8 * k + 4, true);
        while (room > 0 && inputChunks.length) {
          const chunk = inputChunks[0];
          const n = Math.min(room, chunk.length);
          u.set(chunk.subarray(0, n), at + (v.getUint32(iovs + 8 * k + 4, true) - room));
          room -= n;
          total += n;
          if (n === chunk.length) inputChunks.shift(); else inputChunks[0] = chunk.subarray(n);
        }
      }
      v.setUint32(readAt, total, true);
      return ERRNO_SUCCESS;
    }

    const imports = {
      wasi_snapshot_preview1: {
        fd_write,
        fd_read,
        fd_close: () => ERRNO_SUCCESS,
        fd_seek: () => ERRNO_SPIPE,
        fd_fdstat_get: () => ERRNO_NOSYS,
        // The console waits in poll(2) only for a descriptor that said "try
        // again", which none here does.
        poll_oneoff: () => ERRNO_NOSYS,
        proc_exit: (status) => { throw new Exit(status); },
        args_sizes_get: (countAt, sizeAt) => { dataView().setUint32(countAt, 0, true); dataView().setUint32(sizeAt, 0, true); return 0; },
        args_get: () => ERRNO_SUCCESS,
        environ_sizes_get: (countAt, sizeAt) => { dataView().setUint32(countAt, 0, true); dataView().setUint32(sizeAt, 0, true); return 0; },
        environ_get: () => ERRNO_SUCCESS,
        clock_time_get: () => ERRNO_INVAL,
        random_get: () => ERRNO_NOSYS,
      },
    };

    // ---- Running and resuming -------------------------------------------------------

    // Runs the program from where it stands until it exits or waits for input.
    function run() {
      const e = instance.exports;
      sliceStart = performance.now();
      try {
        e._start();
      } catch (error) {
        if (error instanceof Exit) return finish(error.status);
        // A trap: the program crashed, which it never should.
        events.trapped(new TextEncoder().encode('hashprobe.html: the program stopped: ' + error.message + '\n'));
        return finish(134);
      }
      if (e.asyncify_get_state() === 1) {
        e.asyncify_stop_unwind();
        waiting = true;
        events.paused(!yielding);
        // Input is there: go on after the page's messages have had their turn.
        if (yielding) setTimeout(resume, 0);
        return;
      }
      finish(0);  // _start returned: main returned 0, which WASI reports by returning
    }
    function finish(status) {
      exited = true;
      events.exited(status);
    }

    function resume() {
      if (!waiting || exited) return;
      yielding = false;
      waiting = false;
      instance.exports.asyncify_start_rewind(UNWIND_DATA);
      run();
    }

    return {
      // Compiles the module's bytes and runs the program until it first
      // pauses or ends. Input given meanwhile waits for it.
      async start(moduleBytes) {
        const module = await WebAssembly.compile(moduleBytes);
        instance = await WebAssembly.instantiate(module, imports);
        memory = instance.exports.memory;
        run();
      },
      // Bytes of standard input, read once the program asks; none after
      // the input's end or the program's.
      input(bytes) {
        if (inputEnded || exited) return;
        if (bytes.length) inputChunks.push(bytes);
        resume();
      },
      // The end of standard input: fd_read gives 0 bytes from here on.
      end() {
        inputEnded = true;
        resume();
      },
    };
  }

  return Object.freeze({ create });
})();
