'use strict';
// The browser page's terminal pane, drawn: the program's output as the
// pane is told to show it (pane_feed.js decides what, and when), what the
// learner typed, standard error and the page's own notes; the input line's
// caret; and the pane's scrolling, which follows the output unless the
// learner has scrolled up to read. Words are data: they reach the document
// only as text nodes, shown by the viewer's escapes (escapes.js, which
// comes before this script): bytes that are not UTF-8 and control
// characters as \xNN, characters that would hide or turn text as \uNNNN, a
// backslash doubled.
const hashprobePane = (function () {
  const { PANE_LINES } = hashprobeShortening;  // lines kept in the pane; older ones are let go
  // A word may begin with U+FEFF, which is the word's own: never taken for a mark of the encoding.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  // Bytes as text as the viewer's data carries them (a byte not part of
  // valid UTF-8 as a lone low surrogate), and shown by the viewer's escapes.
  const { ESCAPED, escapeOf, byteOf, utf8SequenceLength, carriedText } = hashprobeEscapes;

  // ---- Bytes to text --------------------------------------------------------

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
  // PageUp and PageDown scroll the pane by its height less two lines, from
  // the input line as a terminal's do, and from the pane itself the same
  // way in every engine, rather than as each browser would scroll it.
  const isPageKey = (event) => (event.key === 'PageUp' || event.key === 'PageDown') && !event.altKey && !event.metaKey;

  // The pane of elements: pane, the output's lines; promptTail, the line
  // in progress beside the input; box, the terminal that scrolls; line,
  // the input line, and inputLine, what holds it and promptTail.
  // letGo(lines): lines of the program's output that the pane let go of.
  function create({ pane, promptTail, box, line, inputLine, letGo }) {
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
    let paneLines = 0;              // lines in the pane
    let droppedNote = null;         // the note of the lines let go, first in the pane
    let carry = new Uint8Array(0);  // bytes of a character cut at the end of the last item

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
        letGo(first.outputLines);  // told once the batch is in
      }
    }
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
      if (bytes[bytes.length - 1] === 10) settle(1, 1, into.length, element);
      else promptTail.appendChild(element);
    }

    // ---- Scrolling ----------------------------------------------------------------

    // The pane shows its last line after any output, unless the learner has
    // scrolled up to read: then it stays where they are until they scroll back
    // to the end, or send a line. Blocks out of sight have only an estimated
    // height, which becomes their real one once they are laid out, at the end
    // too: so the pane goes to its end again whenever its height changes.
    // Only a scroll that the learner makes decides: the browser moves the pane
    // too, keeping what is in sight in place as blocks are laid out or let go.
    let following = true, scrolledByLearner = -1e9;
    function toEnd() {
      if (following) box.scrollTop = box.scrollHeight;
    }
    const learnerScrolls = () => { scrolledByLearner = performance.now(); };
    for (const type of ['wheel', 'touchmove', 'pointerdown']) box.addEventListener(type, learnerScrolls, { passive: true });
    const SCROLL_KEYS = ['PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'Home', 'End', ' '];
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
      if (isPageKey(event)) { event.preventDefault(); scrollPage(event.key === 'PageUp'); }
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
    new ResizeObserver(toEnd).observe(inputLine);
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

    return {
      // An item of the program's output, after those shown: bytes as
      // written, or a long line's part as { bytes, marks }.
      show(item) {
        if (item instanceof Uint8Array) appendOutput(item); else appendLong(item);
      },
      // What the user typed, shown where a terminal shows it, with its line break.
      echo(text, lineBreak) {
        const span = document.createElement('span');
        span.className = 'echo';
        span.textContent = lineBreak ? text + '\n' : text;
        if (lineBreak) settle(1, 0, 0, span); else promptTail.appendChild(span);
      },
      // Standard error, where a terminal shows it: after what standard output left on the line.
      error(bytes) {
        const span = document.createElement('span');
        span.className = 'stderr';
        appendBytes(span, bytes);
        if (bytes[bytes.length - 1] === 10) settle(1, 0, 0, span); else promptTail.appendChild(span);
      },
      // A line of the page's own, below what the program wrote.
      note(text, kind) {
        settle(0);
        const div = document.createElement('div');
        div.className = 'note ' + (kind || '');
        div.textContent = text;
        lastBlock().element.appendChild(div);
      },
      // The note of the lines let go, first in the pane (text null: none yet).
      showDropped(text) {
        if (!text) return;
        if (!droppedNote) {
          droppedNote = document.createElement('div');
          droppedNote.className = 'note dropped';
          pane.insertBefore(droppedNote, pane.firstChild);
        }
        droppedNote.textContent = text;
      },
      // Lets go of every line, the line in progress too, the note of those
      // let go aside; gives how many were the program's output.
      clear() {
        let outputLines = 0;
        for (const block of blocks) {
          outputLines += block.outputLines;
          block.element.remove();
        }
        blocks = [];
        promptTail.textContent = '';
        paneLines = 0;
        carry = new Uint8Array(0);
        return outputLines;
      },
      // Empty, for a new session.
      reset() {
        pane.textContent = '';
        blocks = [];
        promptTail.textContent = '';
        paneLines = 0;
        droppedNote = null;
        carry = new Uint8Array(0);
      },
      scrollDown,
      scrollPage,
      // The pane follows the output to its end again, whatever the learner scrolled.
      follow() {
        following = true;
        scrolledByLearner = -1e9;
      },
      // The focus to the pane itself, where it stays.
      focus() { box.focus({ preventScroll: true }); },
    };
  }

  return Object.freeze({ create, isPageKey });
})();
