'use strict';
// The worker of hashprobe.html: runs hashprobe, the WebAssembly module, as a
// program. It gives the module the few WASI calls it makes; standard input is
// what the page sends, standard output and error go back to the page.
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
//
// The session beside the pane is read here from the output as it is written
// (session_stream.js, which with shortening.js comes before this script in
// the worker's source), by the dialogue's texts and rules as the viewer's
// own page writer states them (the start message's dialogue, which the page
// carries, made at build time): the page is sent what is new with every
// batch of output. Its memory grows with the words and the steps, never
// with the output, so the view follows a session of any length.
//
// The messages between the worker and the page, and their fields, are in
// the table at the head of terminal.js. An output message's items are
// Uint8Arrays of bytes as written or, for a long line, {bytes, marks}: the
// bytes of it that are sent, joined, and each part that is not, as
// {at, elided, kind} (where among the bytes it stands, its count of free
// slots or bytes, 'free' or 'bytes'), one item for the line or for the part
// of it in the batch.
(function () {
  // WASI's error numbers that the calls here return.
  const ERRNO_SUCCESS = 0, ERRNO_BADF = 8, ERRNO_INVAL = 28, ERRNO_NOSYS = 52, ERRNO_SPIPE = 70;
  // A single write carries at most this much, as Linux's write(2) does, so
  // that the count written fits the 32-bit result.
  const MOST_WRITTEN = 0x7ffff000;
  // Lines up to this long reach the page whole; in a longer one, runs of free
  // slots and long stretches of other bytes are elided.
  const LINE_LIMIT = 16384;
  // Runs of free slots are elided as the pages elide them, and a batch
  // holds no more lines than the pane keeps (shortening.js).
  const { freeRun: freeRunShown, separatorsEnd, PANE_LINES, itemSize } = hashprobeShortening;
  const TEXT_KEPT = 2048;    // in a long line, bytes kept at each end of a stretch without separators
  const TRANSCRIPT_CAP = 64 * 1024 * 1024;  // bytes kept for "Save transcript"
  const BATCH_MS = 250;      // output goes to the page at most this often while the program runs
  const SLICE_MS = 100;      // the program runs this long at most before it lets the worker's loop in
  // Where asyncify keeps the unwound stack: below the module's data, which
  // the linker starts at 1024, in bytes nothing else uses.
  const UNWIND_DATA = 16, UNWIND_END = 1024;

  let instance = null, memory = null;
  // A run no pane shows (a second run of the same words, with another
  // size): its output is kept for Save transcript and read for its
  // session, but not cut into lines nor sent.
  let quiet = false;
  let inputChunks = [], inputEnded = false;
  let waiting = false, exited = false, yielding = false, sliceStart = 0;
  // The session read from standard output as it is written, and the bytes
  // of it read when the page was last sent what is new.
  let session = null, sessionSent = -1, sessionFailure = '';
  let written = 0;            // bytes written to standard output
  // The transcript, up to TRANSCRIPT_CAP: kept[0, keptBytes), in a buffer
  // that doubles as it fills.
  let kept = new Uint8Array(1 << 16);
  let keptBytes = 0, keptAll = true;  // false once a write did not fit under the cap
  let keptLines = 0;                   // line breaks in what is kept
  const NEWLINE = new Uint8Array([10]);

  // ---- Output to the page ----------------------------------------------------

  // The batch: its items, and where each of its lines ends among them.
  let items = [], lineEnds = [], dropped = 0, batchAt = 0, clockTicks = 0;
  // Where the batch's first item stands in the output, so that the page can
  // tell which step's lines an item belongs to (as bytes written: an
  // elided run stands for the bytes it leaves out: itemSize).
  let batchOffset = 0;
  // The line being written: its bytes while short, then its pieces.
  let lineBytes = [], lineLength = 0, longLine = false;
  // In a long line: separators pending in a run, and the stretch of other bytes.
  let freeRun = 0, textHead = [], textHeadLength = 0, textTail = null, textLength = 0;
  // The pieces of a long line not yet in the batch: the bytes shown and the
  // marks of what is elided among them. They go as one item, so that the
  // page is handed a long line as one piece, not one for each word and
  // separator (a listing of thousands of words).
  let longParts = [], longLength = 0, longMarks = [];

  // A piece of the output (bytes, or {elided, kind} in a long line) to the batch.
  function push(piece) {
    if (!longLine) { items.push(piece); return; }
    if (piece instanceof Uint8Array) {
      longParts.push(piece);
      longLength += piece.length;
    } else longMarks.push({ at: longLength, elided: piece.elided, kind: piece.kind });
  }
  // What has come of the long line so far, as an item of the batch.
  function closeLongPart() {
    if (!longParts.length && !longMarks.length) return;
    items.push({ bytes: concat(longParts), marks: longMarks });
    longParts = []; longLength = 0; longMarks = [];
  }
  function endOfLine() {
    lineEnds.push(items.length);
    // Keep the batch bounded: a long run of output keeps only its last
    // lines, cut now and then rather than at every line.
    if (lineEnds.length > 2 * PANE_LINES) trimBatch();
  }
  function trimBatch() {
    const excess = lineEnds.length - PANE_LINES;
    if (excess <= 0) return;
    const cut = lineEnds[excess - 1];
    for (let k = 0; k < cut; ++k) batchOffset += itemSize(items[k]);
    items = items.slice(cut);
    lineEnds = lineEnds.slice(excess);
    for (let k = 0; k < lineEnds.length; ++k) lineEnds[k] -= cut;
    dropped += excess;
  }
  function flushText() {
    if (textLength === 0) return;
    if (textLength <= 2 * TEXT_KEPT) {
      push(concat(textHead.concat(textTail ? [textTail.slice(textTail.length - (textLength - textHeadLength))] : [])));
    } else {
      push(concat(textHead));
      push({ elided: textLength - textHeadLength - textTail.length, kind: 'bytes' });
      push(textTail.slice());
    }
    textHead = []; textHeadLength = 0; textTail = null; textLength = 0;
  }
  function flushRun() {
    if (freeRun === 0) return;
    const shown = freeRunShown(freeRun);
    push(separatorBytes(shown.before));
    if (shown.elided) {
      push({ elided: shown.elided, kind: 'free' });
      push(separatorBytes(shown.after));
    }
    freeRun = 0;
  }
  // The bytes of n separators, ", " each, made once for each n.
  const separatorCache = new Map();
  function separatorBytes(n) {
    let bytes = separatorCache.get(n);
    if (!bytes) {
      bytes = new Uint8Array(2 * n);
      for (let k = 0; k < n; ++k) { bytes[2 * k] = 44; bytes[2 * k + 1] = 32; }
      separatorCache.set(n, bytes);
    }
    return bytes;
  }
  function concat(parts) {
    let n = 0;
    for (const p of parts) n += p.length;
    const out = new Uint8Array(n);
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out;
  }
  // Other bytes of a long line: the first and last TEXT_KEPT of each stretch.
  function addText(bytes, from, to) {
    if (from >= to) return;
    if (freeRun) flushRun();
    const n = to - from;
    if (textHeadLength < TEXT_KEPT) {
      const take = Math.min(n, TEXT_KEPT - textHeadLength);
      textHead.push(bytes.slice(from, from + take));
      textHeadLength += take;
    }
    // The tail: the last TEXT_KEPT bytes seen, including any of the head.
    const tailFrom = Math.max(from, to - TEXT_KEPT);
    const fresh = bytes.subarray(tailFrom, to);
    if (!textTail) textTail = new Uint8Array(0);
    const keep = Math.min(textTail.length, TEXT_KEPT - fresh.length);
    const tail = new Uint8Array(keep + fresh.length);
    tail.set(textTail.subarray(textTail.length - keep), 0);
    tail.set(fresh, keep);
    textTail = tail;
    textLength += n;
  }
  // One ", " of a long line: the first after a word is the word's own, the
  // others are free slots, counted into the run.
  function separator() {
    if (textLength) {
      flushText();
      push(separatorBytes(1));
    } else ++freeRun;
  }
  // A ',' that ended the last write of a long line: whether it begins a
  // separator is up to the next byte, which may come in the next write.
  let heldComma = false;
  const COMMA = new Uint8Array([44]);
  function releaseComma() {
    if (heldComma) { heldComma = false; addText(COMMA, 0, 1); }
  }
  // Bytes of a long line, from..to of bytes, with no line break among them.
  function addLong(bytes, from, to) {
    let i = from;
    if (heldComma && i < to) {
      heldComma = false;
      if (bytes[i] === 32) { separator(); ++i; } else addText(COMMA, 0, 1);
    }
    while (i < to) {
      // A run of ", " pairs, counted without copying.
      if (bytes[i] === 44 && i + 1 < to && bytes[i + 1] === 32) {
        separator();
        const j = separatorsEnd(bytes, i + 2, to);
        freeRun += (j - i - 2) / 2;
        i = j;
        continue;
      }
      if (bytes[i] === 44 && i + 1 === to) { heldComma = true; break; }
      let j = i + 1;
      while (j < to && !(bytes[j] === 44 && (j + 1 === to || bytes[j + 1] === 32))) ++j;
      addText(bytes, i, j);
      i = j;
    }
  }
  function finishLongLine() {
    releaseComma();
    flushRun();
    flushText();
    push(NEWLINE);
    closeLongPart();
    longLine = false;
  }
  // Standard output's bytes, as written, in order.
  function output(bytes) {
    let from = 0;
    while (from < bytes.length) {
      const newline = bytes.indexOf(10, from);
      const to = newline < 0 ? bytes.length : newline;
      if (!longLine && lineLength + (to - from) > LINE_LIMIT) {
        longLine = true;
        const before = concat(lineBytes);
        lineBytes = []; lineLength = 0;
        addLong(before, 0, before.length);
      }
      if (longLine) addLong(bytes, from, to);
      else if (newline >= 0 && lineLength === 0) {
        push(bytes.slice(from, newline + 1));  // a whole line in one write, as most are
        endOfLine();
        from = newline + 1;
        continue;
      } else { lineBytes.push(bytes.slice(from, to)); lineLength += to - from; }
      if (newline < 0) break;
      if (longLine) finishLongLine();
      else {
        lineBytes.push(NEWLINE);
        push(concat(lineBytes));
        lineBytes = []; lineLength = 0;
      }
      endOfLine();
      from = newline + 1;
    }
    scheduleBatch();
  }
  // The unfinished line so far, for a prompt: sent now, the rest comes later.
  function sendPartialLine() {
    if (!longLine && lineLength) {
      push(concat(lineBytes));
      lineBytes = []; lineLength = 0;
    }
  }
  // The worker's loop does not turn while the program runs, so the clock is
  // looked at here.
  function scheduleBatch() {
    if ((++clockTicks & 63) === 0 && performance.now() - batchAt >= BATCH_MS) sendBatch();
  }
  function sendBatch() {
    batchAt = performance.now();
    closeLongPart();
    if (!items.length && !dropped) {
      sendSession(false);
      return;
    }
    trimBatch();
    // The session first: the page learns where a new step's lines begin
    // before it is sent them, so that predict mode can hold them back.
    sendSession(false);
    if (!quiet) {
      postMessage({ type: 'output', items, offset: batchOffset, dropped, kept: keptBytes, keptLines,
                    complete: keptAll, cap: TRANSCRIPT_CAP });
    }
    for (const item of items) batchOffset += itemSize(item);
    items = [];
    lineEnds = [];
    dropped = 0;
  }

  // ---- The session -------------------------------------------------------------------

  // Standard output's bytes to the session as they are written. A fault of
  // the reader's own stops the session, not the program.
  function readOutput(bytes) {
    if (!session || sessionFailure) return;
    try {
      session.push(bytes);
    } catch (error) {
      sessionFailure = 'the session could not be read: ' + String(error && error.message || error);
    }
  }
  // What is new of the session to the page: when output has come since it
  // was last sent, or always (waiting, exit).
  function sendSession(always) {
    if (!session || (!always && written === sessionSent)) return;
    sessionSent = written;
    const message = Object.assign({ type: 'session' }, session.take());
    if (sessionFailure && !message.error) message.error = sessionFailure;
    postMessage(message);
  }

  // ---- The WASI calls ----------------------------------------------------------

  class Exit {
    constructor(status) { this.status = status; }
  }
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
      if (fd === 1) {
        written += length;
        if (keptAll && keptBytes + length <= TRANSCRIPT_CAP) {
          if (keptBytes + length > kept.length) {
            const larger = new Uint8Array(Math.min(TRANSCRIPT_CAP, Math.max(2 * kept.length, keptBytes + length)));
            larger.set(kept.subarray(0, keptBytes));
            kept = larger;
          }
          kept.set(bytes, keptBytes);
          keptBytes += length;
          for (let at = bytes.indexOf(10); at >= 0; at = bytes.indexOf(10, at + 1)) ++keptLines;
        } else keptAll = false;  // from here on nothing is kept: the saved transcript is cut
        readOutput(bytes);
        if (!quiet) output(bytes);
      } else {
        sendBatch();
        postMessage({ type: 'error', bytes: bytes.slice() });
      }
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
      const message = new TextEncoder().encode('hashprobe.html: the program stopped: ' + error.message + '\n');
      postMessage({ type: 'error', bytes: message });
      return finish(134);
    }
    if (e.asyncify_get_state() === 1) {
      e.asyncify_stop_unwind();
      waiting = true;
      sendPartialLine();
      sendBatch();
      if (yielding) {
        // Input is there: go on after the page's messages have had their turn.
        setTimeout(resume, 0);
        return;
      }
      sendSession(true);
      postMessage({ type: 'waiting' });
      return;
    }
    finish(0);  // _start returned: main returned 0, which WASI reports by returning
  }
  function finish(status) {
    exited = true;
    if (!longLine) sendPartialLine(); else finishLongLine();
    sendBatch();
    if (session) session.end();
    sendSession(true);
    postMessage({ type: 'exit', status });
  }

  function resume() {
    if (!waiting || exited) return;
    yielding = false;
    waiting = false;
    instance.exports.asyncify_start_rewind(UNWIND_DATA);
    run();
  }

  onmessage = async (event) => {
    const message = event.data;
    switch (message.type) {
      case 'start': {
        // The address's bytes go first, before any line typed while the
        // module compiles: those messages are handled during the waits below.
        if (message.input && message.input.length) inputChunks.push(message.input);
        quiet = Boolean(message.quiet);
        session = hashprobeSessionStream.create(message.dialogue);
        const module = await WebAssembly.compile(message.module);
        instance = await WebAssembly.instantiate(module, imports);
        memory = instance.exports.memory;
        run();
        break;
      }
      case 'input':
        if (inputEnded || exited) break;
        if (message.bytes.length) inputChunks.push(message.bytes);
        resume();
        break;
      case 'end':
        inputEnded = true;
        resume();
        break;
      case 'save':
        postMessage({ type: 'transcript', chunks: [kept.slice(0, keptBytes)], complete: keptAll, written,
                      cap: TRANSCRIPT_CAP });
        break;
    }
  };
})();
