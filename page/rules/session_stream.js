'use strict';
// The session read from hashprobe's standard output as the program writes
// it, for a page that draws the session while it runs: bytes go in as they
// come, cut anywhere, and take() hands out what is new since it was last
// called, in the terms of the viewer's page data (view/page_writer.cpp's
// writeData): the size, the replies that made no table, the distinct words
// and the steps as flat triples (word index, home slot, probe locations
// written), the ending so far and the bytes and lines read.
//
// It reads what this program writes, by the dialogue's texts, which it is
// given with the rules' numbers (the page data's texts, probeStep and
// collisionLimit). It checks the fixed texts and the probe lines' numbers,
// but not the listings or the hashes: the viewer's C++ reader does that for
// a saved transcript. A text that is not what the dialogue writes there
// ends the reading with an error, which take() reports; nothing is guessed.
//
// Its memory grows with the distinct words and the steps, never with the
// output: a listing (4 GiB in a table of 2147483647 slots) is passed over as
// it streams, found by its line break alone, and a word is kept once, as the
// text the page shows.
//
// The words are text as the page data carries them: valid UTF-8 as its
// characters, each byte that is not part of valid UTF-8 as the lone low
// surrogate U+DC80 + the byte (see escapes.js).
const hashprobeSessionStream = (function (escapes, shortening) {
  const NEWLINE = 10, BLANK = 32, ZERO = 48, NINE = 57;
  // As many replies to the size prompt as the viewer's reader keeps
  // (view/session.h's kKeptRetries); the rest are only counted.
  const KEPT_RETRIES = 100;
  const LARGEST_SLOT = 2147483646;
  // The bytes that end a key word, as the program reads words.
  const WHITE_SPACE = new Uint8Array(256);
  for (const c of ' \t\n\v\f\r') WHITE_SPACE[c.charCodeAt(0)] = 1;
  const EMPTY = new Uint8Array(0);
  const TEXTS = ['banner', 'sizePrompt', 'range', 'badSize', 'noMemory', 'noMemoryEnd', 'noSize', 'keyPrompt',
                 'inputEnded', 'hashed', 'storing', 'atLocation', 'collision', 'collidesWith', 'startProbing',
                 'probe', 'probeEnd', 'location', 'succeeded', 'abort', 'abortEnd', 'loadFactor'];
  const encoder = new TextEncoder();

  // Eight bytes of a listing's free slots' separators as one float64, in
  // either phase (shortening.js): a listing's runs are compared eight bytes
  // at a time.
  const { FREE_EIGHT, FREE_EIGHT_SHIFTED } = shortening;

  // The offset of the first line break in bytes from `from` on, or -1: a
  // listing is mostly runs of ", ", passed over eight bytes at a time, which
  // is twice as fast as indexOf; the bytes of words are looked at one by one.
  function lineBreak(bytes, from) {
    const n = bytes.length;
    let i = from;
    if (n - i >= 256) {
      for (; (bytes.byteOffset + i) & 7; ++i) if (bytes[i] === NEWLINE) return i;
      const eights = new Float64Array(bytes.buffer, bytes.byteOffset + i, (n - i) >> 3);
      const count = eights.length;
      for (let k = 0; k < count; ++k) {
        const eight = eights[k];
        if (eight === FREE_EIGHT || eight === FREE_EIGHT_SHIFTED) continue;
        for (let j = i + 8 * k, end = j + 8; j < end; ++j) if (bytes[j] === NEWLINE) return j;
      }
      i += 8 * count;
    }
    for (; i < n; ++i) if (bytes[i] === NEWLINE) return i;
    return -1;
  }

  // A word's bytes as the page's text.
  const textOf = escapes.carriedText;

  // Bytes quoted for a message: the first few, as text.
  function quote(bytes) {
    const shown = bytes.length > 40 ? textOf(bytes.subarray(0, 40)) + '...' : textOf(bytes);
    return JSON.stringify(shown);
  }

  class ReadError extends Error {}

  function create(meta) {
    const T = {};
    for (const name of TEXTS) {
      const text = meta && meta.texts && meta.texts[name];
      if (typeof text !== 'string' || !text.length) throw new Error('hashprobeSessionStream: no text ' + name);
      T[name] = encoder.encode(text);
    }
    const STEP = meta.probeStep, LIMIT = meta.collisionLimit;
    if (!(Number.isInteger(STEP) && STEP > 0 && Number.isInteger(LIMIT) && LIMIT > 1)) {
      throw new Error('hashprobeSessionStream: no probe step or collision limit');
    }
    const LINE_END = new Uint8Array([NEWLINE]);

    // What is being read: chunk[at] is the next byte, at offset `bytes -
    // chunk.length + at` of the output. A pushed chunk is read through
    // before push() returns and never kept: what must outlive it is copied.
    let chunk = EMPTY, at = 0;
    let bytes = 0, lines = 0;
    // The session so far, and what take() has not handed out yet.
    let M = 0, retryCount = 0, ending = 'cut', cutInStep = false, error = '';
    let newRetries = [], newWords = [], newSteps = [];
    // Where each new step's lines begin in the output: just past its key
    // prompt, where the program's answer to a typed word starts.
    let newStepStarts = [];
    const wordIndex = new Map();  // a word's text -> its index
    let wordCount = 0;
    // The last prompt written and the offset just past it.
    let prompt = '', promptEnd = -1;
    let finished = false, ended = false;

    const offset = () => bytes - chunk.length + at;
    function fail(expected) {
      const found = at < chunk.length ? quote(chunk.subarray(at)) : 'the end of the output';
      throw new ReadError('line ' + (lines + 1) + ': expected ' + expected + ', found ' + found);
    }

    // ---- What the dialogue's texts are made of -------------------------------
    // Each is a generator that yields when it needs the next chunk.

    // Consumes text from its byte `from` on.
    function* expect(text, from = 0) {
      let i = from;
      while (i < text.length) {
        if (at === chunk.length) { yield; continue; }
        const b = chunk[at];
        if (b !== text[i]) fail(quote(text.subarray(i)));
        ++at;
        ++i;
        if (b === NEWLINE) ++lines;
      }
    }

    // Which of texts the output goes on with, read as far as they agree and
    // one byte more: [its index, the bytes of it consumed]. The texts of
    // each choice differ before either ends (checked below), so the first
    // byte where they part decides, as it does for the viewer's reader.
    function* choose(texts) {
      let live = texts, i = 0;
      for (;;) {
        if (at === chunk.length) { yield; continue; }
        const b = chunk[at];
        live = live.filter((text) => text[i] === b);
        if (!live.length) fail(texts.map((text) => quote(text.subarray(i))).join(' or '));
        ++at;
        ++i;
        if (b === NEWLINE) ++lines;
        if (live.length === 1) return [texts.indexOf(live[0]), i];
      }
    }

    // A number in plain decimal from 0 to max with no leading zeros, up to
    // the byte after it, which is not consumed.
    function* number(max, what) {
      let value = 0, digits = 0;
      for (;;) {
        if (at === chunk.length) { yield; continue; }
        const b = chunk[at];
        if (b < ZERO || b > NINE) break;
        if (digits === 1 && value === 0) fail(what);
        value = value * 10 + (b - ZERO);
        if (value > max) fail(what);
        ++digits;
        ++at;
      }
      if (!digits) fail(what);
      return value;
    }

    // n in decimal (ASCII digits, so compared as the string's own codes).
    function* decimal(n) {
      const digits = String(n);
      for (let i = 0; i < digits.length;) {
        if (at === chunk.length) { yield; continue; }
        if (chunk[at] !== digits.charCodeAt(i)) fail(JSON.stringify(digits.slice(i)));
        ++at;
        ++i;
      }
    }

    // Text, then n in decimal, then end.
    function* line(text, n, end = LINE_END) {
      if (!quick(text)) yield* expect(text);
      if (!quickDecimal(n)) yield* decimal(n);
      if (!quick(end)) yield* expect(end);
    }

    // The same as plain functions, for the common case of a text all in the
    // chunk (the program writes a line at a time), where making a generator
    // would cost more than the matching: each consumes the whole and says
    // true, or consumes nothing and says false, for the generator to go on.
    function quick(text, from = 0) {
      const n = text.length - from;
      if (chunk.length - at < n) return false;
      let breaks = 0;
      for (let i = 0; i < n; ++i) {
        const b = chunk[at + i];
        if (b !== text[from + i]) return false;  // the generator names the fault
        if (b === NEWLINE) ++breaks;
      }
      at += n;
      lines += breaks;
      return true;
    }
    function quickDecimal(n) {
      const digits = String(n);
      // With the byte after it, which must not be a digit.
      if (chunk.length - at <= digits.length) return false;
      for (let i = 0; i < digits.length; ++i) if (chunk[at + i] !== digits.charCodeAt(i)) return false;
      at += digits.length;
      return true;
    }
    // number()'s value when the number and the byte after it are here and
    // it is one, else -1.
    function quickNumber(max) {
      let value = 0, i = at;
      const n = chunk.length;
      for (; i < n; ++i) {
        const b = chunk[i];
        if (b < ZERO || b > NINE) break;
        value = value * 10 + (b - ZERO);
      }
      const digits = i - at;
      if (i === n || digits === 0 || digits > 10 || value > max || (digits > 1 && chunk[at] === ZERO)) return -1;
      at = i;
      return value;
    }
    // word()'s answer when the word and the blank after it are here, else null.
    function quickWord() {
      const n = chunk.length;
      let end = at;
      while (end < n && !WHITE_SPACE[chunk[end]]) ++end;
      if (end === n || end === at || chunk[end] !== BLANK) return null;
      const bytes = chunk.subarray(at, end);
      at = end;
      return bytes;
    }
    // wordAgain(length)'s when the word and the byte after it are here.
    function quickWordAgain(length) {
      const n = chunk.length;
      let end = at;
      while (end < n && !WHITE_SPACE[chunk[end]]) ++end;
      if (end === n || end === at || (length >= 0 && end - at !== length)) return false;
      at = end;
      return true;
    }
    // restOfLine()'s when the line break is here.
    function quickRestOfLine() {
      const end = at < chunk.length ? lineBreak(chunk, at) : -1;
      if (end < 0) return false;
      at = end + 1;
      ++lines;
      return true;
    }
    // choose()'s answer when the next byte is here and begins just one of
    // texts, else null.
    function quickChoice(texts) {
      if (at === chunk.length) return null;
      const b = chunk[at];
      let found = -1;
      for (let k = 0; k < texts.length; ++k) {
        if (texts[k][0] !== b) continue;
        if (found >= 0) return null;
        found = k;
      }
      if (found < 0) return null;
      ++at;
      if (b === NEWLINE) ++lines;
      return [found, 1];
    }

    // A key word up to the blank after it, not consumed: its bytes, copied
    // only when the word spans chunks.
    function* word() {
      let parts = null, length = 0;
      for (;;) {
        if (at === chunk.length) { yield; continue; }
        const n = chunk.length;
        let end = at;
        while (end < n && !WHITE_SPACE[chunk[end]]) ++end;
        if (end === n) {
          (parts || (parts = [])).push(chunk.slice(at, n));
          length += n - at;
          at = n;
          continue;
        }
        length += end - at;
        if (!length) fail('a key word');
        if (chunk[end] !== BLANK) { at = end; fail('a blank after the key word'); }
        const last = chunk.subarray(at, end);
        at = end;
        if (!parts) return last;
        const whole = new Uint8Array(length);
        let to = 0;
        for (const part of parts) { whole.set(part, to); to += part.length; }
        whole.set(last, to);
        return whole;
      }
    }

    // A key word written again, passed over: its length in bytes, which
    // must be `length` when that is given.
    function* wordAgain(length = -1) {
      let seen = 0;
      for (;;) {
        if (at === chunk.length) { yield; continue; }
        const n = chunk.length;
        let end = at;
        while (end < n && !WHITE_SPACE[chunk[end]]) ++end;
        seen += end - at;
        at = end;
        if (end < n) break;
      }
      if (!seen) fail('a key word');
      if (length >= 0 && seen !== length) fail('the key word of this step again, ' + length + ' bytes');
      return seen;
    }

    // The rest of a line, passed over: the listing or the load factor's figure.
    function* restOfLine() {
      for (;;) {
        const end = lineBreak(chunk, at);
        if (end >= 0) {
          at = end + 1;
          ++lines;
          return;
        }
        at = chunk.length;
        yield;
      }
    }

    function prompted(kind) {
      prompt = kind;
      promptEnd = offset();
    }

    // ---- The dialogue ------------------------------------------------------------

    function* session() {
      yield* expect(T.banner);
      let promptBegun = 0;  // bytes of the first key prompt read while the size's reply was told apart
      for (;;) {
        yield* expect(T.sizePrompt);
        prompted('size');
        const [reply, read] = yield* choose([T.range, T.badSize, T.noSize]);
        if (reply === 2) {
          yield* expect(T.noSize, read);
          ending = 'noTableSize';
          return;
        }
        if (reply === 1) {
          yield* expect(T.badSize, read);
          retry(0);
          continue;
        }
        yield* expect(T.range, read);
        const last = yield* number(LARGEST_SLOT, 'the largest slot number, 0 to ' + LARGEST_SLOT);
        yield* expect(LINE_END);
        M = last + 1;
        const [noMemory, begun] = yield* choose([T.keyPrompt, T.noMemory]);
        if (noMemory) {
          // No table after all, even while the rest of this line is to come.
          const size = M;
          M = 0;
          yield* expect(T.noMemory, begun);
          yield* line(EMPTY, size, T.noMemoryEnd);
          retry(size);
          continue;
        }
        promptBegun = begun;
        break;
      }
      for (;;) {
        cutInStep = true;
        yield* expect(T.keyPrompt, promptBegun);
        promptBegun = 0;
        prompted('word');
        const [inputEnded, read] = yield* choose([T.hashed, T.inputEnded]);
        if (inputEnded) {
          yield* expect(T.inputEnded, read);
          ending = 'inputEnded';
          return;
        }
        if (!(yield* step(read))) {
          ending = 'aborted';
          return;
        }
        cutInStep = false;
        // Cut between steps until the next prompt's first byte.
        while (at === chunk.length) yield;
      }
    }

    function retry(size) {
      if (retryCount < KEPT_RETRIES) newRetries.push(size);
      ++retryCount;
    }

    // One step from its hash line, `read` bytes of which are consumed; false
    // for the abort.
    const FORMS = [T.storing, T.collision], WALK_GOES_ON = [T.succeeded, T.probe];
    function* step(read) {
      if (!quick(T.hashed, read)) yield* expect(T.hashed, read);
      let home = quickNumber(M - 1);
      if (home < 0) home = yield* number(M - 1, 'a slot number from 0 to ' + (M - 1));
      if (!quick(LINE_END)) yield* expect(LINE_END);
      const [collided, begun] = quickChoice(FORMS) || (yield* choose(FORMS));
      const form = collided ? T.collision : T.storing;
      if (!quick(form, begun)) yield* expect(form, begun);
      let bytesOfWord = quickWord() || (yield* word());
      const length = bytesOfWord.length;
      const text = textOf(bytesOfWord);
      bytesOfWord = null;  // a long word's copy let go: the word is kept as its text alone
      let index = wordIndex.get(text);
      if (index === undefined) {
        index = wordCount++;
        wordIndex.set(text, index);
        newWords.push(text);
      }
      let probes = 0, slot = home;
      if (!collided) {
        if (!quick(T.atLocation)) yield* expect(T.atLocation);
        if (!quickDecimal(home)) yield* decimal(home);
        if (!quick(LINE_END)) yield* expect(LINE_END);
      } else {
        if (!quick(T.collidesWith)) yield* expect(T.collidesWith);
        if (!quickWordAgain(-1)) yield* wordAgain();
        if (!quick(LINE_END)) yield* expect(LINE_END);
        if (!quick(T.startProbing)) yield* expect(T.startProbing);
        for (let collisions = 1;; ++collisions) {
          const [probed, begun] = quickChoice(WALK_GOES_ON) || (yield* choose(WALK_GOES_ON));
          if (!probed) {
            if (!quick(T.succeeded, begun)) yield* expect(T.succeeded, begun);
            break;
          }
          if (!quick(T.probe, begun)) yield* expect(T.probe, begun);
          if (!quickDecimal(collisions)) yield* decimal(collisions);
          if (!quick(T.probeEnd)) yield* expect(T.probeEnd);
          slot = (home + STEP * collisions % M) % M;
          if (!quick(T.location)) yield* expect(T.location);
          if (!quickDecimal(slot)) yield* decimal(slot);
          if (!quick(LINE_END)) yield* expect(LINE_END);
          probes = collisions;
          // The limit is met before the location just written is looked at.
          if (collisions + 1 === LIMIT) {
            yield* expect(T.abort);
            yield* wordAgain(length);
            yield* expect(T.abortEnd);
            newSteps.push(index, home, probes);
            newStepStarts.push(promptEnd);
            return false;
          }
        }
        if (!quickWordAgain(length)) yield* wordAgain(length);
        yield* line(T.atLocation, slot);
      }
      if (!quickRestOfLine()) yield* restOfLine();  // the listing
      if (!quick(T.loadFactor)) yield* expect(T.loadFactor);
      if (!quickRestOfLine()) yield* restOfLine();
      newSteps.push(index, home, probes);
      newStepStarts.push(promptEnd);
      return true;
    }

    // Each choice's texts must part before either ends, for choose().
    for (const texts of [[T.range, T.badSize, T.noSize], [T.keyPrompt, T.noMemory], [T.hashed, T.inputEnded],
                         [T.storing, T.collision], [T.succeeded, T.probe]]) {
      for (const a of texts) {
        for (const b of texts) {
          if (a !== b && a.length <= b.length && a.every((byte, k) => byte === b[k])) {
            throw new Error('hashprobeSessionStream: one text begins another of the same choice');
          }
        }
      }
    }
    const reading = session();
    reading.next();

    return {
      // Bytes the program wrote, next in order; read before this returns.
      push(data) {
        if (ended) throw new Error('hashprobeSessionStream: bytes pushed after end()');
        if (!data.length) return;
        bytes += data.length;
        if (error) return;
        chunk = data;
        at = 0;
        try {
          if (finished) fail('the end of the output');
          finished = reading.next().done;
          if (finished && at < chunk.length) fail('the end of the output');
        } catch (failure) {
          if (!(failure instanceof ReadError)) throw failure;
          error = failure.message;
        }
        chunk = EMPTY;
        at = 0;
      },
      // The program has exited: there is no more output.
      end() {
        ended = true;
      },
      // What is new since the last take: the new replies, words and steps,
      // with where each step's lines begin in the output (stepStarts) and
      // where the step being written began (openStepStart, -1 when none
      // is); the rest as they stand.
      take() {
        const waitingFor = !ended && !error && !finished && promptEnd === bytes ? prompt : '';
        const openStepStart = prompt === 'word' && cutInStep && !finished && !error ? promptEnd : -1;
        const delta = { M, retries: newRetries, retryCount, words: newWords, steps: newSteps, ending, cutInStep,
                        waitingFor, bytes, lines, stepStarts: newStepStarts, openStepStart };
        if (error) delta.error = error;
        newRetries = [];
        newWords = [];
        newSteps = [];
        newStepStarts = [];
        return delta;
      },
    };
  }

  return { create };
})(typeof hashprobeEscapes === 'object' ? hashprobeEscapes : require('./escapes.js'),
   typeof hashprobeShortening === 'object' ? hashprobeShortening : require('./shortening.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeSessionStream;
