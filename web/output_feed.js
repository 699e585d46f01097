'use strict';
// What hashprobe.html's worker makes of the program's standard output: the
// bytes as written, cut into the pane's items and sent to the page in
// batches; the transcript kept for Save transcript; and the session, read
// from the same bytes (session_stream.js) and sent with every batch. No
// document is needed here, nor a worker: the worker (worker.js) makes one
// feed for a run, hands it every write, and tells it when the program
// pauses and when it ends; the feed says what goes to the page through
// post. node loads this file to test it. The page's script holds it too,
// for the cap on a saved transcript that its footer states.
//
// An output message's items are Uint8Arrays of bytes as written or, for a
// long line, {bytes, marks}: the bytes of it that are sent, joined, and
// each part that is not, as {at, elided, kind} (where among the bytes it
// stands, its count of free slots or bytes, 'free' or 'bytes'), one item
// for the line or for the part of it in the batch.
//
// A feed's invariants, and how each holds:
// 1. The items stand for the output cut so far, in order, each byte once:
//    a batch's offset is the size (itemSize) of every item before its
//    first, sent or let go, so the page knows which step's lines an item
//    belongs to. offset grows by an item's size when the item is let go
//    (trimBatch) or sent (sendBatch), and at no other time.
// 2. A line of at most LINE_LIMIT bytes reaches the page whole, as one
//    item of its bytes, however the writes cut it; only a wait within it
//    (a prompt) sends the part before the wait then (sendPartialLine).
// 3. A longer line comes as {bytes, marks}, the same however the writes
//    cut it: each run of free slots as freeRun (shortening.js) shows it,
//    each stretch of other bytes longer than 2 * TEXT_KEPT as its first and
//    last TEXT_KEPT bytes with a mark for the rest. A ',' that ends a write
//    is held until the next byte says whether it begins a separator
//    (heldComma); a run is counted, never copied.
// 4. A batch holds at most PANE_LINES whole lines, the last ones; the
//    lines let go before them are counted in its dropped: trimBatch when
//    it is sent, and whenever the lines reach twice that, which bounds the
//    memory of a long run.
// 5. The transcript kept is the output's beginning, in whole writes: a
//    write that does not fit under TRANSCRIPT_CAP is not kept, nor any
//    after it (keptAll), so a saved transcript is cut, never holed.
// 6. The session reads every byte written, quiet or not, and what is new
//    of it goes to the page before a batch's output (sendBatch), so that
//    the page learns where a new step's lines begin before it is sent
//    them; at a wait and at the exit it goes whether or not it is new.
const hashprobeOutputFeed = (function (shortening) {
  // Lines up to this long reach the page whole; in a longer one, runs of free
  // slots and long stretches of other bytes are elided.
  const LINE_LIMIT = 16384;
  // Runs of free slots are elided as the pages elide them, and a batch
  // holds no more lines than the pane keeps (shortening.js).
  const { freeRun: freeRunShown, separatorsEnd, PANE_LINES, itemSize } = shortening;
  const TEXT_KEPT = 2048;    // in a long line, bytes kept at each end of a stretch without separators
  const TRANSCRIPT_CAP = 64 * 1024 * 1024;  // bytes kept for "Save transcript"
  const BATCH_MS = 250;      // output goes to the page at most this often while the program runs
  const NEWLINE = new Uint8Array([10]);
  const COMMA = new Uint8Array([44]);

  function concat(parts) {
    let n = 0;
    for (const p of parts) n += p.length;
    const out = new Uint8Array(n);
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out;
  }

  // The feed of one run. post(message) takes each message to the page;
  // session reads the output (session_stream.js's reader: push, take,
  // end), or is null; quiet is a run no pane shows (a second run of the
  // same words, with another size), whose output is kept for Save
  // transcript and read for its session, but not cut into lines nor sent;
  // now() is the clock, in milliseconds, by which batches are paced.
  function create({ post, session = null, quiet = false, now }) {
    let sessionSent = -1, sessionFailure = '';  // the bytes read when the page was last sent the session
    let written = 0;            // bytes written to standard output
    // The transcript, up to TRANSCRIPT_CAP: kept[0, keptBytes), in a buffer
    // that doubles as it fills.
    let kept = new Uint8Array(1 << 16);
    let keptBytes = 0, keptAll = true;  // false once a write did not fit under the cap (5)
    let keptLines = 0;                   // line breaks in what is kept

    // ---- Output to the page ----------------------------------------------------

    // The batch: its items, and where each of its lines ends among them.
    let items = [], lineEnds = [], dropped = 0, batchAt = 0, clockTicks = 0;
    // Where the batch's first item stands in the output (1), as bytes
    // written: an elided run stands for the bytes it leaves out (itemSize).
    let batchOffset = 0;
    // The line being written: its bytes while short (a long line's go to longBytes).
    let lineBytes = [], lineLength = 0, longLine = false;
    // The long line's bytes shown, not yet in the batch, are copied into
    // one buffer as they come (longBytes[0, longLength)), and the marks of
    // what is elided among them kept beside it: they go as one item, so
    // that the page is handed a long line as one piece, not one for each
    // word and separator (a listing of thousands of words), and a word
    // costs a copy of its bytes, nothing allocated.
    let longBytes = new Uint8Array(1 << 16), longLength = 0, longMarks = [];
    // In a long line: separators pending in a run, and the stretch of other
    // bytes being written: it begins at textAt in longBytes and is
    // textLength bytes long. Up to 2 * TEXT_KEPT of them lie there whole;
    // past that, its first TEXT_KEPT and then its last TEXT_KEPT.
    let freeRun = 0, textAt = 0, textLength = 0;

    function makeRoom(n) {
      if (longLength + n <= longBytes.length) return;
      const larger = new Uint8Array(Math.max(2 * longBytes.length, longLength + n));
      larger.set(longBytes.subarray(0, longLength));
      longBytes = larger;
    }
    function appendLong(bytes, from, to) {
      const n = to - from;
      makeRoom(n);
      // A word's few bytes cost less copied one by one than through a view.
      if (n <= 16) for (let k = from; k < to; ++k) longBytes[longLength++] = bytes[k];
      else {
        longBytes.set(n === bytes.length ? bytes : bytes.subarray(from, to), longLength);
        longLength += n;
      }
    }
    // n separators, ", " each.
    function appendSeparators(n) {
      makeRoom(2 * n);
      for (let k = 0; k < n; ++k) { longBytes[longLength++] = 44; longBytes[longLength++] = 32; }
    }
    // A piece of the output (bytes, or {elided, kind} in a long line) to the batch.
    function push(piece) {
      if (!longLine) items.push(piece);
      else if (piece instanceof Uint8Array) appendLong(piece, 0, piece.length);
      else longMarks.push({ at: longLength, elided: piece.elided, kind: piece.kind });
    }
    // What is settled of the long line so far, as an item of the batch: a
    // stretch still being written stays, moved to the buffer's start, since
    // what of it is shown is not known until it ends.
    function closeLongPart() {
      const settled = textLength ? textAt : longLength;
      if (!settled && !longMarks.length) return;
      items.push({ bytes: longBytes.slice(0, settled), marks: longMarks });
      longBytes.copyWithin(0, settled, longLength);
      longLength -= settled; textAt = 0; longMarks = [];
    }
    function endOfLine() {
      lineEnds.push(items.length);
      // Keep the batch bounded (4): a long run of output keeps only its
      // last lines, cut now and then rather than at every line.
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
      if (textLength > 2 * TEXT_KEPT) {
        longMarks.push({ at: textAt + TEXT_KEPT, elided: textLength - 2 * TEXT_KEPT, kind: 'bytes' });
      }
      textLength = 0;
    }
    function flushRun() {
      if (freeRun === 0) return;
      const shown = freeRunShown(freeRun);
      appendSeparators(shown.before);
      if (shown.elided) {
        push({ elided: shown.elided, kind: 'free' });
        appendSeparators(shown.after);
      }
      freeRun = 0;
    }
    // Other bytes of a long line: the first and last TEXT_KEPT of each stretch.
    function addText(bytes, from, to) {
      if (from >= to) return;
      if (freeRun) flushRun();
      if (textLength === 0) textAt = longLength;
      const whole = Math.min(to, from + Math.max(0, 2 * TEXT_KEPT - textLength));
      // While the stretch is short, its bytes as they come.
      appendLong(bytes, from, whole);
      textLength += whole - from;
      if (whole === to) return;
      // Past that, the last TEXT_KEPT after the first: what is kept of the
      // tail so far moves up, and the newest bytes follow it.
      const n = to - whole, tailAt = textAt + TEXT_KEPT;
      const keep = Math.max(0, TEXT_KEPT - n);
      longBytes.copyWithin(tailAt, tailAt + TEXT_KEPT - keep, tailAt + TEXT_KEPT);
      longBytes.set(bytes.subarray(to - (TEXT_KEPT - keep), to), tailAt + keep);
      textLength += n;
    }
    // One ", " of a long line: the first after a word is the word's own, the
    // others are free slots, counted into the run.
    function separator() {
      if (textLength) {
        flushText();
        appendSeparators(1);
      } else ++freeRun;
    }
    // A ',' that ended the last write of a long line: whether it begins a
    // separator is up to the next byte, which may come in the next write (3).
    let heldComma = false;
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
    // The unfinished line so far, for a prompt: sent now, the rest comes later (2).
    function sendPartialLine() {
      if (!longLine && lineLength) {
        push(concat(lineBytes));
        lineBytes = []; lineLength = 0;
      }
    }
    // The worker's loop does not turn while the program runs, so the clock is
    // looked at here.
    function scheduleBatch() {
      if ((++clockTicks & 63) === 0 && now() - batchAt >= BATCH_MS) sendBatch();
    }
    function sendBatch() {
      batchAt = now();
      closeLongPart();
      if (!items.length && !dropped) {
        sendSession(false);
        return;
      }
      trimBatch();
      // The session first (6).
      sendSession(false);
      if (!quiet) {
        post({ type: 'output', items, offset: batchOffset, dropped, kept: keptBytes, keptLines,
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
      post(message);
    }

    return {
      // A write to standard output, its bytes: kept (5), read (6) and,
      // unless quiet, cut into items. The bytes are only read here: they
      // may be a view of the program's memory.
      write(bytes) {
        const length = bytes.length;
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
      },
      // What has come so far to the page, the session's news before it:
      // before standard error's bytes, say, which go beside standard output's.
      sendBatch,
      // The program has stopped for now: for input (forInput), or at a
      // slice's end, to go on once the worker's loop has turned. The line
      // so far goes, a prompt whole, and at a wait the session whatever it
      // is (6).
      paused(forInput) {
        sendPartialLine();
        sendBatch();
        if (forInput) sendSession(true);
      },
      // The program has ended: the last line, the rest of the batch and the
      // session's end.
      end() {
        if (!longLine) sendPartialLine(); else finishLongLine();
        sendBatch();
        if (session) session.end();
        sendSession(true);
      },
      // The transcript kept, for Save transcript.
      save() {
        post({ type: 'transcript', chunks: [kept.slice(0, keptBytes)], complete: keptAll, written,
               cap: TRANSCRIPT_CAP });
      },
    };
  }

  return Object.freeze({ create, LINE_LIMIT, TEXT_KEPT, TRANSCRIPT_CAP, BATCH_MS });
})(typeof hashprobeShortening === 'object' ? hashprobeShortening : require('../page/rules/shortening.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeOutputFeed;
