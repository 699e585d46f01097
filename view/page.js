'use strict';
// The page of one hashprobe session. The session comes as JSON data: the
// table size, the distinct words, and for each step its word, home slot and
// number of probe locations. Everything else (the table at any step, each
// step's transcript lines, the figures) follows from the rules of the
// dialogue and is worked out here. Words are data: they reach the document
// only as text nodes, never as markup.
//
// The page's other scripts follow this one and build on what it returns,
// hashprobePage: the session, the rules worked out here, and a call after
// each step is shown. replayOf(data) there replays any session by the
// rules, as the page's own is: a second one beside it is shown by the same code.
const hashprobePage = (function () {
  const data = JSON.parse(document.getElementById('session').textContent);
  const T = data.texts;
  const replays = [];  // every session replayed on the page, by the number its long words carry
  const gcd = (a, b) => (b ? gcd(b, a % b) : a);
  const session = replayOf(data);
  const { M, words, stepCount, wordOf, homeOf, probesOf, isAbort, probeLocation, slotOf, walkOf, rolesOf,
          filledAt, occupant, heldAtHome, takenAfter, loadAfter, takenSlots, wordAt, walkCounts, longestWalk,
          stores, wordElement, shownWord, sentenceOf } = session;
  const STEP = data.probeStep, LIMIT = data.collisionLimit;
  // The steps the controls go through: the session's own, or on a page of
  // two sessions the longer one's; past its end a session stays at its end.
  const lastStep = Math.max(stepCount, data.pageSteps || 0);
  const CELL_LIMIT = 1024;      // tables up to this size get one cell per slot
  const WINDOW_SLOTS = 40;      // cells shown around the focus of a large table's map
  const LONG_WALK = 40;         // a walk past this many slots is drawn on the map as marks, not lines
  const FULL_LISTING = 4000;    // listings of larger tables are shown with the free runs elided
  const $ = (id) => document.getElementById(id);
  const SVG = 'http://www.w3.org/2000/svg';

  // Appends an SVG element with these attributes (and text) to parent.
  function svgChild(parent, tag, attributes, text) {
    const element = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attributes)) element.setAttribute(k, v);
    if (text !== undefined) element.textContent = text;
    parent.appendChild(element);
    return element;
  }

  // ---- A session replayed ------------------------------------------------

  // A session's steps replayed by the rules: data is a session's data as
  // the page carries it (the page's own, or a second one beside it), with
  // the probe step and the collision limit the program was built with.
  // Gives the steps' accessors, the table at any step, the figures and each
  // step's sentence: everything on the page that the rules decide, written
  // once for every session the page shows.
  function replayOf(data) {
    const M = data.M, words = data.words, raw = data.steps;
    const stepCount = raw.length / 3;
    const STEP = data.probeStep, LIMIT = data.collisionLimit;
    const sessionNumber = replays.length;  // carried by its long words, so a click shows the right one
    // Step i (1-based): word, home slot, probe locations written.
    const wordOf = (i) => raw[3 * (i - 1)];
    const homeOf = (i) => raw[3 * (i - 1) + 1];
    const probesOf = (i) => raw[3 * (i - 1) + 2];
    const isAbort = (i) => data.ending === 'aborted' && i === stepCount;
    // The c-th probe location of a walk from home.
    const probeLocation = (home, c) => (home + (STEP * c) % M) % M;
    const slotOf = (i) => probeLocation(homeOf(i), probesOf(i));
    // The chains a walk stays in: gcd(M, STEP) of them, M / chains slots each.
    const chains = gcd(M, STEP);

    const filledAt = new Map();       // slot -> the step that first stored a word there
    const occupant = new Map();       // slot -> word index
    const heldAtHome = new Int32Array(stepCount + 1).fill(-1);  // the home slot's word before step i
    const takenAfter = new Float64Array(stepCount + 1);  // number of taken slots after step i
    const loadAfter = new Float64Array(stepCount + 1);   // load factor after step i
    let collided = 0, probeTotal = 0, longestWalk = 0, stores = 0;
    const walkCounts = [];  // walk length -> steps whose walk was that long
    {
      let used = 0;  // bucketsUsed, a 32-bit float as in the program
      for (let i = 1; i <= stepCount; ++i) {
        const home = homeOf(i);
        const held = occupant.get(home);
        heldAtHome[i] = held === undefined ? -1 : held;
        if (held !== undefined) ++collided;
        const probes = probesOf(i);
        probeTotal += probes;
        longestWalk = Math.max(longestWalk, probes);
        walkCounts[probes] = (walkCounts[probes] || 0) + 1;
        if (!isAbort(i)) {
          const slot = slotOf(i);
          if (!occupant.has(slot)) {
            occupant.set(slot, wordOf(i));
            filledAt.set(slot, i);
          }
          used = Math.fround(used + 1);
          ++stores;
        }
        takenAfter[i] = occupant.size;
        loadAfter[i] = M > 0 ? Math.fround(used / Math.fround(M)) : 0;
      }
    }
    const takenSlots = Array.from(filledAt.keys()).sort((a, b) => a - b);
    // The word index in slot at step, or -1 for a free slot.
    const wordAt = (slot, step) => {
      const at = filledAt.get(slot);
      return at !== undefined && at <= step ? occupant.get(slot) : -1;
    };

    // Every slot the step examined or wrote, in order: the home slot first.
    function walkOf(i) {
      const home = homeOf(i), probes = probesOf(i);
      const path = [home];
      for (let c = 1; c <= probes; ++c) path.push(probeLocation(home, c));
      return path;
    }
    // For each slot on the walk of step i, its role and the order numbers
    // it was reached at (0 for the home slot).
    const rolesOf = (i) => (i < 1 ? new Map() : rolesOfWalk(walkOf(i), isAbort(i)));

    const wordViews = [];  // word index -> its view, made when first shown
    const viewOf = (index) => wordViews[index] || (wordViews[index] = wordView(words[index]));
    // A word as an element of its own, and as a plain string for titles.
    const wordElement = (index, tag) => wordElementOf(viewOf(index), sessionNumber, index, tag);
    const shownWord = (index) => shownView(viewOf(index));

    // The session's figures, [name, value] pairs.
    function figures() {
      const mean = stepCount ? probeTotal / stepCount : 0;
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
        ['Final load factor', formatG(loadAfter[stepCount])],
      ];
    }

    // Step i in one sentence, for the live region that a screen reader
    // speaks: the word, its home slot and who held it, the walk, the end.
    function sentenceOf(i) {
      if (i === 0) return M > 0 ? 'Start: a table of ' + plural(M, 'slot', 'slots') + ', all free.' : 'Start: no table was made.';
      const home = homeOf(i), probes = probesOf(i), held = heldAtHome[i];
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
      else parts.push('stored at ' + slotOf(i), 'load factor ' + formatG(loadAfter[i]));
      return parts.join('; ');
    }

    const replay = Object.freeze({
      data, M, words, stepCount, wordOf, homeOf, probesOf, isAbort, probeLocation, slotOf, chains, walkOf, rolesOf,
      filledAt, occupant, heldAtHome, takenAfter, loadAfter, takenSlots, wordAt,
      collided, probeTotal, longestWalk, stores, walkCounts,
      wordElement, shownWord, viewOf, figures, sentenceOf,
    });
    replays.push(replay);
    return replay;
  }

  // ---- Text ------------------------------------------------------------------

  // The stream's default format for a float: %g with 6 significant digits,
  // rounded half to even on the exact binary value, as C's printf does.
  function formatG(x) {
    if (x === 0) return '0';
    const view = new DataView(new ArrayBuffer(8));
    view.setFloat64(0, x);
    const high = view.getUint32(0), low = view.getUint32(4);
    const biased = (high >>> 20) & 0x7ff;
    let mantissa = (BigInt(high & 0xfffff) << 32n) | BigInt(low);
    let exponent2;
    if (biased === 0) exponent2 = -1074; else { mantissa |= 1n << 52n; exponent2 = biased - 1075; }
    let digits, scale;  // x = digits / 10^scale exactly
    if (exponent2 >= 0) { digits = mantissa << BigInt(exponent2); scale = 0; }
    else { digits = mantissa * 5n ** BigInt(-exponent2); scale = -exponent2; }
    let s = digits.toString();
    let exponent10 = s.length - 1 - scale;
    if (s.length > 6) {
      let head = BigInt(s.slice(0, 6));
      const next = s.charCodeAt(6) - 48;
      const beyond = /[1-9]/.test(s.slice(7));
      if (next > 5 || (next === 5 && (beyond || (head & 1n) === 1n))) head += 1n;
      s = head.toString();
      if (s.length > 6) { s = s.slice(0, 6); ++exponent10; }
    }
    s = s.replace(/0+$/, '');
    if (exponent10 < -4 || exponent10 >= 6) {
      const e = Math.abs(exponent10);
      return (s.length > 1 ? s[0] + '.' + s.slice(1) : s) + 'e' + (exponent10 < 0 ? '-' : '+') +
          (e < 10 ? '0' : '') + e;
    }
    if (exponent10 >= 0) {
      const whole = exponent10 + 1;
      return s.length <= whole ? s + '0'.repeat(whole - s.length) : s.slice(0, whole) + '.' + s.slice(whole);
    }
    return '0.' + '0'.repeat(-exponent10 - 1) + s;
  }

  // A word is bytes, each byte that is not part of valid UTF-8 carried as a
  // lone low surrogate; what would not show as itself is shown as an escape,
  // by the rule of escapes.js, which the browser page's terminal shares.
  const { ESCAPED, escapeOf } = hashprobeEscapes;
  // Appends text to parent as text nodes, with escapes as above, each in an
  // element of its own so that it can be told apart by colour as well.
  function appendText(parent, text) {
    let last = 0;
    for (const match of text.matchAll(ESCAPED)) {
      const c = match[0];
      if (match.index > last) parent.appendChild(document.createTextNode(text.slice(last, match.index)));
      last = match.index + c.length;
      if (c === '\\') { parent.appendChild(document.createTextNode('\\\\')); continue; }
      const span = document.createElement('span');
      span.className = 'byte';
      span.textContent = escapeOf(c);
      parent.appendChild(span);
    }
    if (last < text.length) parent.appendChild(document.createTextNode(last ? text.slice(last) : text));
  }
  // The same as a plain string, for titles.
  const shown = (text) => text.replace(ESCAPED, escapeOf);

  // A word longer than this (in UTF-16 units) is shown shortened: its first
  // and last characters and its length, the whole of it only when asked for.
  // So a word of megabytes costs a step no more than a short one.
  const LONG_WORD = 48, HEAD = 20, TAIL = 8;
  const isHigh = (code) => code >= 0xd800 && code <= 0xdbff;
  function utf8Length(text) {
    let bytes = 0;
    for (let k = 0; k < text.length; ++k) {
      const code = text.charCodeAt(k);
      if (code < 0x80 || (code >= 0xdc80 && code <= 0xdcff)) bytes += 1;  // ASCII, or a byte carried alone
      else if (code < 0x800) bytes += 2;
      else if (isHigh(code)) { bytes += 4; ++k; }
      else bytes += 3;
    }
    return bytes;
  }
  // How a word shows: { head, tail, bytes }, its whole text as head (and
  // bytes -1) when it is short.
  function wordView(text) {
    if (text.length <= LONG_WORD) return { head: text, tail: '', bytes: -1 };
    // Never between the two halves of one character.
    let head = HEAD, tail = text.length - TAIL;
    if (isHigh(text.charCodeAt(head - 1))) --head;
    if (isHigh(text.charCodeAt(tail - 1))) --tail;
    return { head: text.slice(0, head), tail: text.slice(tail), bytes: utf8Length(text) };
  }
  // A word, seen as view, as an element of its own: isolated from the text
  // around it, so that a word in a right-to-left script cannot reorder its
  // neighbours. A long word carries its session's number and its index, to
  // be shown whole when asked for.
  function wordElementOf(view, sessionNumber, index, tag) {
    const element = document.createElement(tag || 'bdi');
    element.className = 'word';
    appendText(element, view.head);
    if (view.bytes >= 0) {
      const cut = document.createElement('span');
      cut.className = 'cut';
      cut.textContent = '\u2026';
      element.appendChild(cut);
      appendText(element, view.tail);
      const length = document.createElement('span');
      length.className = 'length';
      length.textContent = ' (' + plural(view.bytes, 'byte', 'bytes') + ')';
      element.appendChild(length);
      element.classList.add('long');
      element.dataset.session = sessionNumber;
      element.dataset.word = index;
      element.tabIndex = 0;
      element.setAttribute('role', 'button');
      element.title = 'A long word, shortened: click to see the whole of it';
    }
    return element;
  }
  // A word, seen as view, as a plain string, shortened the same way,
  // between the isolates FSI and PDI: for titles, which cannot hold elements.
  function shownView(view) {
    const text = view.bytes < 0 ? shown(view.head)
      : shown(view.head) + '\u2026' + shown(view.tail) + ' (' + plural(view.bytes, 'byte', 'bytes') + ')';
    return '\u2068' + text + '\u2069';
  }
  // Appends pieces to parent: strings as text, numbers as the word of that index.
  function appendPieces(parent, ...pieces) {
    for (const piece of pieces) {
      if (typeof piece === 'number') parent.appendChild(wordElement(piece));
      else parent.appendChild(document.createTextNode(piece));
    }
  }
  // The whole word, when asked for, in a box of its own: the long word
  // element's, of whichever session it belongs to.
  function showWholeWord(element) {
    const replay = replays[Number(element.dataset.session)], index = Number(element.dataset.word);
    const box = $('whole-word');
    $('whole-word-length').textContent = plural(replay.viewOf(index).bytes, 'byte', 'bytes') + ', with the same escapes as everywhere on the page:';
    // One text node, the escapes not set apart by colour: a word of
    // megabytes of bytes that are no UTF-8 would otherwise be millions of elements.
    $('whole-word-text').textContent = shown(replay.words[index]);
    box.hidden = false;
    box.dataset.word = index;
    $('whole-word-close').focus();
  }
  const plural = (n, one, many) => n.toLocaleString('en') + ' ' + (n === 1 ? one : many);
  const number = (n) => n.toLocaleString('en');

  // ---- The walk of a step -------------------------------------------------------

  // For each slot on a walk, its role and the order numbers it was reached
  // at (0 for the home slot): path, its slots from the home slot on, and
  // whether it ended in the abort.
  function rolesOfWalk(path, abort) {
    const roles = new Map();
    path.forEach((slot, order) => {
      let role = roles.get(slot);
      if (!role) { role = { orders: [], cls: new Set() }; roles.set(slot, role); }
      role.orders.push(order);
      if (order === 0) role.cls.add('home');
      else role.cls.add(abort ? 'abort' : 'probe');
    });
    const end = path[path.length - 1];
    if (abort) { roles.get(end).cls.add('abort'); roles.get(end).cls.add('abort-last'); }
    else roles.get(end).cls.add('stored');
    if (abort) roles.get(path[0]).cls.add('abort');
    return roles;
  }
  function ordersText(orders) {
    if (orders.length <= 3) return orders.join(' ');
    return orders[0] + '\u2026' + orders[orders.length - 1] + ' \u00d7' + orders.length;
  }

  // ---- The transcript lines of a step --------------------------------------------

  // The lines step i wrote, from its prompt on: [text, kind] pairs, where
  // text is a string or an array of pieces: strings, words (their index, a
  // number) and, in a listing, elided runs.
  function transcriptOf(i) {
    const lines = [];
    if (i === 0) {
      const text = [T.banner];
      for (const size of data.retries) {
        text.push(T.sizePrompt);
        text.push(size === 0 ? T.badSize : T.range + (size - 1) + '\n' + T.noMemory + size + T.noMemoryEnd);
      }
      if (data.retryCount > data.retries.length) {
        text.push('[\u2026 ' + number(data.retryCount - data.retries.length) + ' more replies to the size prompt \u2026]\n');
      }
      text.push(T.sizePrompt);
      if (M > 0) text.push(T.range + (M - 1) + '\n');
      else if (data.ending === 'noTableSize') text.push(T.noSize);
      for (const line of text.join('').split('\n')) lines.push([line, '']);
      if (lines.length && lines[lines.length - 1][0] === '') lines.pop();
      return lines;
    }
    const word = wordOf(i), home = homeOf(i), probes = probesOf(i);
    lines.push(['', '']);
    lines.push([T.keyPrompt.slice(1) + T.hashed + home, '']);
    const held = heldAtHome[i];
    if (held < 0) {
      lines.push([[T.storing, word, T.atLocation + home], 'l-store']);
    } else {
      lines.push([[T.collision, word, T.collidesWith, held], 'l-probe']);
      lines.push([T.startProbing.slice(0, -1), '']);
      for (let c = 1; c <= probes; ++c) {
        lines.push([T.probe + c + T.probeEnd.slice(0, -1), 'l-probe']);
        lines.push([T.location + probeLocation(home, c), 'l-probe']);
      }
      if (isAbort(i)) {
        // The abort text's lines, the word in the last of them.
        const before = T.abort.split('\n');
        for (const line of before.slice(0, -1)) lines.push([line, 'l-abort']);
        lines.push([[before[before.length - 1], word, T.abortEnd.slice(0, -1)], 'l-abort']);
        return lines;
      }
      lines.push([[T.succeeded, word, T.atLocation + slotOf(i)], 'l-store']);
    }
    lines.push([listingOf(i), 'l-listing']);
    lines.push([T.loadFactor + formatG(loadAfter[i]), '']);
    return lines;
  }

  // The listing line after step i; runs of many free slots elided in large tables.
  function listingOf(i) {
    const pieces = [];
    let text = '', free = 0;
    const flushFree = () => {
      if (free > 8 && M > FULL_LISTING) {
        text += T.separator.repeat(2);
        pieces.push(text, { elided: free - 4 });
        text = T.separator.repeat(2);
      } else text += T.separator.repeat(free);
      free = 0;
    };
    if (M <= FULL_LISTING) {
      for (let slot = 0; slot < M; ++slot) {
        const w = wordAt(slot, i);
        if (w >= 0) { pieces.push(text, w); text = ''; }
        text += T.separator;
      }
      pieces.push(text);
      return pieces;
    }
    let next = 0;
    for (const slot of takenSlots) {
      if (filledAt.get(slot) > i) continue;
      free = slot - next;
      flushFree();
      pieces.push(text, occupant.get(slot));
      text = T.separator;
      next = slot + 1;
    }
    free = M - next;
    flushFree();
    pieces.push(text);
    return pieces;
  }

  function showTranscript(i) {
    const box = $('transcript');
    box.textContent = '';
    let end = null;  // the store line, or the abort's first line
    for (const [text, kind] of transcriptOf(i)) {
      const line = document.createElement('div');
      if (kind) line.className = kind;
      if (kind === 'l-store' || (kind === 'l-abort' && !end)) end = line;
      for (const piece of Array.isArray(text) ? text : [text]) {
        if (typeof piece === 'string') appendText(line, piece);
        else if (typeof piece === 'number') line.appendChild(wordElement(piece));
        else {
          const elided = document.createElement('span');
          elided.className = 'elided';
          elided.textContent = '[\u2026 ' + number(piece.elided) + ' free slots, each ", " \u2026]';
          line.appendChild(elided);
        }
      }
      if (!line.firstChild) line.appendChild(document.createTextNode('\u200b'));
      box.appendChild(line);
    }
    transcriptEnd = end;
  }
  // A long walk's lines do not fit the box: the step's end, where the word
  // went, is what it must show. Scrolled to the end of the lines when they
  // fit from the store line on, else to the store line. Done at the next
  // frame, whose layout it then uses: a layout forced in the middle of a
  // render would be done twice, and the page would open slower.
  let transcriptEnd = null, scrollPending = false;
  function scrollTranscript() {
    if (scrollPending) return;
    scrollPending = true;
    requestAnimationFrame(scrollTranscriptNow);
  }
  function scrollTranscriptNow() {
    scrollPending = false;
    const box = $('transcript');
    box.scrollTop = 0;
    if (transcriptEnd && box.scrollHeight > box.clientHeight) {
      const below = transcriptEnd.getBoundingClientRect().top - box.getBoundingClientRect().top - box.clientTop;
      box.scrollTop = Math.min(below - 4, box.scrollHeight - box.clientHeight);
    }
  }

  // ---- The table: cells ---------------------------------------------------------------

  // Cells for the given slots (in order) at step i of a session replayed
  // (the page's own unless given), into container; the slots from
  // focusFirst to focusLast are marked as picked.
  function fillCells(container, slots, i, focusFirst = -1, focusLast = -1, replay = session) {
    const { wordAt, filledAt, wordElement, shownWord } = replay;
    container.textContent = '';
    const roles = replay.rolesOf(i);
    const fragment = document.createDocumentFragment();
    let previous = -1;
    for (const slot of slots) {
      // Slots that are not neighbours: a mark between them says so.
      if (previous >= 0 && slot !== previous + 1) {
        const gap = document.createElement('div');
        gap.className = 'gap';
        gap.setAttribute('role', 'row');
        const between = document.createElement('span');
        between.setAttribute('role', 'cell');
        between.textContent = '\u2026 ' + plural(slot - previous - 1, 'slot', 'slots') + ' \u2026';
        gap.appendChild(between);
        fragment.appendChild(gap);
      }
      previous = slot;
      const cell = document.createElement('div');
      cell.className = 'cell';
      cell.dataset.slot = slot;
      // Read aloud as a table: a row per slot, headed by its number, then
      // what it holds and its place on the step's walk.
      cell.setAttribute('role', 'row');
      const label = document.createElement('span');
      label.className = 'slot';
      label.textContent = slot;
      label.setAttribute('role', 'rowheader');
      cell.appendChild(label);
      const w = wordAt(slot, i);
      let held;
      if (w >= 0) {
        cell.classList.add('taken');
        if (filledAt.get(slot) === i) cell.classList.add('new');
        held = wordElement(w);
        cell.title = 'slot ' + slot + ': ' + shownWord(w);
      } else {
        held = document.createElement('span');
        held.className = 'word';
        held.textContent = '\u00a0';
        cell.title = 'slot ' + slot + ': free';
      }
      const holder = document.createElement('span');
      holder.className = 'held';
      holder.setAttribute('role', 'cell');
      holder.appendChild(held);
      if (w < 0) {
        const free = document.createElement('span');
        free.className = 'visually-hidden';
        free.textContent = 'free';
        holder.appendChild(free);
      }
      cell.appendChild(holder);
      markWalk(cell, roles.get(slot));
      if (slot >= focusFirst && slot <= focusLast) cell.classList.add('focus');
      fragment.appendChild(cell);
    }
    container.appendChild(fragment);
  }
  // Marks a cell with its part in the walk (role, from rolesOf, or none):
  // its classes, its order numbers, and the badge that says them.
  function markWalk(cell, role) {
    const badge = document.createElement('span');
    badge.setAttribute('role', 'cell');
    badge.className = 'badge none';
    if (role) {
      for (const cls of role.cls) cell.classList.add(cls);
      cell.dataset.order = role.orders.join(' ');
      badge.className = 'badge';
      badge.textContent = role.orders[0] === 0 && role.orders.length === 1 ? 'home' : ordersText(role.orders);
      // The colour says what the walk did there; the words say it too.
      const said = role.cls.has('abort-last') ? 'abort, never looked at' : role.cls.has('stored') ? 'stored'
        : role.cls.has('abort') ? 'walked, aborted' : '';
      if (said) badge.setAttribute('aria-label', (role.cls.has('home') ? 'home, ' : '') + 'probe ' + badge.textContent + ', ' + said);
      if (role.cls.has('abort-last')) badge.textContent += ' abort';
    }
    cell.appendChild(badge);
  }
  // The slots from..to-1.
  const slotRange = (from, to) => Array.from({ length: Math.max(0, to - from) }, (_, k) => from + k);

  // The taken slots from first to last at step i, in order.
  function takenBetween(first, last, i) {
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

  // ---- The table: a map for large tables ----------------------------------------------

  // The page's colours, as [r, g, b], from the style sheet: the map paints
  // with the legend's own colours.
  function colourOf(name) {
    const hex = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
    return [1, 3, 5].map((k) => parseInt(hex.slice(k, k + 2), 16));
  }
  const rgbaWord = ([r, g, b]) => (0xff000000 | (b << 16) | (g << 8) | r) >>> 0;  // little-endian RGBA

  const largeTable = M > CELL_LIMIT;
  let map = null;
  let picked = null;        // the slots of the map pixel picked, { first, last }; null follows the step
  if (largeTable) {
    const slotsPerPixel = Math.max(1, Math.ceil(M / 1e6));
    const pixels = Math.ceil(M / slotsPerPixel);
    const columns = Math.min(1000, Math.max(100, Math.ceil(Math.sqrt(pixels * 3))), pixels);
    const rows = Math.ceil(pixels / columns);
    map = { slotsPerPixel, pixels, columns, rows };
    const canvas = $('map');
    canvas.width = columns;
    canvas.height = rows;
    $('map-path').setAttribute('viewBox', '0 0 ' + columns + ' ' + rows);
    $('map-path').setAttribute('preserveAspectRatio', 'none');
    $('map-box').hidden = false;
    $('map-key-pixels').hidden = slotsPerPixel === 1;
    $('map-scale').textContent = (slotsPerPixel > 1 ? 'Each pixel is ' + number(slotsPerPixel) + ' slots, darker the more are taken; '
        : 'Each pixel is one slot; ') + 'slot 0 is at the top left, rows run left to right. Point at the map to see a region, click to read its words below; or focus it and pick with the arrow keys.';
    // The slots of the pixel under the mouse.
    const pixelAt = (event) => {
      const box = canvas.getBoundingClientRect();
      const x = Math.min(columns - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * columns)));
      const y = Math.min(rows - 1, Math.max(0, Math.floor((event.clientY - box.top) / box.height * rows)));
      const pixel = Math.min(pixels - 1, y * columns + x);
      return { first: pixel * slotsPerPixel, last: Math.min(M - 1, (pixel + 1) * slotsPerPixel - 1) };
    };
    // What the slots of a pixel hold, in the caption under the map.
    const describe = ({ first, last }, hint) => {
      const taken = takenBetween(first, last, current);
      const caption = $('map-caption');
      caption.textContent = '';
      appendPieces(caption, (first < last ? 'slots ' + number(first) + '\u2013' + number(last) : 'slot ' + number(first)) + ': ');
      if (taken.length === 1) appendPieces(caption, wordAt(taken[0], current), first < last ? ' in slot ' + number(taken[0]) : '');
      else appendPieces(caption, taken.length ? taken.length + ' taken' : 'free');
      appendPieces(caption, hint);
    };
    canvas.addEventListener('mousemove', (event) => describe(pixelAt(event), ' \u2014 click to read the words there'));
    const pick = (slots) => {
      picked = slots;
      $('follow').hidden = false;
      render();
    };
    canvas.addEventListener('click', (event) => pick(pixelAt(event)));
    // From the keyboard: the arrow keys move the pixel picked, a row at a
    // time up and down; the keys are the map's, not the steps'.
    canvas.tabIndex = 0;
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', 'Map of the table\u2019s slots: the arrow keys pick a region, its slots shown below');
    const pixelOfSlot = (slot) => Math.floor(slot / slotsPerPixel);
    const slotsOfPixel = (pixel) => ({ first: pixel * slotsPerPixel, last: Math.min(M - 1, (pixel + 1) * slotsPerPixel - 1) });
    canvas.addEventListener('keydown', (event) => {
      const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns };
      if (!(event.key in moves) || event.altKey || event.ctrlKey || event.metaKey) return;
      const i = Math.min(current, stepCount);
      const from = pixelOfSlot(picked ? picked.first : i < 1 ? 0 : isAbort(i) ? homeOf(i) : slotOf(i));
      const pixel = Math.min(pixels - 1, Math.max(0, from + moves[event.key]));
      pick(slotsOfPixel(pixel));
      describe(picked, '');
      event.preventDefault();
      event.stopPropagation();
    });
    // Or by a slot's number.
    $('map-go').addEventListener('submit', (event) => {
      event.preventDefault();
      const text = $('map-slot').value.trim().replace(/,/g, '');
      if (!/^\d+$/.test(text) || Number(text) >= M) {
        $('map-caption').textContent = 'A slot is a number from 0 to ' + number(M - 1) + '.';
        return;
      }
      pick(slotsOfPixel(pixelOfSlot(Number(text))));
      describe(picked, '');
    });
    $('follow').addEventListener('click', () => {
      picked = null;
      $('follow').hidden = true;
      render();
    });
  }

  function drawMap(i) {
    const { slotsPerPixel, pixels, columns, rows } = map;
    const canvas = $('map');
    const context = canvas.getContext('2d');
    const image = context.createImageData(columns, rows);
    const rgba = new Uint32Array(image.data.buffer);
    // One taken slot in a pixel shows in the legend's colour for taken, a
    // pixel whose every slot is taken in the taken cells' ink.
    const freeColour = colourOf('--free'), takenColour = colourOf('--taken'), fullColour = colourOf('--taken-ink');
    const free = rgbaWord(freeColour);
    rgba.fill(free, 0, pixels);
    const counts = slotsPerPixel > 1 ? new Uint16Array(pixels) : null;
    let takenPixels = 0;
    for (const slot of takenSlots) {
      if (filledAt.get(slot) > i) continue;
      const pixel = Math.floor(slot / slotsPerPixel);
      if (counts) ++counts[pixel];
      else rgba[pixel] = rgbaWord(takenColour);
    }
    if (counts) {
      for (let p = 0; p < pixels; ++p) {
        if (!counts[p]) continue;
        const share = (counts[p] - 1) / (slotsPerPixel - 1);
        rgba[p] = rgbaWord([0, 1, 2].map((k) => Math.round(takenColour[k] + (fullColour[k] - takenColour[k]) * share)));
      }
    }
    for (let p = 0; p < pixels; ++p) if (rgba[p] !== free) ++takenPixels;
    // In a sparse map a single taken pixel is hard to find: a faint halo
    // around each marks where it is, leaving the pixel itself as it is.
    if (takenPixels * 50 < pixels) {
      const halo = rgbaWord(colourOf('--halo'));
      for (let p = 0; p < pixels; ++p) {
        if (rgba[p] === free || rgba[p] === halo) continue;
        const x = p % columns;
        for (let dy = -2; dy <= 2; ++dy) {
          for (let dx = -2; dx <= 2; ++dx) {
            const q = p + dy * columns + dx;
            if (x + dx < 0 || x + dx >= columns || q < 0 || q >= pixels) continue;
            if (rgba[q] === free) rgba[q] = halo;
          }
        }
      }
    }
    context.putImageData(image, 0, 0);
    canvas.dataset.drawn = String(i);
    canvas.dataset.takenPixels = String(takenPixels);

    // The walk over the map, as lines through its slots in order. A walk
    // moves forward, a probe step at a time: a move past the end of a row, or
    // past the last slot back to slot 0, is drawn as two pieces, to the
    // edge and on from the other edge, so no line ever crosses the map. A
    // long walk is a band along the rows it passes.
    const overlay = $('map-path');
    overlay.textContent = '';
    if (i < 1) return;
    const path = walkOf(i);
    const colour = isAbort(i) ? '#d42a2a' : '#e07b00';
    const radius = Math.max(1.2, columns / 90);
    const pixelOf = (slot) => Math.floor(slot / slotsPerPixel);
    const rowEnd = (row) => (row === rows - 1 ? (pixels - 1) % columns + 1 : columns);
    const pieces = [];
    let piece = [], previous = -1;
    for (const slot of path) {
      const pixel = pixelOf(slot), x = pixel % columns, y = Math.floor(pixel / columns);
      if (previous >= 0) {
        const px = previous % columns, py = Math.floor(previous / columns);
        const nextRow = py === rows - 1 ? 0 : py + 1;
        if (y !== py || x < px) {
          if (y === nextRow) {
            piece.push(rowEnd(py) + ',' + (py + 0.5));
            pieces.push(piece);
            piece = ['0,' + (y + 0.5)];
          } else {  // a jump of more than a row: each side stands alone
            pieces.push(piece);
            piece = [];
          }
        }
      }
      piece.push((x + 0.5) + ',' + (y + 0.5));
      previous = pixel;
    }
    pieces.push(piece);
    // A long walk (an abort passes 999 locations, in a small table the same
    // ones again and again) is its locations, each pixel marked once, on a
    // faint band: lines through all of them would cover the map.
    const long = path.length > LONG_WALK;
    for (const points of pieces) {
      if (points.length < 2) continue;
      svgChild(overlay, 'polyline', { points: points.join(' '), fill: 'none', stroke: colour,
        'stroke-width': String(radius / (long ? 6 : 2.5)), 'stroke-opacity': long ? '0.45' : '1',
        'stroke-linejoin': 'round', 'stroke-linecap': 'round' });
    }
    if (long) {
      const marked = new Set(path.slice(1).map(pixelOf));
      const squares = [];
      for (const pixel of marked) squares.push('M' + (pixel % columns + 0.15) + ' ' + (Math.floor(pixel / columns) + 0.15) + 'h0.7v0.7h-0.7z');
      svgChild(overlay, 'path', { d: squares.join(''), fill: colour, 'fill-opacity': '0.8' });
    }
    const mark = (slot, stroke, r) => {
      const pixel = pixelOf(slot);
      // The overlay stretches with the canvas; keep the marks round.
      svgChild(overlay, 'ellipse', { cx: pixel % columns + 0.5, cy: Math.floor(pixel / columns) + 0.5, rx: r, ry: r,
        fill: 'none', stroke, 'stroke-width': String(r / 2.5) });
    };
    mark(path[0], '#e07b00', radius * 1.6);
    mark(path[path.length - 1], isAbort(i) ? '#d42a2a' : '#1f9d55', radius * 2.2);
  }

  // The cells below the map: around the step's slot, or around what was
  // picked on the map. A pixel of many slots is read by its taken slots:
  // the window centres on them, or lists them when they are too far apart
  // for one window.
  function showWindow(i) {
    if (!picked) {
      const { slots, title } = cellsAt(session, i);
      $('window-title').textContent = title;
      fillCells($('cells'), slots, i);
      return;
    }
    const { first, last } = picked;
    const taken = takenBetween(first, last, i);
    const where = first < last ? 'slots ' + number(first) + ' to ' + number(last) : 'slot ' + number(first);
    let slots, title;
    if (taken.length && taken[taken.length - 1] - taken[0] >= WINDOW_SLOTS) {
      slots = taken.slice(0, WINDOW_SLOTS);
      title = (taken.length > WINDOW_SLOTS ? 'The first ' + WINDOW_SLOTS + ' of the ' : 'The ') +
          plural(taken.length, 'taken slot', 'taken slots') + ' of ' + where + ', picked on the map';
    } else {
      const centre = taken.length ? Math.floor((taken[0] + taken[taken.length - 1]) / 2) : Math.floor((first + last) / 2);
      const from = windowFrom(M, centre, 2);
      const to = Math.min(M, from + WINDOW_SLOTS);
      slots = slotRange(from, to);
      title = 'Slots ' + number(from) + ' to ' + number(to - 1) + ', around ' + where + ', picked on the map';
    }
    $('window-title').textContent = title;
    fillCells($('cells'), slots, i, first, last);
  }
  // The first slot of a window of a table of M slots with centre one part
  // in `part` of the way along it.
  const windowFrom = (M, centre, part) => Math.max(0, Math.min(M - WINDOW_SLOTS, centre - Math.floor(WINDOW_SLOTS / part)));
  // The slots the cells show at step i of a session: all of a small
  // table's; of a large one's, a window around where the word went (its
  // home slot when it aborted), with the window's title.
  function cellsAt(replay, i) {
    const M = replay.M;
    if (M <= CELL_LIMIT) return { slots: slotRange(0, M), title: '' };
    const centre = i < 1 ? 0 : replay.isAbort(i) ? replay.homeOf(i) : replay.slotOf(i);
    const from = windowFrom(M, centre, 3);
    const to = Math.min(M, from + WINDOW_SLOTS);
    return { slots: slotRange(from, to), title: 'Slots ' + number(from) + ' to ' + number(to - 1) + ', around this step' };
  }

  // ---- The current step ----------------------------------------------------------------

  function showStep(i) {
    $('step-said').textContent = sentenceOf(i);
    $('step-title').textContent = i > 0 ? 'Step ' + number(i) + ' of ' + number(stepCount)
      : M > 0 ? 'Start: the table is made' : 'Start: no table';
    const wordLine = $('step-word');
    const outcome = $('step-outcome');
    const pathList = $('path');
    wordLine.textContent = '';
    outcome.textContent = '';
    outcome.className = '';
    pathList.textContent = '';
    if (i === 0) {
      wordLine.textContent = M > 0 ? 'Table size M = ' + number(M) + ', slots 0 to ' + number(M - 1) + '.' : 'No table was made.';
      if (data.retryCount > 0) outcome.textContent = plural(data.retryCount, 'reply', 'replies') + ' to the size prompt did not make a table first.';
      return;
    }
    const home = homeOf(i), probes = probesOf(i);
    appendPieces(wordLine, 'Word ', wordOf(i), ' \u2014 home slot ' + number(home));
    const held = heldAtHome[i];
    if (isAbort(i)) {
      outcome.className = 'aborted';
      // The last location written is never looked at: the limit comes first,
      // so in a large table it may well be free.
      outcome.textContent = 'Aborted: the home slot and the first ' + number(probes - 1) +
          ' probe locations held other words; the limit of ' + LIMIT + ' collisions came before location ' +
          number(probes) + ' was looked at, so the word was not saved and the program ended.';
    } else if (held < 0) {
      outcome.textContent = 'Stored in its home slot ' + number(home) + ', which was free.';
    } else if (held === wordOf(i) && probes === 0) {
      outcome.textContent = 'Already in its home slot: stored there again.';
    } else if (probes === 0) {
      outcome.textContent = 'Stored in slot ' + number(home) + '.';
    } else {
      const again = wordAt(slotOf(i), i - 1) === wordOf(i);
      appendPieces(outcome, 'The home slot holds ', held, ': ' + plural(probes, 'probe', 'probes') +
          (again ? ' led back to where the word already was, slot ' : ', then stored in slot ') + number(slotOf(i)) + '.');
    }
    const path = walkOf(i);
    // A path of 999 locations is listed whole; each item is a few characters.
    path.forEach((slot, order) => {
      const item = document.createElement('li');
      const tag = document.createElement('span');
      tag.className = 'order';
      tag.textContent = order === 0 ? 'home' : String(order);
      item.appendChild(tag);
      item.appendChild(document.createTextNode(String(slot)));
      const last = order === path.length - 1;
      if (order === 0) item.className = 'home';
      else item.className = isAbort(i) ? 'abort' : 'probe';
      if (last) item.className += isAbort(i) ? ' abort-last' : ' stored';
      if (last && isAbort(i)) {
        const said = document.createElement('span');
        said.className = 'said';
        said.textContent = ' abort';
        item.appendChild(said);
      }
      item.dataset.slot = slot;
      pathList.appendChild(item);
    });
  }

  // ---- The load factor chart and the figures -----------------------------------------------

  const CHART = { left: 120, right: 985, top: 15, bottom: 215, labels: 242 };
  const chart = Object.assign({}, CHART);
  let chartTop = 1;
  // A drawing's labels are measured in the font the style sheet gives them
  // (in the drawing's own units, one a CSS pixel of font), on a canvas: a
  // measure that needs no layout, so nothing forces one before the page is
  // drawn and the page opens as fast as without.
  const measurer = document.createElement('canvas').getContext('2d');
  function fontOf(element) {
    const style = getComputedStyle(element);
    return { size: parseFloat(style.fontSize) || 20, font: style.fontSize + ' ' + style.fontFamily };
  }
  function textWidth(font, text) {
    measurer.font = font.font;
    return measurer.measureText(text).width;
  }
  // The chart with margins wide and tall enough for its labels at the font
  // size of the moment: drawn, its labels measured, and drawn again when
  // they would stick out of it.
  function drawChart() {
    Object.assign(chart, CHART);
    drawChartOnce();
    const labels = [...$('chart').querySelectorAll('text.axis')];
    const font = chart.font = fontOf(labels[0]);
    const widest = Math.max(...labels.filter((l) => l.classList.contains('value')).map((l) => textWidth(font, l.textContent)));
    const height = 250;  // of the viewBox
    const left = Math.max(0, widest + 8 + 4 - chart.left);
    const top = Math.max(0, 0.6 * font.size + 2 - chart.top);  // half a line above the top value's middle
    const below = Math.max(0, chart.labels + 0.25 * font.size + 2 - height);
    if (left || top || below) {
      chart.left += left;
      chart.top += top;
      chart.labels -= below;
      chart.bottom = Math.min(CHART.bottom, chart.labels - 0.8 * font.size - 6);
      drawChartOnce();
    }
  }
  function drawChartOnce() {
    const svg = $('chart');
    svg.textContent = '';
    for (let i = 1; i <= stepCount; ++i) chartTop = Math.max(chartTop, loadAfter[i]);
    chartTop = Math.max(chartTop, data.pageLoadTop || 0);
    const x = (i) => chart.left + (lastStep ? i / lastStep : 0) * (chart.right - chart.left);
    const y = (v) => chart.bottom - v / chartTop * (chart.bottom - chart.top);
    const add = (tag, attributes, text) => svgChild(svg, tag, attributes, text);
    for (const v of [0, chartTop / 2, chartTop]) {
      add('line', { class: 'grid', x1: chart.left, x2: chart.right, y1: y(v), y2: y(v) });
      add('text', { class: 'axis value', x: chart.left - 8, y: y(v), 'dominant-baseline': 'middle', 'text-anchor': 'end' },
          formatG(Math.fround(v)));
    }
    if (chartTop > 1) add('line', { class: 'grid', x1: chart.left, x2: chart.right, y1: y(1), y2: y(1), 'stroke-dasharray': '4 4' });
    add('text', { class: 'axis', x: chart.left, y: chart.labels }, 'step 0');
    add('text', { class: 'axis', x: chart.right, y: chart.labels, 'text-anchor': 'end' }, 'step ' + number(lastStep));
    // At most a couple of thousand points: the lines only rise, so a sample keeps their shape.
    const every = Math.max(1, Math.ceil(stepCount / 2000));
    const points = (values) => {
      const out = [];
      for (let i = 0; i <= stepCount; i += every) out.push(x(i).toFixed(1) + ',' + y(values(i)).toFixed(1));
      if (stepCount % every) out.push(x(stepCount).toFixed(1) + ',' + y(values(stepCount)).toFixed(1));
      return out.join(' ');
    };
    add('polyline', { class: 'taken', points: points((i) => M ? takenAfter[i] / M : 0) });
    add('polyline', { class: 'load', points: points((i) => loadAfter[i]) });
    chart.now = add('line', { class: 'now', x1: 0, x2: 0, y1: chart.top, y2: chart.bottom });
    chart.dot = add('circle', { class: 'dot', r: 7, cx: 0, cy: 0 });
    chart.label = add('text', { x: 0, y: chart.top, 'dominant-baseline': 'hanging' }, '');
    chart.x = x;
    chart.y = y;
    for (const listener of chartListeners) listener();
  }
  const chartListeners = [];
  // The mark of step at; the dot on this session's line, at its end past it.
  function markChart(at) {
    const i = Math.min(at, stepCount);
    const xi = chart.x(at);
    chart.now.setAttribute('x1', xi);
    chart.now.setAttribute('x2', xi);
    chart.dot.setAttribute('cx', chart.x(i));
    chart.dot.setAttribute('cy', chart.y(loadAfter[i]));
    chart.label.textContent = formatG(loadAfter[i]);
    // Right of the mark, or left of it when it would stick out there.
    const width = textWidth(chart.font, chart.label.textContent);
    const right = xi + 10 + width > 996;
    chart.label.setAttribute('x', xi + (right ? -10 : 10));
    chart.label.setAttribute('text-anchor', right ? 'end' : 'start');
  }

  // n of all as a percentage that is never 0 for n > 0: two significant
  // digits below 0.1%, in exponent form below 0.0001%.
  function percent(n, all) {
    const share = 100 * n / all;
    if (share === 0 || share >= 0.1) return share.toFixed(1) + '%';
    return (share < 1e-4 ? share.toExponential(1) : String(Number(share.toPrecision(2)))) + '%';
  }

  const bins = [];  // [first, last] walk lengths of each histogram bar
  // Adds a figure, its name and value, to the session's figures.
  function addFigure(name, value) {
    const group = document.createElement('div');
    const dt = document.createElement('dt');
    dt.textContent = name;
    const dd = document.createElement('dd');
    dd.textContent = value;
    group.append(dt, dd);
    $('figures').appendChild(group);
  }
  function drawFigures() {
    for (const [name, value] of session.figures()) addFigure(name, value);
    if (M > 0) {
      const shared = session.chains, probes = LIMIT - 1;
      $('reach').textContent = shared > 1
        ? 'M = ' + number(M) + ' is a multiple of ' + shared + ': a walk moves in steps of ' + STEP + ' and can reach only M / ' +
          shared + ' = ' + plural(M / shared, 'slot', 'slots') + ' from its home slot (home, home + ' + STEP + ', home + ' + 2 * STEP +
          ', \u2026), so an insertion can abort while other slots are still free.'
        : 'M = ' + number(M) + ' is not a multiple of ' + STEP + ': steps of ' + STEP + ' from the home slot reach every slot' +
          (M > probes ? ', but a walk stops after ' + number(probes) + ' probe locations, so it sees at most ' +
            number(probes + 1) + ' of them.' : '.');
    } else $('reach').hidden = true;

    drawHistogram();
  }

  // Histogram of walk lengths: one bar per length up to 16, then bars that
  // double. Its labels are measured once drawn: when neighbours would run
  // together every other one goes a row lower, and the drawing grows to
  // hold them.
  function drawHistogram() {
    bins.length = 0;
    const longest = longestWalk;
    if (longest <= 16) for (let k = 0; k <= longest; ++k) bins.push([k, k]);
    else {
      bins.push([0, 0]);
      for (let k = 1; k <= longest; k *= 2) bins.push([k, Math.min(longest, 2 * k - 1)]);
    }
    const svg = $('histogram');
    svg.textContent = '';
    const counts = bins.map(([a, b]) => { let n = 0; for (let k = a; k <= b; ++k) n += walkCounts[k] || 0; return n; });
    const top = Math.max(1, ...counts);
    const left = 110, right = 990, base = 215, height = 190;
    const width = (right - left) / Math.max(1, bins.length);
    const add = (tag, attributes, text) => svgChild(svg, tag, attributes, text);
    add('line', { class: 'grid', x1: left, x2: right, y1: base, y2: base });
    add('text', { x: left - 8, y: base - height + 8, 'text-anchor': 'end' }, number(top));
    add('text', { x: left - 8, y: base + 7, 'text-anchor': 'end' }, '0');
    const labels = [];
    bins.forEach(([a, b], k) => {
      const h = counts[k] / top * height;
      const bar = add('rect', { x: left + k * width + 3, y: base - h, width: Math.max(1, width - 6), height: h });
      const title = document.createElementNS(SVG, 'title');
      title.textContent = (a === b ? a : a + '\u2013' + b) + ' probes: ' + plural(counts[k], 'word', 'words');
      bar.appendChild(title);
      bar.dataset.first = a;
      bar.dataset.last = b;
      if (bins.length <= 24) {
        labels.push(add('text', { x: left + (k + 0.5) * width, y: base + 28, 'text-anchor': 'middle' },
                        a === b ? String(a) : a + '\u2013' + b));
      }
    });
    let bottom = base + 28;  // the lowest baseline
    if (labels.length) {
      const font = fontOf(labels[0]);
      const widths = labels.map((label) => textWidth(font, label.textContent));
      if (widths.some((w, k) => k > 0 && (widths[k - 1] + w) / 2 + 8 > width)) {
        bottom += 1.2 * font.size;
        labels.forEach((label, k) => { if (k % 2) label.setAttribute('y', bottom); });
      }
      labels.forEach((label, k) => {  // none past the drawing's right edge
        const past = left + (k + 0.5) * width + widths[k] / 2 - 998;
        if (past > 0) label.setAttribute('x', left + (k + 0.5) * width - past);
      });
      bottom += 0.3 * font.size;
    }
    svg.setAttribute('viewBox', '0 0 1000 ' + Math.max(260, Math.ceil(bottom + 4)));
  }
  function markHistogram(i) {
    const probes = i >= 1 ? probesOf(i) : -1;
    for (const bar of $('histogram').querySelectorAll('rect')) {
      const now = probes >= Number(bar.dataset.first) && probes <= Number(bar.dataset.last);
      bar.classList.toggle('now', now);
    }
  }

  // ---- Header ---------------------------------------------------------------------------

  function drawHeader() {
    const summary = $('summary');
    summary.textContent = M > 0
      ? 'A table of ' + plural(M, 'slot', 'slots') + ', ' + plural(stepCount, 'word', 'words') + ' read, ' +
        plural(stores, 'store', 'stores') + '; ' + number(data.bytes) + ' bytes of transcript.'
      : 'No table: ' + number(data.bytes) + ' bytes of transcript.';
    document.title = M > 0 ? 'hashprobe: ' + plural(M, 'slot', 'slots') + ', ' + plural(stepCount, 'step', 'steps') : 'hashprobe session';
    const ending = $('ending');
    ending.className = data.ending;
    let text;
    switch (data.ending) {
      case 'inputEnded': text = 'The input ended at the prompt for word ' + number(stepCount + 1) + '.'; break;
      case 'aborted':
        appendPieces(ending, 'Step ' + number(stepCount) + ' met ' + LIMIT + ' collisions: the word ', wordOf(stepCount),
          ' was not saved and the program ended (status 1).');
        return;
      case 'noTableSize': text = 'The input ended before any table size was given: there is no table.'; break;
      default:
        if (M === 0) text = 'The transcript ends before the table was made.';
        else if (data.cutInStep) text = 'The transcript ends during step ' + number(stepCount + 1) + ': it was cut short, and the ' +
          plural(stepCount, 'complete step is', 'complete steps are') + ' shown.';
        else if (stepCount === 0) text = 'The transcript ends before the first key word was read.';
        else text = 'The transcript ends after step ' + number(stepCount) + ', before the next prompt.';
    }
    ending.textContent = text;
  }

  // ---- Stepping -------------------------------------------------------------------------

  let current = 0;
  let timer = 0;
  const stepListeners = [];
  function render() {
    const at = current;
    const i = Math.min(at, stepCount);  // this session's step
    $('slider').value = at;
    $('position').textContent = at === 0 ? 'Start (step 0) of ' + number(lastStep) + ' steps' : 'Step ' + number(at) + ' of ' + number(lastStep);
    $('first').disabled = $('prev').disabled = at === 0;
    $('next').disabled = $('last').disabled = at === lastStep;
    showStep(i);
    showTranscript(i);
    if (M > 0) {
      if (largeTable) { drawMap(i); showWindow(i); }
      else fillCells($('cells'), slotRange(0, M), i);
    }
    markChart(at);
    markHistogram(i);
    scrollTranscript();
    for (const listener of stepListeners) listener(at);
    document.body.dataset.step = String(at);
  }
  function go(i, fromAddress) {
    const next = Math.max(0, Math.min(lastStep, Math.floor(i)));
    if (!Number.isFinite(next)) return;
    current = next;
    render();
    if (!fromAddress) {
      try { history.replaceState(null, '', '#step=' + current); } catch (error) { /* a page without history */ }
    }
  }
  function fromAddress() {
    const match = /^#step=(\d+)$/.exec(location.hash);
    return match ? Math.min(Number(match[1]), lastStep) : -1;
  }
  function setPlaying(on) {
    clearTimeout(timer);
    timer = 0;
    const button = $('play');
    button.textContent = on ? '\u275a\u275a Pause' : '\u25b6 Play';
    button.setAttribute('aria-label', on ? 'Pause' : 'Play');
    if (!on) return;
    if (current >= lastStep) go(0);
    const tick = () => {
      const speed = Number($('speed').value);
      const stride = Math.max(1, Math.round(speed / 50));
      if (current >= lastStep) { setPlaying(false); return; }
      go(current + stride);
      timer = setTimeout(tick, 1000 * stride / speed);
    };
    timer = setTimeout(tick, 1000 / Number($('speed').value));
  }
  const playing = () => timer !== 0;

  // A long word shows whole when clicked, or on Enter.
  const longWordAt = (target) => target.closest && target.closest('.word.long');
  document.addEventListener('click', (event) => {
    const word = longWordAt(event.target);
    if (word) showWholeWord(word);
  });
  $('whole-word-close').addEventListener('click', () => { $('whole-word').hidden = true; });

  $('slider').max = lastStep;
  $('slider').addEventListener('input', () => go(Number($('slider').value)));
  $('first').addEventListener('click', () => go(0));
  $('prev').addEventListener('click', () => go(current - 1));
  $('next').addEventListener('click', () => go(current + 1));
  $('last').addEventListener('click', () => go(lastStep));
  $('play').addEventListener('click', () => setPlaying(!playing()));
  window.addEventListener('hashchange', () => { const i = fromAddress(); if (i >= 0) go(i, true); });
  // Lines wrap anew in a window of another width: the step's end is found again.
  window.addEventListener('resize', scrollTranscript);
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'Enter' && longWordAt(event.target)) {
      showWholeWord(longWordAt(event.target));
      event.preventDefault();
      return;
    }
    if (event.key === 'Escape' && !$('whole-word').hidden) {
      $('whole-word').hidden = true;
      return;
    }
    // Keys typed into a field are the field's.
    if (event.target.matches && event.target.matches('input:not([type=range]), textarea')) return;
    const onSlider = event.target === $('slider');
    const inSelect = event.target.tagName === 'SELECT';
    let handled = true;
    switch (event.key) {
      case 'ArrowLeft': if (onSlider || inSelect) return; go(current - 1); break;
      case 'ArrowRight': if (onSlider || inSelect) return; go(current + 1); break;
      case 'Home': if (onSlider) return; go(0); break;
      case 'End': if (onSlider) return; go(lastStep); break;
      case ' ': setPlaying(!playing()); break;
      default: handled = false;
    }
    if (handled) event.preventDefault();
  });
  // A focused button would take Space as a click of its own when the key comes up.
  document.addEventListener('keyup', (event) => {
    if (event.target.matches && event.target.matches('input:not([type=range]), textarea')) return;
    if (event.key === ' ' && event.target.tagName !== 'SELECT') event.preventDefault();
  });

  drawHeader();
  drawChart();
  drawFigures();
  // The labels' font changes with the width of the window: the drawings follow.
  window.matchMedia('(max-width: 36rem)').addEventListener('change', () => {
    drawChart();
    drawHistogram();
    markChart(current);
    markHistogram(current);
  });
  const start = fromAddress();
  go(start >= 0 ? start : lastStep, start >= 0);
  document.body.dataset.ready = 'true';
  // For the benchmark: milliseconds from the start of navigation to a drawn page.
  document.body.dataset.readyMs = String(Math.round(performance.now()));

  return Object.freeze({
    data, M, stepCount, lastStep, words,
    wordOf, homeOf, probesOf, isAbort, probeLocation, slotOf, walkOf, rolesOf, rolesOfWalk, wordAt,
    takenAfter, loadAfter, largeTable, filledAt,
    heldAtHome: (i) => heldAtHome[i], sentenceOf, formatG, appendText, shown,
    // Any session's replay by the rules, the page's own among them: a
    // second session's on a page of two; its cells, as the page's own.
    replayOf, session, fillCells, cellsAt,
    // The chart's point for step i and value v, in its drawing's units, and a
    // call each time the chart is drawn anew.
    chartPoint: (i, v) => [chart.x(i), chart.y(v)],
    onChartDrawn(listener) { chartListeners.push(listener); },
    number, plural, svgChild, appendPieces, wordElement, shownWord, addFigure, markWalk,
    current: () => current,
    go,
    // Calls listener(i) now, for the step shown, and after each step i is shown.
    onStep(listener) { stepListeners.push(listener); listener(current); },
  });
})();
