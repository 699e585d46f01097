'use strict';
// The browser page's input: the line's keys, pasted words, a dropped file
// and the file chooser, which reach the program as if typed; and what the
// page's address asks for, read without a document (readAddress, which
// node loads this file to test). The page (terminal.js) says what each
// does to the program and the view.
const hashprobeInput = (function () {
  const encoder = new TextEncoder();

  // #input=BYTES: percent-encoded bytes; any other character stands for its
  // UTF-8 bytes. In one pass over the address, with nothing made for each
  // character but for the few outside ASCII. (A lone half of a character
  // past U+FFFF stands for U+FFFD, as TextEncoder makes it.) null when the
  // hash is not an #input= address.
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

  // #predict, alone or before the rest, opens the view in predict mode;
  // goal=, size= and words= before input= (or alone) open a challenge.
  // readAddress takes both off; addressInput reads the hash that is left.
  const GOAL_FIELDS = /^#((?:(?:goal|size|words)=[^&]*(?:&|$))+)/;
  // What the address's hash asks for: { predict, goal (the challenge's
  // link fields, as "goal=abort:3&size=10", or null), input (bytes, or null) }.
  function readAddress(hash) {
    const predict = /^#predict(&|$)/.test(hash);
    const rest = hash.replace(/^#predict(&|$)/, '#');
    const fields = GOAL_FIELDS.exec(rest);
    return { predict, goal: fields ? fields[1].replace(/&$/, '') : null, input: addressInput(rest.replace(GOAL_FIELDS, '#')) };
  }

  // Words sent at once end with white space as the program reads it, a
  // line break added if need be: so their last word is whole, and does not
  // join the next word typed. null for no words.
  const WHITE_SPACE = [32, 9, 10, 11, 12, 13];
  function endedWords(bytes) {
    if (!bytes.length) return null;
    if (WHITE_SPACE.includes(bytes[bytes.length - 1])) return bytes;
    const ended = new Uint8Array(bytes.length + 1);
    ended.set(bytes);
    ended[bytes.length] = 10;
    return ended;
  }

  // The input's controls, of $ (an element by its id), on pane (pane.js):
  // open() says whether the input still takes a line; sendLine(text) takes
  // one, sendWords(bytes) words pasted or read from a file, endInput() the
  // end of the input (Ctrl+D, End input); answer() takes the focus to
  // predict mode's question (Alt+A), and says whether it could.
  function attach({ $, pane, open, sendLine, sendWords, endInput, answer }) {
    const line = $('line');
    line.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        if (!open()) return;
        const text = line.value;
        line.value = '';
        sendLine(text);
      } else if (hashprobePane.isPageKey(event)) {
        event.preventDefault();
        pane.scrollPage(event.key === 'PageUp');
      } else if (event.key === 'd' && event.ctrlKey && !event.altKey && !event.metaKey) {
        event.preventDefault();
        endInput();
      } else if (event.code === 'KeyA' && event.altKey && !event.ctrlKey && !event.metaKey) {
        // To the question predict mode asks, in the view, once its page listens.
        if (answer()) event.preventDefault();
      }
    });
    // A click in the pane makes the next key go to the input line, but
    // leaves the pane where the learner was reading.
    $('terminal').addEventListener('click', () => { if (!window.getSelection().toString()) line.focus({ preventScroll: true }); });
    $('end-input').addEventListener('click', endInput);
    const send = (bytes) => {
      const words = endedWords(bytes);
      if (words) sendWords(words);
    };
    $('send-paste').addEventListener('click', () => {
      const text = $('paste').value;
      if (!text) return;
      send(encoder.encode(text));
      $('paste').value = '';
    });
    function sendFile(file) {
      if (!file) return;
      file.arrayBuffer().then((buffer) => send(new Uint8Array(buffer)));
    }
    $('file').addEventListener('change', () => sendFile($('file').files[0]));
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      if (event.dataTransfer && event.dataTransfer.files.length) sendFile(event.dataTransfer.files[0]);
    });
  }

  return Object.freeze({ readAddress, addressInput, endedWords, attach });
})();
if (typeof module === 'object' && module.exports) module.exports = hashprobeInput;
