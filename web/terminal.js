'use strict';
// hashprobe.html: the program, hashprobe.wasm, run in a worker (see
// worker.js), with a terminal pane in front of it. The pane shows the bytes
// the program writes exactly as written, prompts included; a typed line is
// echoed as a terminal echoes it and sent with its line break. Words are
// data: they reach the document only as text nodes, shown by the viewer's
// escapes (escapes.js, which comes before this script): bytes that are not
// UTF-8 and control characters as \xNN, characters that would hide or turn
// text as \uNNNN, a backslash doubled.
//
// The messages between the page, its workers (worker.js: the program; a
// second, quiet one for these words with another size) and the view's frame
// (page/core/boot.js), each with its fields; nothing else is sent, and every
// field is read:
//
//   from    to      type         fields
//   page    worker  start        module (bytes), dialogue ({texts, collisionLimit,
//                                probeStep}), input (bytes read first), quiet (send
//                                no output: no pane shows it)
//   page    worker  input        bytes
//   page    worker  end          (the end of input)
//   page    worker  save         (send the transcript kept)
//   worker  page    output       items, offset (where the first item stands in the
//                                output), dropped (lines let go before them), kept
//                                (bytes kept for saving), keptLines, complete
//                                (whether that is all), cap (the most kept)
//   worker  page    session      what is new of the session: M, retries, retryCount,
//                                words, steps, stepStarts, openStepStart, ending,
//                                cutInStep, waitingFor, bytes, lines; error when
//                                the output could not be read (session_stream.js).
//                                Before each batch of output, at a wait and at the exit
//   worker  page    error        bytes (standard error)
//   worker  page    waiting      (the program waits for input)
//   worker  page    exit         status
//   worker  page    transcript   chunks, complete, written, cap
//   page    frame   update       delta (session messages merged), ended; on a page
//                                of two, second and secondEnded of the second run
//   page    frame   focus answer (Alt+A: to predict mode's question)
//   frame   page    asked        run, predict, first (the first step not told),
//                                challenge (the open challenge's link fields)
//   frame   page    focus input  run (Escape: back to the input line)
(function () {
  const $ = (id) => document.getElementById(id);
  const { PANE_LINES } = hashprobeShortening;  // lines kept in the pane; older ones are let go
  const encoder = new TextEncoder();
  const moduleBytes = decodeBase64($('module').textContent);
  // What the page has of the viewer, made at build time by its page writer:
  // its page for a session not begun, which the frame shows and Save page
  // fills in, and the dialogue's texts and rules, by which the worker reads
  // the program's output.
  const { page: viewPage, dialogue } = JSON.parse($('view-data').textContent);
  const workerSource = $('worker-source').textContent;
  const pane = $('pane'), promptTail = $('prompt-tail'), line = $('line');

  let worker = null, workerUrl = '';
  let state = 'starting';   // the program's: running, waiting, ended (what the page tells of it: tell())
  let exited = null;        // the program's exit { status }, told in the pane once no line is held before it
  let inputEnded = false;
  // Lines in the pane; lines of the program's output let go from it (echoed
  // input and standard error are not its output).
  let paneLines = 0, droppedLines = 0, droppedNote = null;
  // Of the transcript the worker keeps for Save transcript: its whole lines,
  // whether it is all of what was written, and the cap it keeps to.
  let keptLines = 0, keptAll = true, transcriptCap = 0;
  let carry = new Uint8Array(0);  // bytes of a character cut at the end of the last item
  let kept = 0;                   // bytes of the transcript kept

  function decodeBase64(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let k = 0; k < binary.length; ++k) bytes[k] = binary.charCodeAt(k);
    return bytes;
  }

  // ---- Bytes to text --------------------------------------------------------

  // A word may begin with U+FEFF, which is the word's own: never taken for a mark of the encoding.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  // Bytes as text as the viewer's data carries them (a byte not part of
  // valid UTF-8 as a lone low surrogate), and shown by the viewer's escapes.
  const { ESCAPED, escapeOf, byteOf, utf8SequenceLength, carriedText } = hashprobeEscapes;
  // Text for parent as it is made, piece by piece: the text between two
  // elements goes in as one text node however many pieces it came in, so
  // that a listing of thousands of words is one node, not one a word. Its
  // length counts the UTF-16 units so far, the elements' text too.
  function textInto(parent) {
    let pending = '';
    const flush = () => {
      if (pending) parent.appendChild(document.createTextNode(pending));
      pending = '';
    };
    return {
      length: 0,
      text(text) { pending += text; this.length += text.length; },
      element(node) { flush(); parent.appendChild(node); this.length += node.textContent.length; },
      end: flush,
    };
  }
  // Appends bytes to parent: text nodes, line breaks and all, and for what
  // would not show as itself a span with the viewer's escape, which carries
  // what it stands for: data-byte a byte, data-text a character.
  function appendBytes(parent, bytes) {
    const into = textInto(parent);
    bytesInto(into, bytes);
    into.end();
  }
  function bytesInto(into, bytes) {
    // Most output is plain text: printable ASCII and line breaks.
    let plain = true;
    for (let i = 0; i < bytes.length; ++i) {
      const b = bytes[i];
      if ((b < 0x20 && b !== 10) || b >= 0x7f || b === 0x5c) { plain = false; break; }
    }
    if (plain) {
      if (bytes.length) into.text(decoder.decode(bytes));
      return;
    }
    const text = carriedText(bytes);
    if (!RIGHT_TO_LEFT.test(text)) { escapedInto(into, text); return; }
    // A word in a right-to-left script is isolated from the text around it,
    // as the viewer isolates each word, so that it cannot reorder its
    // neighbours: two such words side by side in a listing keep their order.
    // A word is what stands between blanks and line breaks, less the comma
    // of a listing's separator after it.
    let last = 0;
    for (const match of text.matchAll(/[^ \n]+/g)) {
      let word = match[0];
      if (!RIGHT_TO_LEFT.test(word)) continue;
      const end = match.index + word.length;
      if (word.length > 1 && word.endsWith(',') && text[end] === ' ') word = word.slice(0, -1);
      escapedInto(into, text.slice(last, match.index));
      const isolated = document.createElement('bdi');
      const inside = textInto(isolated);
      escapedInto(inside, word);
      inside.end();
      into.element(isolated);
      last = match.index + word.length;
    }
    escapedInto(into, text.slice(last));
  }
  // Characters of the scripts written right to left: Hebrew, Arabic, Syriac,
  // Thaana, N'Ko and their neighbours, their presentation forms, and those
  // past U+FFFF.
  const RIGHT_TO_LEFT = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefe\u{10800}-\u{10fff}\u{1e800}-\u{1efff}]/u;
  // Text with a span for each escape.
  function escapedInto(into, text) {
    let last = 0;
    for (const match of text.matchAll(ESCAPED)) {
      const c = match[0];
      if (c === '\n') continue;
      if (match.index > last) into.text(text.slice(last, match.index));
      last = match.index + c.length;
      const span = document.createElement('span');
      span.className = c === '\\' ? 'escape' : 'byte';
      const b = byteOf(c);
      if (b >= 0) span.dataset.byte = String(b); else span.dataset.text = c;
      span.textContent = escapeOf(c);
      into.element(span);
    }
    if (last < text.length) into.text(text.slice(last));
  }

  // ---- The pane -------------------------------------------------------------------

  // The pane holds whole lines, in blocks of about BLOCK_LINES lines or
  // BLOCK_CHARACTERS characters, each block a few text nodes and spans
  // whatever its number of lines; the line in progress stands beside the
  // input. The oldest blocks go first when the pane holds more than
  // PANE_LINES lines. A block is laid out as a whole when it changes: so
  // the last one, where lines come, is kept short, even of long lines.
  const BLOCK_LINES = 250, BLOCK_CHARACTERS = 1 << 14, NEAR_BLOCKS = 4;
  // {element, lines, outputLines, characters}: lines in all, those of the
  // program's output, and characters
  let blocks = [];

  function lastBlock() {
    let block = blocks[blocks.length - 1];
    if (!block || block.lines >= BLOCK_LINES || block.characters >= BLOCK_CHARACTERS) {
      const element = document.createElement('div');
      element.className = 'block';
      pane.appendChild(element);
      block = { element, lines: 0, outputLines: 0, characters: 0 };
      blocks.push(block);
      // The last NEAR_BLOCKS blocks are always laid out, so that paging
      // back through them moves by their real height; older ones are laid
      // out only when scrolled to.
      if (blocks.length > NEAR_BLOCKS) farBlock(blocks[blocks.length - 1 - NEAR_BLOCKS]);
    }
    return block;
  }
  // A block out of sight is not laid out: its height is guessed from its
  // lines and their length, as they wrap in the pane's width, so that the
  // pane's length, and how far PageUp goes, are near the truth before it
  // has been seen. (Lines come only to the last blocks, never to a far one.)
  function farBlock(block) {
    const rows = block.lines + Math.floor(block.characters / rowCharacters);
    block.element.style.containIntrinsicSize = 'auto ' + (1.4 * Math.max(1, rows)).toFixed(1) + 'em';
    block.element.classList.add('far');
  }
  // Moves what stands beside the input into the pane, content (whole lines
  // made apart from the page, if any) after it, as lines lines, of which
  // outputLines are lines of the program's output. The lines go in at
  // once: node by node, the page would pay for each.
  function settle(lines, outputLines, characters, content) {
    const block = lastBlock();
    if (promptTail.firstChild) block.element.append(...promptTail.childNodes);
    if (content) block.element.appendChild(content);
    block.lines += lines;
    block.characters += characters || 0;
    block.outputLines += outputLines || 0;
    paneLines += lines;
    while (blocks.length > 1 && paneLines - blocks[0].lines >= PANE_LINES) {
      const first = blocks.shift();
      first.element.remove();
      paneLines -= first.lines;
      droppedLines += first.outputLines;  // told once the batch is in
    }
  }
  function clearPane() {
    for (const block of blocks) block.element.remove();
    blocks = [];
    promptTail.textContent = '';
    paneLines = 0;
  }
  function showDropped() {
    if (!droppedLines) return;
    if (!droppedNote) {
      droppedNote = document.createElement('div');
      droppedNote.className = 'note dropped';
      pane.insertBefore(droppedNote, pane.firstChild);
    }
    const count = (n) => n.toLocaleString('en');
    const lines = (n) => count(n) + (n === 1 ? ' earlier line' : ' earlier lines');
    let where;
    if (keptAll || droppedLines <= keptLines) where = droppedLines === 1 ? 'Save transcript has it' : 'Save transcript has them';
    else {
      const lost = droppedLines - keptLines;
      where = 'Save transcript has ' + (keptLines ? 'only the first ' + count(keptLines) : 'none') +
          ' of them whole, as the page keeps at most ' + mebibytes(transcriptCap) + ' of a transcript; ' +
          (lost === 1 ? 'the other 1 is' : 'the other ' + count(lost) + ' are') +
          ' not in it, but Save page and Save input keep the whole session';
    }
    // While predict mode holds lines back, the lines let go may be of the
    // steps held, and their number would tell how those went: none is given.
    droppedNote.textContent = held.length ? '[\u2026 earlier lines of the program\u2019s output are not shown here \u2026]'
      : '[\u2026 ' + lines(droppedLines) + ' of the program\u2019s output ' +
        (droppedLines === 1 ? 'is' : 'are') + ' not shown here; ' + where + ' \u2026]';
  }
  const mebibytes = (bytes) => (bytes / (1024 * 1024)).toLocaleString('en') + ' MiB';
  const plural = (n, one, more) => n.toLocaleString('en') + ' ' + (n === 1 ? one : more);
  // Bytes to show that follow the last ones shown, with the start of a
  // character they cut, if any, before them.
  function afterCarry(bytes) {
    if (!carry.length) return bytes;
    const joined = new Uint8Array(carry.length + bytes.length);
    joined.set(carry);
    joined.set(bytes, carry.length);
    carry = new Uint8Array(0);
    return joined;
  }
  // Where bytes shown last stop: before a character whose bytes go on in the
  // next write, which then waits in carry for them.
  function carriedFrom(bytes, from) {
    const end = bytes.length;
    for (let back = 1; back <= 3 && end - back >= from; ++back) {
      if (utf8SequenceLength(bytes, end - back) === -1) { carry = bytes.slice(end - back); return end - back; }
    }
    return end;
  }
  function appendOutput(bytes) {
    bytes = afterCarry(bytes);
    // Whole lines, BLOCK_LINES at a time, then the line in progress.
    let from = 0;
    for (;;) {
      let to = from, lines = 0;
      while (lines < BLOCK_LINES) {
        const newline = bytes.indexOf(10, to);
        if (newline < 0) break;
        to = newline + 1;
        ++lines;
      }
      if (lines === 0) break;
      const content = document.createDocumentFragment();
      appendBytes(content, bytes.subarray(from, to));
      settle(lines, lines, to - from, content);
      toldLines += lines;
      from = to;
    }
    appendBytes(promptTail, bytes.subarray(from, carriedFrom(bytes, from)));
  }
  // A long line, or its part in one batch, as one element: its text one
  // text node (escapes aside), each elided part in it as its mark's text.
  // data-elided says where each mark stands in the element's text, its
  // length there, its kind and its count: [[at, length, kind, count], ...].
  function appendLong(item) {
    const { bytes, marks } = item;
    const element = document.createElement('span');
    element.className = 'long';
    const into = textInto(element), shown = [];
    let from = 0;
    for (const mark of marks) {
      // A character cut by the elision stays cut: its bytes before the mark
      // show as they are, rather than waiting to join bytes after it.
      bytesInto(into, afterCarry(bytes.subarray(from, mark.at)));
      const text = elidedText(mark);
      shown.push([into.length, text.length, mark.kind, mark.elided]);
      into.text(text);
      from = mark.at;
    }
    const rest = afterCarry(bytes.subarray(from));
    bytesInto(into, rest.subarray(0, carriedFrom(rest, 0)));
    into.end();
    if (shown.length) element.dataset.elided = JSON.stringify(shown);
    if (bytes[bytes.length - 1] === 10) {
      settle(1, 1, into.length, element);
      ++toldLines;
    } else promptTail.appendChild(element);
  }
  // A listing of a large table has thousands of marks, most of them of a
  // few counts: each mark's text is made once, its digits grouped by
  // threes as toLocaleString('en') groups them, which is slow to call for
  // each. The cache is let go when it has grown large.
  const elidedTexts = new Map();
  function elidedText(mark) {
    const key = mark.kind + mark.elided;
    let text = elidedTexts.get(key);
    if (text === undefined) {
      text = hashprobeShortening.markText(mark);
      if (elidedTexts.size >= 4096) elidedTexts.clear();
      elidedTexts.set(key, text);
    }
    return text;
  }
  // What the user typed, shown where a terminal shows it, with its line break.
  function echo(text, lineBreak) {
    const span = document.createElement('span');
    span.className = 'echo';
    span.textContent = lineBreak ? text + '\n' : text;
    if (lineBreak) settle(1, 0, 0, span); else promptTail.appendChild(span);
  }
  // The pane shows its last line after any output, unless the learner has
  // scrolled up to read: then it stays where they are until they scroll back
  // to the end, or send a line. Blocks out of sight have only an estimated
  // height, which becomes their real one once they are laid out, at the end
  // too: so the pane goes to its end again whenever its height changes.
  // Only a scroll that the learner makes decides: the browser moves the pane
  // too, keeping what is in sight in place as blocks are laid out or let go.
  const box = $('terminal');
  let following = true, scrolledByLearner = -1e9;
  function toEnd() {
    if (following) box.scrollTop = box.scrollHeight;
  }
  const learnerScrolls = () => { scrolledByLearner = performance.now(); };
  for (const type of ['wheel', 'touchmove', 'pointerdown']) box.addEventListener(type, learnerScrolls, { passive: true });
  const SCROLL_KEYS = ['PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'Home', 'End', ' '];
  // PageUp and PageDown scroll the pane by its height less two lines, from
  // the input line as a terminal's do, and from the pane itself the same
  // way in every engine, rather than as each browser would scroll it.
  const pageKey = (event) => (event.key === 'PageUp' || event.key === 'PageDown') && !event.altKey && !event.metaKey;
  function scrollPage(up) {
    learnerScrolls();
    const page = Math.max(box.clientHeight - 2 * parseFloat(getComputedStyle(box).fontSize), 1);
    // Decided here, by where the scroll goes, not at the scroll event nor
    // by where the pane stands now: a smooth scroll has not moved yet, and
    // WebKit may lay out a block scrolled into sight, and so resize the
    // pane, before that event, and the pane, still following, would go back
    // to its end.
    const end = box.scrollHeight - box.clientHeight;
    const target = Math.max(0, Math.min(end, box.scrollTop + (up ? -page : page)));
    following = target >= end - 4;
    // To the very end when it gets there: the pane follows the output again.
    if (following) box.scrollTop = box.scrollHeight;
    else box.scrollBy({ top: up ? -page : page });
  }
  box.addEventListener('keydown', (event) => {
    if (event.target !== box) return;
    if (pageKey(event)) { event.preventDefault(); scrollPage(event.key === 'PageUp'); }
    else if (SCROLL_KEYS.includes(event.key)) learnerScrolls();
  });
  box.addEventListener('scroll', () => {
    if (performance.now() - scrolledByLearner < 1000) following = box.scrollTop + box.clientHeight >= box.scrollHeight - 4;
  });
  new ResizeObserver(toEnd).observe(pane);
  // Characters to a row of the pane, for the height of blocks not yet seen:
  // a monospaced character is about 0.6 of its font's size wide.
  let rowCharacters = 80;
  new ResizeObserver(() => {
    rowCharacters = Math.max(20, Math.floor(box.clientWidth / (0.6 * parseFloat(getComputedStyle(box).fontSize))));
  }).observe(box);
  new ResizeObserver(toEnd).observe($('input-line'));
  // And, for output that leaves the pane's height as it was (as many lines
  // let go as came), once a frame has been drawn with all of it: the pane
  // is laid out then, and its height costs nothing to read. Read after a
  // batch of output, or at a timer, it would be laid out there and then,
  // and again for its frame once more output came, a pane of long lines at
  // a cost each time. (A page out of sight draws no frames: there a timer
  // does, rarely, what nobody sees.)
  let scrollPending = false, paneChanges = 0;
  function scrollDown() {
    ++paneChanges;
    if (scrollPending) return;
    scrollPending = true;
    whenDrawn();
  }
  function whenDrawn() {
    if (document.hidden) {
      setTimeout(() => { scrollPending = false; toEnd(); }, 250);
      return;
    }
    // A message posted from a frame's animation callback comes once that
    // frame is laid out and drawn; output that came between the two waits
    // for the next frame.
    requestAnimationFrame(() => {
      const drawn = paneChanges, channel = new MessageChannel();
      channel.port1.onmessage = () => {
        if (paneChanges !== drawn) { whenDrawn(); return; }
        scrollPending = false;
        toEnd();
      };
      channel.port2.postMessage(null);
    });
  }
  // ---- The caret ----------------------------------------------------------------

  // The input line's caret, drawn by the page as a terminal's block after
  // the text: the browser's own thin caret is not drawn at all in a window
  // without the focus (Firefox's, behind another window or under
  // automation), and a block reads as a terminal's. Solid while the line
  // has the focus, hollow when it has not; none once the input has ended.
  const inputLine = $('input-line');
  const caret = document.createElement('span');
  caret.id = 'caret';
  caret.setAttribute('aria-hidden', 'true');
  inputLine.appendChild(caret);
  const measure = document.createElement('canvas').getContext('2d');
  // Where the line's text starts, its width and height, and a character's
  // width: read when the line or what stands beside it changes size, by
  // the observers below, which the browser calls once it has laid the page
  // out. Read at each key, they would have the browser lay out the pane,
  // and a long line just come with it, before the key's frame, and again
  // for the frame if more came.
  let lineBox = null;
  function measureLine() {
    const style = getComputedStyle(line);
    measure.font = style.fontStyle + ' ' + style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
    lineBox = { left: line.offsetLeft + line.clientLeft + parseFloat(style.paddingLeft), top: line.offsetTop,
                height: line.offsetHeight, width: line.clientWidth, character: measure.measureText('M').width };
  }
  let caretPending = false;
  function placeCaret() {
    caretPending = false;
    caret.hidden = line.disabled;
    if (line.disabled) return;
    if (!lineBox) measureLine();
    const { left, top, height, width, character } = lineBox;
    const end = line.selectionEnd === null ? line.value.length : line.selectionEnd;
    // The line's text scrolls sideways only once it is wider than the
    // line: only then is how far it has scrolled read, which lays it out.
    const scrolled = measure.measureText(line.value).width + character > width ? line.scrollLeft : 0;
    const x = Math.max(0, Math.min(measure.measureText(line.value.slice(0, end)).width - scrolled, width - character));
    caret.style.left = (left + x) + 'px';
    caret.style.top = top + 'px';
    caret.style.width = character + 'px';
    caret.style.height = height + 'px';
    caret.classList.toggle('focused', document.activeElement === line);
  }
  // Measured again, and the caret placed, as soon as the page has been laid out anew.
  function lineResized() {
    measureLine();
    placeCaret();
  }
  // At the next frame, once the key's own work on the line is done.
  function caretMoved() {
    if (caretPending) return;
    caretPending = true;
    requestAnimationFrame(placeCaret);
  }
  for (const type of ['input', 'keydown', 'keyup', 'mouseup', 'select', 'scroll', 'focus', 'blur']) {
    line.addEventListener(type, caretMoved);
  }
  document.addEventListener('selectionchange', caretMoved);
  // The line moves as what stands beside it changes size, and as the
  // window's width wraps it; it closes when the input ends.
  const lineObserver = new ResizeObserver(lineResized);
  for (const element of [line, promptTail, inputLine]) lineObserver.observe(element);
  new MutationObserver(caretMoved).observe(line, { attributes: true, attributeFilter: ['disabled'] });

  // A line of the page's own, below what the program wrote.
  function note(text, kind) {
    settle(0);
    const div = document.createElement('div');
    div.className = 'note ' + (kind || '');
    div.textContent = text;
    lastBlock().element.appendChild(div);
  }

  // ---- The program ---------------------------------------------------------------------

  function setState(next, status) {
    state = next;
    if (next === 'ended') document.body.dataset.status = String(status);
    tell();
    line.disabled = next === 'ended' || inputEnded;
    $('end-input').disabled = next === 'ended' || inputEnded;
    $('send-paste').disabled = next === 'ended' || inputEnded;
  }
  // What the body says for scripts and the benchmark, and the state's
  // label: only what the pane shows. While predict mode holds the program's
  // lines back, that the program waits or ran on to its end, or how long
  // the lines held are, would tell how the word held back went: so the
  // state is 'held' whatever the program does, a wait counts once the
  // prompt it waited at shows, and the view's steps and bytes go as far as
  // the pane does. With nothing held, all of it is the program's own.
  function tell() {
    const body = document.body, told = toldBytes();
    while (waitsAt.length && waitsAt[0].offset <= told) {
      const { ms } = waitsAt.shift();
      // When the program first waited, in milliseconds from the start of navigation.
      if (!body.dataset.firstPromptMs) body.dataset.firstPromptMs = String(ms);
      ++waitsTold;
    }
    body.dataset.waits = String(waitsTold);
    body.dataset.state = held.length ? 'held' : state;
    showSaveCut();
    if (held.length) body.dataset.held = 'true'; else delete body.dataset.held;
    if (sessionBytes >= 0) {
      body.dataset.viewSteps = String(stepsBefore(told));
      body.dataset.viewBytes = String(Math.min(sessionBytes, told));
    }
    showState();
  }
  // The output's bytes the pane shows: up to what is held back (and never
  // past where it stops), or all so far.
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
  // The state's label. While predict mode holds the program's lines back,
  // it says that, whatever the program is doing.
  function showState() {
    const label = $('status');
    if (held.length) {
      label.className = 'held';
      label.textContent = 'The next lines wait for your answers in the view';
      return;
    }
    label.className = state;
    label.textContent = state === 'ended' ? 'Ended, status ' + document.body.dataset.status
      : state === 'waiting' ? 'Waiting for input' : 'Running';
  }
  // What an exit status means (src/exit_status.h), with the dialogue's collision limit.
  const { collisionLimit } = dialogue;
  const meaningOf = (status) => ({
    0: 'the input ended at a key-word prompt',
    1: 'an insertion met ' + collisionLimit + ' collisions and the program stopped',
    2: 'no table was made, or reading, writing or memory failed',
  })[status];
  function onMessage(event) {
    const message = event.data;
    switch (message.type) {
      case 'output':
        keptLines = message.keptLines;
        keptAll = message.complete;
        transcriptCap = message.cap;
        if (message.dropped) {
          // Lines between those shown and these were let go: so are those
          // shown. The line in progress is the first of the lines let go.
          for (const block of blocks) droppedLines += block.outputLines;
          droppedLines += message.dropped;
          toldLines += message.dropped;
          clearPane();
          carry = new Uint8Array(0);
          showDropped();
        }
        if (message.dropped) held = [];
        {
          let offset = message.offset !== undefined ? message.offset : shownOffset;
          for (const item of message.items) {
            offerItem(item, offset);
            offset += itemSize(item);
          }
          shownOffset = offset;
        }
        showDropped();
        kept = message.kept;
        if (state !== 'ended') setState('running'); else tell();
        scrollDown();
        break;
      case 'error': {
        // Where a terminal shows it: after what standard output left on the line.
        const span = document.createElement('span');
        span.className = 'stderr';
        appendBytes(span, message.bytes);
        if (message.bytes[message.bytes.length - 1] === 10) settle(1, 0, 0, span); else promptTail.appendChild(span);
        scrollDown();
        break;
      }
      case 'waiting':
        // For the tests and the benchmark: how often the program has waited,
        // and when it first did; told once the output before the wait shows.
        waitsAt.push({ offset: shownOffset, ms: Math.round(performance.now()) });
        setState('waiting');
        break;
      case 'exit':
        exited = { status: message.status };
        feedSecond();
        flushToFrame(true);
        // Told after the lines before it: while predict mode holds some
        // back, it waits with them.
        if (!held.length) tellExit();
        break;
      case 'transcript':
        saveTranscript(message);
        break;
      case 'session':
        onSession(message);
        break;
    }
  }

  function start(input, keepPredict = false) {
    if (worker) worker.terminate();
    // A new session's words are not the second run's: it ends with the old ones.
    stopComparison();
    compareNote('');
    if (workerUrl) URL.revokeObjectURL(workerUrl);
    pane.textContent = '';
    blocks = [];
    promptTail.textContent = '';
    paneLines = droppedLines = 0;
    droppedNote = null;
    carry = new Uint8Array(0);
    inputEnded = false;
    kept = toldLines = 0;
    sessionKept = null;
    $('saved-note').textContent = '';
    delete document.body.dataset.viewSteps;
    delete document.body.dataset.viewBytes;
    // A link that opens in predict mode holds from the first step, before
    // the frame has said anything; so does a new session started while
    // predict mode was on, which keeps it as the learner left it.
    predictAsked = { on: predictFromAddress || (keepPredict && predictAsked.on), first: 1 };
    // So does the challenge open, or the one the address names.
    if (!keepPredict) challengeLink = goalFromAddress;
    showFramePage();
    viewNote('As hashprobe-view shows it, growing with each store.', false);
    stepStarts = [];
    openStepStart = -1;
    held = [];
    exited = null;
    shownOffset = 0;
    waitsAt = [];
    waitsTold = 0;
    sessionBytes = -1;
    delete document.body.dataset.status;
    setState('running');
    workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
    worker = new Worker(workerUrl);
    worker.onmessage = onMessage;
    worker.onerror = (event) => { note('[the page could not run the program: ' + (event.message || 'worker error') + ']', 'ending'); setState('ended', 'none'); };
    worker.postMessage({ type: 'start', module: moduleBytes.slice(), dialogue, input: input || new Uint8Array(0) });
    line.value = '';
    // Not scrolled to by the focus: the pane follows the output to its
    // end anyway, and WebKit, focusing a field before the page's first
    // paint, scrolls to it later, even after the learner has paged up.
    line.focus({ preventScroll: true });
    following = true;
    scrolledByLearner = -1e9;
  }
  // The program's end, told in the pane: its status and what it means.
  function tellExit() {
    const status = exited.status;
    note('[hashprobe ended with status ' + status + (meaningOf(status) ? ': ' + meaningOf(status) : '') + ']', 'ending');
    // The input line closes; the focus goes to the pane, where a line
    // typed on does nothing, rather than to a button it would press.
    const focused = document.activeElement;
    setState('ended', status);
    scrollDown();
    if (focused === line || focused === document.body || !focused) box.focus({ preventScroll: true });
  }
  // Once the program has exited, what is typed goes nowhere; but until its
  // end is told (predict mode may hold it back) a line is taken and echoed
  // as before, so that how the input line behaves tells nothing either.
  function send(bytes) {
    if (state === 'ended' || exited || inputEnded) return;
    worker.postMessage({ type: 'input', bytes });
  }
  function endInput() {
    if (state === 'ended' || inputEnded) return;
    if (line.value) { echo(line.value, false); send(encoder.encode(line.value)); line.value = ''; }
    inputEnded = true;
    if (!exited) worker.postMessage({ type: 'end' });
    setState(state);
  }

  // ---- The view: hashprobe-view's own page, live, in a frame of its own -------------
  //
  // The frame is made once, from the viewer's page for an empty session,
  // marked to run as a live page; then each batch's
  // new steps go to it as messages, and it draws them without reloading,
  // keeping the learner's place. It says back which step predict mode asks
  // about: the program's lines from that step's start on wait in the pane
  // until the learner has answered, so that no answer shows early.
  const frame = $('view');
  // Which view the frame is to show, one for each session started: the
  // frame's page says it is ready, and which step predict mode asks about,
  // in messages marked with it, so that a message from a page the frame no
  // longer shows is known for what it is.
  let frameRun = 0;
  let frameReady = false;
  let pendingDelta = null;     // what the frame has not been sent yet, merged
  let predictAsked = { on: false, first: 1 };  // from the frame
  let challengeLink = null;  // the open challenge's link fields ("goal=abort:3&size=10"), from the address or the frame
  let stepStarts = [], openStepStart = -1;     // where each step's lines start in the output
  let sessionBytes = -1;       // the output's bytes the view has been sent; none before the session's first message
  // What the view has been sent of the session, all of it, merged: for
  // Save page and Save input.
  let sessionKept = null;
  function mergeDelta(into, delta) {
    if (!into) return Object.assign({}, delta, { words: (delta.words || []).slice(), steps: (delta.steps || []).slice(),
                                                  retries: (delta.retries || []).slice() });
    for (const key of ['words', 'steps', 'retries']) if (delta[key]) for (const v of delta[key]) into[key].push(v);
    for (const [key, value] of Object.entries(delta)) if (!['words', 'steps', 'retries'].includes(key)) into[key] = value;
    return into;
  }
  // The line above the view: what it is, or why it stopped following.
  function viewNote(text, failed) {
    const noteLine = $('view-note');
    noteLine.className = failed ? 'note cut' : 'note';
    noteLine.textContent = text;
  }
  // The frame's page: the viewer's page for a session not begun, marked
  // live on its body, which no policy hash covers: the page then waits for
  // its steps from here rather than reading them from its data. Its first
  // message says it listens. The frame's load event would not do: the load
  // of the empty document that start() put there can come after this page
  // is set, and what was sent then went to that document.
  // A challenge goes as its link's fields, which the view reads and, if it
  // cannot, says what it did not understand. With a second session (these
  // words with another size), both are in its data, named, and the first's
  // steps so far go to it again as its first update.
  function showFramePage() {
    frameReady = false;
    ++frameRun;
    const goal = challengeLink === null ? '' : ' data-goal="' + challengeLink.replace(/&/g, '&amp;').replace(/"/g, '&quot;')
      .replace(/\x3c/g, '&lt;') + '"';
    let page = viewPage;
    const found = comparison && comparison.shown ? dataOf(viewPage) : null;
    if (found) {
      // The second's session so far is its data; what comes after, its updates.
      const second = dataOf(viewPage).data;
      for (const key of SESSION_FIELDS.concat('waitingFor')) if (comparison.kept[key] !== undefined) second[key] = comparison.kept[key];
      second.name = SECOND_NAME;
      comparison.pending = null;
      comparison.toldEnded = false;
      page = viewPage.slice(0, found.from) + dataText(Object.assign(found.data, { name: FIRST_NAME })) + '<\/script>' +
        SECOND_OPEN + dataText(second) + viewPage.slice(found.to);
    }
    pendingDelta = sessionKept ? mergeDelta(null, sessionKept) : null;
    frame.srcdoc = page.replace('<body>', '<body data-live="' + (predictAsked.on ? 'predict' : 'on') + '"' + goal +
                                ' data-run="' + frameRun + '">');
  }
  function flushToFrame(ended) {
    if (!frameReady || !frame.contentWindow) return;
    const second = comparison && comparison.shown ? comparison : null;
    const secondEnded = Boolean(second && second.exited);
    if (!pendingDelta && !ended && !(second && (second.pending || secondEnded !== second.toldEnded))) return;
    const message = { type: 'update', delta: pendingDelta || {}, ended: Boolean(ended || exited) };
    if (second) {
      message.second = second.pending || {};
      message.secondEnded = secondEnded;
      second.pending = null;
      second.toldEnded = secondEnded;
    }
    frame.contentWindow.postMessage(message, '*');
    pendingDelta = null;
  }
  function onSession(message) {
    // The output could not be read as the dialogue writes it: the view stops there, and says so.
    if (message.error) viewNote('The view cannot follow: ' + message.error + '.', true);
    for (const start of message.stepStarts || []) stepStarts.push(start);
    if (message.openStepStart !== undefined) openStepStart = message.openStepStart;
    pendingDelta = mergeDelta(pendingDelta, message);
    sessionKept = mergeDelta(sessionKept, message);
    // For scripts and the benchmark: the steps and the output's bytes the
    // view has been sent, as far as the pane shows them (see tell()).
    sessionBytes = message.bytes;
    feedSecond();
    flushToFrame();
    holdChanged();
    tell();
    showCompare();
  }
  window.addEventListener('message', (event) => {
    if (event.source !== frame.contentWindow || !event.data || event.data.run !== String(frameRun)) return;
    // The focus back from the frame: the window first, which WebKit wants before an element of it.
    if (event.data.type === 'focus input') { window.focus(); line.focus({ preventScroll: true }); return; }
    if (event.data.type !== 'asked') return;
    predictAsked = { on: Boolean(event.data.predict), first: event.data.first };
    challengeLink = event.data.challenge || null;
    if (!frameReady) {
      frameReady = true;
      flushToFrame(Boolean(exited));
    }
    holdChanged();
    showCompare();
  });

  // Where the pane stops showing the program's output: in predict mode, at
  // the start of the first step not yet answered, or of the step being
  // written when every one so far is; else nowhere.
  function holdFrom() {
    if (!predictAsked.on) return Infinity;
    const first = predictAsked.first;
    if (first - 1 < stepStarts.length) return stepStarts[first - 1];
    return openStepStart >= 0 ? openStepStart : Infinity;
  }
  let held = [];               // output items held back: { item, offset }
  let shownOffset = 0;         // output bytes shown or held so far
  let toldLines = 0;           // line breaks in the output shown, or let go
  let waitsAt = [];            // the program's waits not yet told: { offset in the output, ms }
  let waitsTold = 0;
  // An item's bytes in the output: a long line's elided parts count the bytes they stand for.
  const { itemSize } = hashprobeShortening;
  function showItem(item) {
    if (item instanceof Uint8Array) appendOutput(item); else appendLong(item);
  }
  // Shows what is not held back, in order; the rest waits.
  function offerItem(item, offset) {
    if (held.length) { held.push({ item, offset }); return; }
    const limit = holdFrom(), size = itemSize(item);
    if (offset + size <= limit) { showItem(item); return; }
    if (offset < limit && item instanceof Uint8Array) {
      showItem(item.subarray(0, limit - offset));
      held.push({ item: item.subarray(limit - offset), offset: limit });
      return;
    }
    held.push({ item, offset });
  }
  function holdChanged() {
    if (!held.length) return;
    const waiting = held;
    held = [];
    for (const { item, offset } of waiting) offerItem(item, offset);
    showDropped();
    tell();
    scrollDown();
    if (!held.length && exited && state !== 'ended') tellExit();
  }

  // ---- Saving ------------------------------------------------------------------------

  // A file offered for download: as a link clicked, which every engine saves.
  function download(blob, name, note) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    $('saved-note').textContent = note;
    document.body.dataset.saved = String(blob.size);
  }

  function saveTranscript(message) {
    const type = 'application/octet-stream';
    let blob = new Blob(message.chunks, { type });
    // While predict mode holds lines back, the file stops where the pane
    // does: the rest, or its length, would give the answers away.
    const told = toldBytes(), cut = held.length > 0 && blob.size > told;
    if (cut) blob = blob.slice(0, told, type);
    const written = held.length ? Math.min(message.written, told) : message.written;
    download(blob, 'hashprobe-transcript.txt', cut
      ? 'Saved the first ' + blob.size.toLocaleString('en') + ' bytes: the lines after them wait for your answers in the view.'
      : message.complete
      ? 'Saved ' + blob.size.toLocaleString('en') + ' bytes: the whole transcript so far.'
      : 'Saved the first ' + blob.size.toLocaleString('en') + ' of the ' + written.toLocaleString('en') +
        ' bytes written: the page keeps at most ' + mebibytes(message.cap) + ' of a transcript, and the write ' +
        'that would have gone past that was not kept, nor any after it. hashprobe-view reads it as a transcript cut short.');
  }
  // Save transcript says before it is pressed that it would save only the
  // transcript's start: when what the pane shows is past what the page kept.
  function showSaveCut() {
    const told = toldBytes(), note = $('save-cut');
    note.hidden = kept >= told;
    if (note.hidden) return;
    const text = 'Save transcript would save only the first ' + kept.toLocaleString('en') + ' of these ' +
      plural(told, 'byte', 'bytes') + ', as this page keeps at most ' + mebibytes(transcriptCap) +
      ' of one. Save page and Save input keep the whole session.';
    if (note.textContent !== text) note.textContent = text;
  }

  // The session the view has been sent, as far as the pane shows it: while
  // predict mode holds lines back, the steps before them, and the output
  // up to where the pane stops, at the prompt of the step asked. (So too
  // for a step whose lines are yet to come after its session.)
  function sessionTold() {
    const s = sessionKept || { M: 0, retries: [], retryCount: 0, words: [], steps: [], ending: 'cut', cutInStep: false,
                               bytes: 0, lines: 0 };
    const told = toldBytes(), count = Math.min(s.steps.length / 3, stepsBefore(told));
    if (!held.length && count === s.steps.length / 3) return s;
    const steps = s.steps.slice(0, 3 * count);
    // A word's number is the order it first came in, so the words of the
    // steps told are the first ones.
    let words = 0;
    for (let k = 0; k < steps.length; k += 3) words = Math.max(words, steps[k] + 1);
    return Object.assign({}, s, { steps, words: s.words.slice(0, words), ending: 'cut', cutInStep: true, bytes: told,
                                  lines: toldLines });
  }
  // The viewer's page's data: where it stands in page, and its value.
  const SESSION_OPEN = '<script type="application/json" id="session">';
  function dataOf(page) {
    const from = page.indexOf(SESSION_OPEN) + SESSION_OPEN.length, to = page.indexOf('<\/script>', from);
    return from < SESSION_OPEN.length || to < 0 ? null : { from, to, data: JSON.parse(page.slice(from, to)) };
  }
  // A session's fields in the page's data.
  const SESSION_FIELDS = ['M', 'ending', 'cutInStep', 'bytes', 'lines', 'retryCount', 'retries', 'words', 'steps'];
  // The page's data as the page writer writes it, byte for byte: nothing in
  // it that would end or begin markup in the script element, and each
  // control character as \u00XX.
  function dataText(data) {
    const hex = (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0');
    return JSON.stringify(data).replace(/\\(\\|[bfnrt])|[<>&\u007f]/g, (match, escaped) =>
      escaped === undefined ? hex(match) : escaped === '\\' ? match : hex(JSON.parse('"' + match + '"')));
  }
  // Save page: hashprobe-view's page of the session, made here from the
  // viewer's page for a session not begun, its data the session as the
  // page writer writes it. So it is made whatever the transcript's length,
  // which the view never needed.
  function savePage() {
    const found = dataOf(viewPage);
    if (!found) return;
    const s = sessionTold(), data = found.data;
    for (const key of SESSION_FIELDS) data[key] = s[key];
    const steps = s.steps.length / 3;
    download(new Blob([viewPage.slice(0, found.from), dataText(data), viewPage.slice(found.to)], { type: 'text/html' }),
             'hashprobe-session.html',
             'Saved the session\u2019s page, ' + plural(steps, 'step', 'steps') + ' in a table of ' + plural(s.M, 'slot', 'slots') +
             ': hashprobe-view\u2019s page, which any browser opens offline.' +
             (held.length ? ' The step asked waits for your answers, and is not in it.' : ''));
  }
  // Save input: the size and the words read, one a line, which hashprobe
  // reads again into the same transcript, ended as the input ends. A
  // reply that made no table stands as one that makes none: 0, or the size
  // there was no memory for.
  function saveInput() {
    const s = sessionTold(), parts = [];
    for (let k = 0; k < s.retryCount; ++k) parts.push(String(s.retries[k] || 0) + '\n');
    if (s.M > 0) parts.push(String(s.M) + '\n');
    for (let k = 0; k < s.steps.length; k += 3) parts.push(...hashprobeComparison.bytesOfText(s.words[s.steps[k]]), '\n');
    const steps = s.steps.length / 3;
    download(new Blob(parts, { type: 'application/octet-stream' }), 'hashprobe-input.txt',
             'Saved the input: ' + (s.M > 0 ? 'the size ' + s.M.toLocaleString('en') + ' and ' + plural(steps, 'word', 'words')
                                     : 'no table size yet') +
             ', one a line. hashprobe < hashprobe-input.txt writes this transcript again.' +
             (held.length ? ' The word asked waits for your answers, and is not in it.' : ''));
  }

  // ---- These words with another size -----------------------------------------------
  //
  // A second run of the program, in a worker of its own, with a table size
  // the learner types, fed the words this session has read, as it reads
  // them (comparison.js says what to send, and when). Once its table is
  // made, the frame's page is made again with both sessions, and both grow
  // there side by side; this session, its pane and its program go on
  // untouched. Predict mode is for one session: it cannot start while
  // predict mode is on, and predict mode cannot be turned on beside it.
  const FIRST_NAME = 'your session', SECOND_NAME = 'the same words';
  const SECOND_OPEN = '<script type="application/json" id="session-2">';
  // The second run: { size, feed, worker, url, kept (its session so far,
  // merged), pending (what the frame has not been sent of it), shown (in
  // the frame), exited, toldEnded (the frame was told it ended), errors
  // (what it wrote to standard error) }; null while there is none.
  let comparison = null;
  function compareNote(text, failed) {
    const box = $('compare-note');
    box.className = failed ? 'note cut' : 'note';
    box.textContent = text;
  }
  function startComparison(size) {
    stopComparison();
    const feed = hashprobeComparison.feed(size);
    const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
    const run = { size, feed, url, worker: new Worker(url), kept: null, pending: null, shown: false, exited: null,
                  toldEnded: false, errors: '' };
    comparison = run;
    run.worker.onmessage = (event) => onSecondMessage(run, event.data);
    run.worker.onerror = (event) => failComparison(run, 'the page could not run the program again: ' + (event.message || 'worker error'));
    run.worker.postMessage({ type: 'start', module: moduleBytes.slice(), dialogue, input: feed.input, quiet: true });
    compareNote('Running the program again with M = ' + size.toLocaleString('en') + '\u2026');
    document.body.dataset.second = 'starting';
    showCompare();
  }
  // Ends the second run; whether the frame showed it.
  function stopComparison() {
    if (!comparison) return false;
    const { worker, url, shown } = comparison;
    worker.terminate();
    URL.revokeObjectURL(url);
    comparison = null;
    delete document.body.dataset.second;
    showCompare();
    return shown;
  }
  function failComparison(run, why) {
    if (run !== comparison) return;
    if (stopComparison()) showFramePage();
    compareNote(why, true);
  }
  function onSecondMessage(run, message) {
    if (run !== comparison) return;
    switch (message.type) {
      case 'session': {
        run.kept = mergeDelta(run.kept, message);
        if (run.shown) run.pending = mergeDelta(run.pending, message);
        if (message.error) return failComparison(run, 'The second table cannot follow: ' + message.error + '.');
        if (run.shown) break;
        const state = run.feed.second(run.kept);
        if (state === 'failed') return failComparison(run, refusedSize(run));
        if (state === 'feeding') {
          run.shown = true;
          document.body.dataset.second = String(run.size);
          showFramePage();
          compareNote('Beside your session in the view: the same words in a table of ' + plural(run.size, 'slot', 'slots') +
                      ', read by a second run of the program. Each word your session reads goes to it too.');
          feedSecond();
          showCompare();
        }
        break;
      }
      case 'error':
        run.errors += new TextDecoder().decode(message.bytes);
        break;
      case 'exit':
        run.exited = { status: message.status };
        run.feed.exited();
        if (run.feed.state === 'failed') return failComparison(run, refusedSize(run));
        break;
      case 'transcript':
        saveSecondTranscript(run, message);
        break;
    }
    flushToFrame();
  }
  // Why a second table was not made, in the program's own words when it wrote some.
  function refusedSize(run) {
    const said = run.errors.trim().split('\n').pop();
    return 'A table of ' + plural(run.size, 'slot', 'slots') + ' could not be made here' + (said ? ': ' + said : '.');
  }
  // The words this session has read and the second has not, to the second;
  // and the end of its input once this program has ended.
  function feedSecond() {
    const run = comparison;
    if (!run) return;
    const { bytes, end } = run.feed.take(sessionKept, Boolean(exited));
    if (bytes) run.worker.postMessage({ type: 'input', bytes });
    if (end) run.worker.postMessage({ type: 'end' });
  }
  function saveSecondTranscript(run, message) {
    const blob = new Blob(message.chunks, { type: 'application/octet-stream' });
    const M = run.size.toLocaleString('en');
    download(blob, 'hashprobe-transcript-M' + run.size + '.txt', message.complete
      ? 'Saved ' + plural(blob.size, 'byte', 'bytes') + ': the transcript of the same words with M = ' + M + ', so far.'
      : 'Saved the first ' + blob.size.toLocaleString('en') + ' of the ' + message.written.toLocaleString('en') +
        ' bytes the second run wrote, with M = ' + M + ': the page keeps at most ' + mebibytes(message.cap) + ' of a transcript.');
  }
  function showCompare() {
    $('compare-close').hidden = !comparison;
    $('save-second').hidden = !(comparison && comparison.shown);
  }
  $('compare').addEventListener('submit', (event) => {
    event.preventDefault();
    const asked = hashprobeComparison.parseSize($('compare-size').value);
    if (asked.error) { compareNote(asked.error, true); return; }
    if (predictAsked.on) {
      compareNote('Predict mode is for one session: turn it off in the view to see these words with another size.', true);
      return;
    }
    if (!sessionKept || !(sessionKept.M > 0)) {
      compareNote('There are no words to compare yet: give the program its table size first.', true);
      return;
    }
    startComparison(asked.size);
  });
  $('compare-close').addEventListener('click', () => {
    if (stopComparison()) showFramePage();
    compareNote('');
    $('compare-size').focus();
  });
  $('save-second').addEventListener('click', () => { if (comparison) comparison.worker.postMessage({ type: 'save' }); });

  // ---- Input: the line, the address, pasted words, a dropped file --------------------------------

  line.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      if (state === 'ended' || inputEnded) return;
      const text = line.value;
      line.value = '';
      echo(text, true);
      send(encoder.encode(text + '\n'));
      following = true;
      scrolledByLearner = -1e9;
      scrollDown();
    } else if (pageKey(event)) {
      event.preventDefault();
      scrollPage(event.key === 'PageUp');
    } else if (event.key === 'd' && event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
      endInput();
    } else if (event.code === 'KeyA' && event.altKey && !event.ctrlKey && !event.metaKey && frameReady) {
      // To the question predict mode asks, in the view; Escape there comes
      // back. The frame takes the focus first: an element's focus inside it
      // alone would leave WebKit's keys with this page.
      event.preventDefault();
      frame.focus({ preventScroll: true });
      frame.contentWindow.postMessage({ type: 'focus answer' }, '*');
    }
  });
  // A click in the pane makes the next key go to the input line, but
  // leaves the pane where the learner was reading.
  $('terminal').addEventListener('click', () => { if (!window.getSelection().toString()) line.focus({ preventScroll: true }); });
  $('end-input').addEventListener('click', endInput);
  $('new-session').addEventListener('click', () => start(undefined, true));
  $('save').addEventListener('click', () => { if (worker) worker.postMessage({ type: 'save' }); });
  $('save-page').addEventListener('click', savePage);
  $('save-input').addEventListener('click', saveInput);
  // Words sent at once end with white space as the program reads it, a
  // line break added if need be: so their last word is whole, and does not
  // join the next word typed.
  const WHITE_SPACE = [32, 9, 10, 11, 12, 13];
  function sendWords(bytes) {
    if (!bytes.length) return;
    if (!WHITE_SPACE.includes(bytes[bytes.length - 1])) {
      const ended = new Uint8Array(bytes.length + 1);
      ended.set(bytes);
      ended[bytes.length] = 10;
      bytes = ended;
    }
    send(bytes);
  }
  $('send-paste').addEventListener('click', () => {
    const text = $('paste').value;
    if (!text) return;
    sendWords(encoder.encode(text));
    $('paste').value = '';
  });
  function sendFile(file) {
    if (!file) return;
    file.arrayBuffer().then((buffer) => sendWords(new Uint8Array(buffer)));
  }
  $('file').addEventListener('change', () => sendFile($('file').files[0]));
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    if (event.dataTransfer && event.dataTransfer.files.length) sendFile(event.dataTransfer.files[0]);
  });

  // #input=BYTES: percent-encoded bytes; any other character stands for its
  // UTF-8 bytes. In one pass over the address, with nothing made for each
  // character but for the few outside ASCII.
  // #predict, alone or before the rest, opens the view in predict mode;
  // goal=, size= and words= before input= (or alone) open a challenge.
  // readAddress takes both off; addressInput reads the hash that is left.
  const GOAL_FIELDS = /^#((?:(?:goal|size|words)=[^&]*(?:&|$))+)/;
  function addressInput(hash) {
    if (!hash.startsWith('#input=')) return null;
    const text = hash.slice('#input='.length);
    const bytes = new Uint8Array(3 * text.length);  // a UTF-16 unit is at most 3 bytes of UTF-8
    const hexValue = (code) => (code >= 48 && code <= 57 ? code - 48 : code >= 65 && code <= 70 ? code - 55
                                : code >= 97 && code <= 102 ? code - 87 : -1);
    let n = 0;
    for (let k = 0; k < text.length;) {
      const code = text.charCodeAt(k);
      if (code === 37) {
        const high = hexValue(text.charCodeAt(k + 1)), low = hexValue(text.charCodeAt(k + 2));
        if (high >= 0 && low >= 0) { bytes[n++] = 16 * high + low; k += 3; continue; }
      }
      if (code < 0x80) { bytes[n++] = code; ++k; continue; }
      // A character outside ASCII, both halves of one past U+FFFF.
      const units = code >= 0xd800 && code <= 0xdbff && k + 1 < text.length ? 2 : 1;
      n += encoder.encodeInto(text.slice(k, k + units), bytes.subarray(n, n + 4)).written;
      k += units;
    }
    return bytes.slice(0, n);
  }

  // A new #input= address on the open page starts a session on its bytes.
  let predictFromAddress = false, goalFromAddress = null;
  const readAddress = () => {
    predictFromAddress = /^#predict(&|$)/.test(location.hash);
    const rest = location.hash.replace(/^#predict(&|$)/, '#');
    const fields = GOAL_FIELDS.exec(rest);
    goalFromAddress = fields ? fields[1].replace(/&$/, '') : null;
    return addressInput(rest.replace(GOAL_FIELDS, '#'));
  };
  window.addEventListener('hashchange', () => {
    const input = readAddress();
    if (input || predictFromAddress || goalFromAddress !== null) start(input);
  });
  start(readAddress());
  document.body.dataset.ready = 'true';
})();
