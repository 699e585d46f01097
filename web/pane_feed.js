'use strict';
// What of the program's output reaches the browser page's pane, and what
// the page tells of it. The worker sends the output in batches of items
// (bytes as written, or a long line's part as { bytes, marks }: see
// page/rules/shortening.js) and the session it reads from them in deltas; the
// frame says which step predict mode asks about. A feed shows each item,
// by the callback it was made with, or holds it back, and says how far the
// pane has got: the output's bytes and lines shown, the session as far as
// that, the program's waits, the lines let go and the bytes kept. No
// document is needed here; node loads this file to test it. The page
// (terminal.js) gives a feed what comes, and pane.js draws what it shows.
//
// A feed's invariants, and how each holds:
// 1. The pane is shown the output in order, each byte once: an item shows
//    only when nothing is held (offer), and what is held is offered again
//    in the order it came, each item with its offset in the output
//    (release); offsets only grow, as the worker sends them.
// 2. In predict mode nothing from the start of the step asked about
//    (holdFrom) on shows: an item that ends by then shows, one that begins
//    there or later is held, and bytes that straddle it show their head and
//    hold their tail, which stands at the limit. A long line's part is
//    never cut: its size counts the bytes its marks leave out (itemSize),
//    and it waits whole.
// 3. Held items go as soon as the limit moves past them: when the frame
//    says what it asks (ask), and when a step's start comes with the
//    session (session); each time, released is called, once, if any was
//    held.
// 4. Nothing told goes past what the pane shows: toldBytes stops at the
//    first byte held, or at the limit, whichever is first; a wait is told
//    once the output before it is (told); the session told (sessionTold)
//    has the steps that begin before that, and their words, and its bytes
//    and lines stop there too; and while any line is held, the lines let
//    go get no count (droppedText), since they may be of the steps held.
// 5. A merged session shares no array with a delta (mergeDelta): the
//    merged one grows as more deltas come, and a delta, which may be sent
//    on as it is, never changes.
const hashprobePaneFeed = (function (shortening) {
  // An item's bytes in the output: a long line's elided parts count the bytes they stand for.
  const { itemSize } = shortening;
  // The fields of a session's delta that add to what came before; the
  // others stand for the session as a whole, the latest of them kept.
  const GROWING = ['words', 'steps', 'retries'];

  // A session's deltas, merged: into (null for none yet) with delta's news,
  // as a new object the first time, else into itself (5).
  function mergeDelta(into, delta) {
    const fresh = !into;
    if (fresh) into = {};
    for (const [key, value] of Object.entries(delta)) {
      if (fresh || !GROWING.includes(key)) into[key] = Array.isArray(value) ? value.slice() : value;
      else if (value) for (const v of value) into[key].push(v);
    }
    if (fresh) for (const key of GROWING) if (!Array.isArray(into[key])) into[key] = [];
    return into;
  }

  const count = (n) => n.toLocaleString('en');
  const plural = (n, one, more) => count(n) + ' ' + (n === 1 ? one : more);
  const mebibytes = (bytes) => (bytes / (1024 * 1024)).toLocaleString('en') + ' MiB';

  // The line breaks an item shows: every one in bytes; a long line's part
  // ends the line when its last byte is one.
  function linesOf(item) {
    if (!(item instanceof Uint8Array)) return item.bytes[item.bytes.length - 1] === 10 ? 1 : 0;
    let lines = 0;
    for (let at = item.indexOf(10); at >= 0; at = item.indexOf(10, at + 1)) ++lines;
    return lines;
  }

  // A feed for one session of the program. predict: whether predict mode
  // holds from the first step before the frame has said what it asks.
  // show(item): draw an item of the output, after those drawn before it.
  // clear(): let go of every line the pane holds, and give how many of them
  // were the program's output. released(): held items were offered again.
  function create({ predict = false, show, clear, released }) {
    let asked = { on: Boolean(predict), first: 1 };  // from the frame: predict mode, and the first step it asks about
    let stepStarts = [], openStepStart = -1;       // where each step's lines start in the output
    let held = [];               // output items held back: { item, offset } (2)
    let shownOffset = 0;         // output bytes shown or held so far
    let toldLines = 0;           // line breaks in the output shown, or let go
    let waitsAt = [];            // the program's waits not yet told: { offset in the output, ms }
    let waitsTold = 0, firstWaitMs = null;
    let sessionKept = null;      // the session's deltas, all of them, merged
    let sessionBytes = -1;       // the output's bytes the session has read; none before its first delta
    // Lines of the program's output let go from the pane; of the transcript
    // the worker keeps for Save transcript, its whole lines, whether it is
    // all of what was written, the cap it keeps to and its bytes.
    let droppedLines = 0, keptLines = 0, keptAll = true, cap = 0, kept = 0;

    // Where the pane stops showing the program's output: in predict mode, at
    // the start of the first step not yet answered, or of the step being
    // written when every one so far is; else nowhere.
    function holdFrom() {
      if (!asked.on) return Infinity;
      const first = asked.first;
      if (first - 1 < stepStarts.length) return stepStarts[first - 1];
      return openStepStart >= 0 ? openStepStart : Infinity;
    }
    function shown(item) {
      toldLines += linesOf(item);
      show(item);
    }
    // Shows what is not held back, in order; the rest waits (1, 2).
    function offer(item, offset) {
      if (held.length) { held.push({ item, offset }); return; }
      const limit = holdFrom(), size = itemSize(item);
      if (offset + size <= limit) { shown(item); return; }
      if (offset < limit && item instanceof Uint8Array) {
        shown(item.subarray(0, limit - offset));
        held.push({ item: item.subarray(limit - offset), offset: limit });
        return;
      }
      held.push({ item, offset });
    }
    // The held items offered again, in order, once the limit may have moved (3).
    function release() {
      if (!held.length) return;
      const waiting = held;
      held = [];
      for (const { item, offset } of waiting) offer(item, offset);
      released();
    }
    // The output's bytes the pane shows: up to what is held back (and never
    // past where it stops), or all so far (4).
    const toldBytes = () => (held.length ? Math.min(held[0].offset, holdFrom()) : shownOffset);
    // How many steps begin before offset in the output; their starts are in order.
    function stepsBefore(offset) {
      let low = 0, high = stepStarts.length;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (stepStarts[middle] < offset) low = middle + 1; else high = middle;
      }
      return low;
    }

    return {
      // A batch of output: the kept transcript's counts, the lines let go
      // before it, and its items, from its offset, or on from the last
      // batch's end. Lines between those shown and these were let go: so
      // are those shown. The line in progress is the first of the lines
      // let go, and what was held of them is let go too.
      output(message) {
        keptLines = message.keptLines;
        keptAll = message.complete;
        cap = message.cap;
        if (message.dropped) {
          droppedLines += clear() + message.dropped;
          toldLines += message.dropped;
          held = [];
        }
        let offset = message.offset !== undefined ? message.offset : shownOffset;
        for (const item of message.items) {
          offer(item, offset);
          offset += itemSize(item);
        }
        shownOffset = offset;
        kept = message.kept;
      },
      // Lines of the program's output that the pane let go of to keep its length.
      letGo(lines) { droppedLines += lines; },
      // What is new of the session: the starts of its steps, and its deltas merged (3).
      session(delta) {
        for (const start of delta.stepStarts || []) stepStarts.push(start);
        if (delta.openStepStart !== undefined) openStepStart = delta.openStepStart;
        sessionKept = mergeDelta(sessionKept, delta);
        sessionBytes = delta.bytes;
        release();
      },
      // What the frame asks, { on, first }: predict mode, and the first step asked about (3).
      ask({ on, first }) {
        asked = { on: Boolean(on), first };
        release();
      },
      // The program waits for input, ms from the page's start: told once the output so far shows (4).
      waiting(ms) { waitsAt.push({ offset: shownOffset, ms }); },
      // What the page tells now, the waits that have come in sight counted:
      // the output's bytes shown, the waits told and when the first was,
      // whether any line is held, and, once the session has begun, the steps
      // and bytes the view has been sent, as far as the pane shows them.
      told() {
        const bytes = toldBytes();
        while (waitsAt.length && waitsAt[0].offset <= bytes) {
          const { ms } = waitsAt.shift();
          if (firstWaitMs === null) firstWaitMs = ms;
          ++waitsTold;
        }
        return { bytes, waits: waitsTold, firstWaitMs, holding: held.length > 0,
                 view: sessionBytes >= 0 ? { steps: stepsBefore(bytes), bytes: Math.min(sessionBytes, bytes) } : null };
      },
      toldBytes,
      stepsBefore,
      holdFrom,
      get holding() { return held.length > 0; },
      get asked() { return asked; },
      get sessionKept() { return sessionKept; },
      get kept() { return kept; },
      get cap() { return cap; },
      // The session as far as the pane shows it: while predict mode holds
      // lines back, the steps before them, and the output up to where the
      // pane stops, at the prompt of the step asked. (So too for a step
      // whose lines are yet to come after its session.)
      sessionTold() {
        const s = sessionKept || { M: 0, retries: [], retryCount: 0, words: [], steps: [], ending: 'cut', cutInStep: false,
                                   bytes: 0, lines: 0 };
        const told = toldBytes(), steps = Math.min(s.steps.length / 3, stepsBefore(told));
        if (!held.length && steps === s.steps.length / 3) return s;
        const stepsTold = s.steps.slice(0, 3 * steps);
        // A word's number is the order it first came in, so the words of the
        // steps told are the first ones.
        let words = 0;
        for (let k = 0; k < stepsTold.length; k += 3) words = Math.max(words, stepsTold[k] + 1);
        return Object.assign({}, s, { steps: stepsTold, words: s.words.slice(0, words), ending: 'cut', cutInStep: true,
                                      bytes: told, lines: toldLines });
      },
      // The note for the lines let go, null for none: how many, and which
      // of them Save transcript still has; no count while any is held (4).
      droppedText() {
        if (!droppedLines) return null;
        if (held.length) return '[\u2026 earlier lines of the program\u2019s output are not shown here \u2026]';
        const lines = (n) => count(n) + (n === 1 ? ' earlier line' : ' earlier lines');
        let where;
        if (keptAll || droppedLines <= keptLines) where = droppedLines === 1 ? 'Save transcript has it' : 'Save transcript has them';
        else {
          const lost = droppedLines - keptLines;
          where = 'Save transcript has ' + (keptLines ? 'only the first ' + count(keptLines) : 'none') +
              ' of them whole, as the page keeps at most ' + mebibytes(cap) + ' of a transcript; ' +
              (lost === 1 ? 'the other 1 is' : 'the other ' + count(lost) + ' are') +
              ' not in it, but Save page and Save input keep the whole session';
        }
        return '[\u2026 ' + lines(droppedLines) + ' of the program\u2019s output ' +
          (droppedLines === 1 ? 'is' : 'are') + ' not shown here; ' + where + ' \u2026]';
      },
    };
  }

  return Object.freeze({ create, mergeDelta, linesOf, plural, mebibytes });
})(typeof hashprobeShortening === 'object' ? hashprobeShortening : require('../page/rules/shortening.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobePaneFeed;
