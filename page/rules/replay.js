'use strict';
// A hashprobe session replayed by the dialogue's rules, step by step. The
// session comes as data: the table size, the distinct words, and for each
// step its word, home slot and number of probe locations written.
// Everything else (the table at any step, each step's transcript lines,
// the load factors, the figures, each step's sentence) follows from the
// rules and is worked out here, with no document: the pages draw it, and
// node loads this file to test it.
//
// A session grows: add(delta) appends the steps (and words) that are new,
// so a page fed while the program runs costs each store once, and memory
// grows with the words and the steps, never with the transcript's bytes.
//
// Invariants, after every add():
//  1. stepCount is steps / 3, and heldAtHome, takenAfter and loadAfter hold
//     a value for every step 0..stepCount: add() replays each new step once,
//     in order, from the table the last one left.
//  2. occupant and filledAt hold each slot that some step stored a word in,
//     with the first such word and step: a slot is never emptied, and a
//     later store there is the same word again (the program's rule).
//  3. takenSlots is every key of filledAt, ascending: each new slot is put
//     in its place by a binary search.
const hashprobeReplay = (function (format, escapes, shortening) {
  const { number, plural, formatG, percent } = format;
  const gcd = (a, b) => (b ? gcd(b, a % b) : a);
  // Listings of larger tables are shown with their long free runs elided.
  const FULL_LISTING = 4000;

  // A growable array of numbers, typed for its kind.
  function grow(array, size) {
    if (size <= array.length) return array;
    const larger = new array.constructor(Math.max(size, 2 * array.length, 16));
    larger.set(array);
    return larger;
  }

  // A word as a plain string: what would not show as itself as its escape.
  const shown = (text) => text.replace(escapes.ESCAPED, escapes.escapeOf);
  // A word as shortened (shortening.shortenedWord), as a plain string
  // between the isolates FSI and PDI, for titles and sentences.
  function shownShortened(cut) {
    const text = cut.bytes < 0 ? shown(cut.head)
      : shown(cut.head) + '\u2026' + shown(cut.tail) + ' (' + plural(cut.bytes, 'byte', 'bytes') + ')';
    return '\u2068' + text + '\u2069';
  }

  // The classes of a slot's role on a walk, which the pages mark its cell
  // with: the home slot, a probe location, the slot the word was stored in,
  // a slot of a walk that aborted, and that walk's last location, which the
  // limit came before.
  const ROLE_CLASSES = Object.freeze(['home', 'probe', 'stored', 'abort', 'abort-last']);
  // For each slot on a walk, its role and the order numbers it was reached
  // at (0 for the home slot): path, its slots from the home slot on, and
  // whether it ended in the abort.
  // whole: the walk is told to its end; else the slots it has reached so
  // far, with nothing that says how it ends.
  function rolesOfWalk(path, abort, whole = true) {
    const roles = new Map();
    path.forEach((slot, order) => {
      let role = roles.get(slot);
      if (!role) { role = { orders: [], cls: new Set() }; roles.set(slot, role); }
      role.orders.push(order);
      if (order === 0) role.cls.add('home');
      else role.cls.add(abort && whole ? 'abort' : 'probe');
    });
    if (!whole) return roles;
    const end = path[path.length - 1];
    if (abort) { roles.get(end).cls.add('abort'); roles.get(end).cls.add('abort-last'); }
    else roles.get(end).cls.add('stored');
    if (abort) roles.get(path[0]).cls.add('abort');
    return roles;
  }

  // A session's data replayed: data as the page carries it, with the probe
  // step and the collision limit the program was built with, and the texts
  // it writes.
  function create(data) {
    const T = data.texts;
    const STEP = data.probeStep, LIMIT = data.collisionLimit;
    const session = {
      data, M: 0, chains: 1, words: [], stepCount: 0, stores: 0,
      collided: 0, probeTotal: 0, longestWalk: 0, walkCounts: [],
      filledAt: new Map(),   // slot -> the step that first stored a word there
      occupant: new Map(),   // slot -> word index
      takenSlots: [],        // the keys of filledAt, ascending
      heldAtHome: new Int32Array(16).fill(-1),  // the home slot's word before step i, or -1
      takenAfter: new Float64Array(16),         // number of taken slots after step i
      loadAfter: new Float64Array(16),          // load factor after step i
      // How the session ends so far, as the data says: 'cut' while it is
      // still being written or when it was cut short.
      ending: 'cut', cutInStep: false, waitingFor: '', bytes: 0, retries: [], retryCount: 0,
    };
    const steps = [];      // flat: word, home, probes
    let used = 0;          // bucketsUsed, a 32-bit float as in the program
    let usedBefore = 0;    // what it was before the last step
    const listeners = [];

    const wordOf = (i) => steps[3 * (i - 1)];
    const homeOf = (i) => steps[3 * (i - 1) + 1];
    const probesOf = (i) => steps[3 * (i - 1) + 2];
    const isAbort = (i) => session.ending === 'aborted' && i === session.stepCount && i > 0;
    // The c-th probe location of a walk from home.
    const probeLocation = (home, c) => (home + (STEP * c) % session.M) % session.M;
    const slotOf = (i) => probeLocation(homeOf(i), probesOf(i));
    // The slot a view of step i centres on, a window of a large table's
    // slots or a listing cut short: where its word went, its home slot when
    // it aborted; slot 0 at the start.
    const focusOf = (i) => (i < 1 ? 0 : isAbort(i) ? homeOf(i) : slotOf(i));

    // The steps and words of delta added, and what it says of the ending.
    function add(delta) {
      if (delta.M && !session.M) {
        session.M = delta.M;
        session.chains = gcd(delta.M, STEP);
      }
      if (delta.retries) session.retries.push(...delta.retries);
      if (delta.retryCount !== undefined) session.retryCount = delta.retryCount;
      if (delta.words) for (const word of delta.words) session.words.push(word);
      const before = session.stepCount;
      // The abort told after its step: that step was no store after all.
      if (delta.ending === 'aborted' && session.ending !== 'aborted' && before > 0 && !(delta.steps && delta.steps.length)) {
        unstore(before);
      }
      if (delta.ending !== undefined) session.ending = delta.ending;
      if (delta.cutInStep !== undefined) session.cutInStep = delta.cutInStep;
      if (delta.waitingFor !== undefined) session.waitingFor = delta.waitingFor;
      if (delta.bytes !== undefined) session.bytes = delta.bytes;
      const fresh = delta.steps || [];
      for (let k = 0; k < fresh.length; ++k) steps.push(fresh[k]);
      const count = steps.length / 3;
      session.heldAtHome = grow(session.heldAtHome, count + 1);
      session.takenAfter = grow(session.takenAfter, count + 1);
      session.loadAfter = grow(session.loadAfter, count + 1);
      // An abort is the session's last step: its word is not stored.
      const abortAt = session.ending === 'aborted' ? count : -1;
      for (let i = before + 1; i <= count; ++i) replayStep(i, i === abortAt);
      session.stepCount = count;
      for (const listener of listeners) listener(before, count);
      return count - before;
    }
    function replayStep(i, abort) {
      const { occupant, filledAt, M } = session;
      const home = homeOf(i);
      const held = occupant.get(home);
      session.heldAtHome[i] = held === undefined ? -1 : held;
      if (held !== undefined) ++session.collided;
      const probes = probesOf(i);
      session.probeTotal += probes;
      session.longestWalk = Math.max(session.longestWalk, probes);
      session.walkCounts[probes] = (session.walkCounts[probes] || 0) + 1;
      if (!abort) {
        const slot = probeLocation(home, probes);
        if (!occupant.has(slot)) {
          occupant.set(slot, wordOf(i));
          filledAt.set(slot, i);
          insertSorted(session.takenSlots, slot);
        }
        usedBefore = used;
        used = Math.fround(used + 1);
        ++session.stores;
      }
      session.takenAfter[i] = occupant.size;
      session.loadAfter[i] = M > 0 ? Math.fround(used / Math.fround(M)) : 0;
    }
    // Takes back the store of step i, the last: its word was never saved.
    function unstore(i) {
      const slot = slotOf(i);
      if (session.filledAt.get(slot) === i) {
        session.filledAt.delete(slot);
        session.occupant.delete(slot);
        session.takenSlots.splice(session.takenSlots.indexOf(slot), 1);
      }
      used = usedBefore;
      --session.stores;
      session.takenAfter[i] = session.occupant.size;
      session.loadAfter[i] = session.M > 0 ? Math.fround(used / Math.fround(session.M)) : 0;
    }
    function insertSorted(list, value) {
      let low = 0, high = list.length;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (list[middle] < value) low = middle + 1; else high = middle;
      }
      list.splice(low, 0, value);
    }

    // The word index in slot at step, or -1 for a free slot.
    const wordAt = (slot, step) => {
      const at = session.filledAt.get(slot);
      return at !== undefined && at <= step ? session.occupant.get(slot) : -1;
    };
    // The taken slots from first to last at step i, in order.
    function takenBetween(first, last, i) {
      const { takenSlots, filledAt } = session;
      let low = 0, high = takenSlots.length;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (takenSlots[middle] < first) low = middle + 1; else high = middle;
      }
      const found = [];
      for (let k = low; k < takenSlots.length && takenSlots[k] <= last; ++k) {
        if (filledAt.get(takenSlots[k]) <= i) found.push(takenSlots[k]);
      }
      return found;
    }
    // Every slot the step examined or wrote, in order: the home slot first.
    function walkOf(i) {
      const home = homeOf(i), probes = probesOf(i);
      const path = [home];
      for (let c = 1; c <= probes; ++c) path.push(probeLocation(home, c));
      return path;
    }
    // For each slot on the walk of step i, its role and the order numbers
    // it was reached at (0 for the home slot); with shown, of the walk's
    // first `shown` slots only, and nothing of how it ends, even when that
    // is all of them: that the walk stops there is not told.
    function rolesOf(i, shown = Infinity) {
      if (i < 1 || shown < 1) return new Map();
      const path = walkOf(i);
      return shown === Infinity ? rolesOfWalk(path, isAbort(i)) : rolesOfWalk(path.slice(0, shown), false, false);
    }

    const shortenedWords = [];  // word index -> the word as shortened, made when first shown
    const shortenedWordOf = (index) => shortenedWords[index] || (shortenedWords[index] = shortening.shortenedWord(session.words[index]));
    const shownWord = (index) => shownShortened(shortenedWordOf(index));
    // The same, without the isolates: for text that is only read, as a record or a spoken sentence.
    const plainWord = (index) => shownWord(index).replace(/[\u2068\u2069]/g, '');

    // The session's figures, [name, value] pairs. The mean walk is of the
    // stores: an aborted word's walk, cut off by the limit, is no walk to a
    // slot, and the walks' cost leaves it out too.
    function figures() {
      const { M, stepCount, stores, probeTotal, longestWalk, occupant, collided, words } = session;
      const ofStores = probeTotal - (isAbort(stepCount) ? probesOf(stepCount) : 0);
      const mean = stores ? ofStores / stores : 0;
      return [
        ['Table size M', number(M)],
        ['Words read (steps)', number(stepCount)],
        ['Stores', number(stores)],
        ['Distinct words', number(words.length)],
        ['Slots taken at the end', number(occupant.size) + (M ? ' (' + percent(occupant.size, M) + ')' : '')],
        ['Collisions (home slot taken)', number(collided)],
        ['Probe locations written', number(probeTotal)],
        ['Mean walk (probes per word)', mean.toFixed(2)],
        ['Longest walk', plural(longestWalk, 'probe', 'probes')],
        ['Final load factor', formatG(session.loadAfter[stepCount])],
      ];
    }

    // Step i in one sentence, for the live region that a screen reader
    // speaks: the word, its home slot and who held it, the walk, the end.
    function sentenceOf(i) {
      const M = session.M;
      if (i === 0) return M > 0 ? 'Start: a table of ' + plural(M, 'slot', 'slots') + ', all free.' : 'Start: no table was made.';
      const home = homeOf(i), probes = probesOf(i), held = session.heldAtHome[i];
      const parts = [shownWord(wordOf(i)) + ': home slot ' + home + (held < 0 ? ', free'
        : held === wordOf(i) ? ', which holds the word already' : ', taken by ' + shownWord(held))];
      if (probes > 0) {
        // The abort's last location is never looked at: the limit comes first.
        const taken = probes - 1;
        if (taken > 0) parts.push(taken === 1 ? 'probe 1 is taken' : 'probes 1 to ' + number(taken) + ' are taken');
        if (!isAbort(i)) {
          parts.push('probe ' + number(probes) + ' at slot ' + slotOf(i) +
                     (wordAt(slotOf(i), i - 1) === wordOf(i) ? ' holds the word already' : ' is free'));
        }
      }
      if (isAbort(i)) parts.push('aborted after ' + LIMIT + ' collisions: not saved, the program ended');
      else parts.push('stored at ' + slotOf(i), 'load factor ' + formatG(session.loadAfter[i]));
      return parts.join('; ');
    }

    // The lines step i wrote, from its prompt on: [text, kind, position]
    // triples, where text is a string or an array of pieces: strings, words
    // (their index, a number) and, in a listing, elided runs ({ elided:
    // count }), and position, on the lines that say where the walk stands,
    // the walk's position they belong to: the hash line its home slot (0),
    // each "Possible probe location" line its probe, the store line or the
    // abort's first that says something its end (probes + 1). With shortened, its listing
    // shortened (listingOf).
    function transcriptOf(i, shortened) {
      const M = session.M;
      const lines = [];
      if (i === 0) {
        const text = [T.banner];
        for (const size of session.retries) {
          text.push(T.sizePrompt);
          text.push(size === 0 ? T.badSize : T.range + (size - 1) + '\n' + T.noMemory + size + T.noMemoryEnd);
        }
        if (session.retryCount > session.retries.length) {
          text.push('[\u2026 ' + number(session.retryCount - session.retries.length) + ' more replies to the size prompt \u2026]\n');
        }
        text.push(T.sizePrompt);
        if (M > 0) text.push(T.range + (M - 1) + '\n');
        else if (session.ending === 'noTableSize') text.push(T.noSize);
        for (const line of text.join('').split('\n')) lines.push([line, '']);
        if (lines.length && lines[lines.length - 1][0] === '') lines.pop();
        return lines;
      }
      const word = wordOf(i), home = homeOf(i), probes = probesOf(i), end = probes + 1;
      lines.push(['', '']);
      lines.push([T.keyPrompt.slice(1) + T.hashed + home, '', 0]);
      const held = session.heldAtHome[i];
      if (held < 0) {
        lines.push([[T.storing, word, T.atLocation + home], 'l-store', end]);
      } else {
        lines.push([[T.collision, word, T.collidesWith, held], 'l-probe']);
        lines.push([T.startProbing.slice(0, -1), '']);
        for (let c = 1; c <= probes; ++c) {
          lines.push([T.probe + c + T.probeEnd.slice(0, -1), 'l-probe']);
          lines.push([T.location + probeLocation(home, c), 'l-probe', c]);
        }
        if (isAbort(i)) {
          // The abort text's lines, the word in the last of them; the first
          // that says something is where the walk ends.
          const before = T.abort.split('\n');
          const abortLines = before.slice(0, -1).map((line) => [line, 'l-abort']);
          abortLines.push([[before[before.length - 1], word, T.abortEnd.slice(0, -1)], 'l-abort']);
          abortLines[Math.max(0, abortLines.findIndex(([text]) => text !== ''))].push(end);
          lines.push(...abortLines);
          return lines;
        }
        lines.push([[T.succeeded, word, T.atLocation + slotOf(i)], 'l-store', end]);
      }
      lines.push([listingOf(i, shortened), 'l-listing']);
      lines.push([T.loadFactor + formatG(session.loadAfter[i]), '']);
      return lines;
    }

    // The listing line after step i: the words and the separators, runs of
    // many free slots elided in large tables. With shortened, a listing of
    // many words shows those around the step's slot (shortening's
    // listingWindow), the slots before and after them each one elided
    // piece, { elided: slots, words: the words among them }.
    function listingOf(i, shortened) {
      const M = session.M;
      const taken = [];
      for (const slot of session.takenSlots) if (session.filledAt.get(slot) <= i) taken.push(slot);
      let [from, to] = [0, taken.length];
      if (shortened) {
        const focus = focusOf(i);
        let rank = 0;
        while (rank < taken.length && taken[rank] < focus) ++rank;
        [from, to] = shortening.listingWindow(taken.length, rank);
      }
      const pieces = [];
      let text = '';
      // Free slots from..to-1 of the line, written out or elided.
      const free = (count) => {
        if (count <= 0) return;
        if (M <= FULL_LISTING) { text += T.separator.repeat(count); return; }
        const { before, elided, after } = shortening.freeRun(count);
        if (!elided) { text += T.separator.repeat(count); return; }
        text += T.separator.repeat(before);
        pieces.push(text, { elided });
        text = T.separator.repeat(after);
      };
      let next = 0;
      if (from > 0) {
        next = taken[from];
        pieces.push(text, { elided: next, words: from });
        text = '';
      }
      for (let k = from; k < to; ++k) {
        const slot = taken[k];
        free(slot - next);
        pieces.push(text, session.occupant.get(slot));
        text = T.separator;
        next = slot + 1;
      }
      if (to < taken.length) {
        pieces.push(text, { elided: M - next, words: taken.length - to });
        pieces.push('');
        return pieces;
      }
      free(M - next);
      pieces.push(text);
      return pieces;
    }

    if (data.steps || data.words || data.M) add(data);
    return Object.assign(session, {
      add, wordOf, homeOf, probesOf, isAbort, probeLocation, slotOf, focusOf, walkOf, rolesOf, wordAt, takenBetween,
      shortenedWordOf, shownWord, plainWord, figures, sentenceOf, transcriptOf, listingOf,
      // Calls listener(before, after) after each add(), with the step counts.
      onAdd(listener) { listeners.push(listener); },
    });
  }

  return Object.freeze({ create, ROLE_CLASSES, rolesOfWalk, shown, shownShortened, FULL_LISTING });
})(typeof hashprobeFormat === 'object' ? hashprobeFormat : require('./format.js'),
   typeof hashprobeEscapes === 'object' ? hashprobeEscapes : require('./escapes.js'),
   typeof hashprobeShortening === 'object' ? hashprobeShortening : require('./shortening.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeReplay;
