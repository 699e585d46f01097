'use strict';
// How the page's sentences count and list things, each by one rule, so
// that no sentence says "1 probes" or "any of slots 0 and 1": lists joined
// by "and" or by "or", a share of a whole that may be none, all or the only
// one; and the sentences of the regions that draw with a document (the
// histogram's bars, what steps of 5 reach, the abort of a walk, what the
// figures count), made here where node can test them.
//
// A walk is counted one way throughout: the slots it looks at are its home
// slot and the probe locations it examines; the probe locations it writes
// are one more than those it examines when it aborts, for the limit is met
// as the last is written, before it is looked at.
const hashprobeSentences = (function (format) {
  const { number, plural } = format;

  // Items as a sentence lists them: "a", "a and b", "a, b and c" (or "or").
  function listed(items, word) {
    if (items.length <= 1) return items.join('');
    return items.slice(0, -1).join(', ') + ' ' + word + ' ' + items[items.length - 1];
  }
  const allOf = (items) => listed(items, 'and');
  const oneOf = (items) => listed(items, 'or');

  // Slots offered as alternatives, the first few by number: "slot 4",
  // "slot 0 or 1", "slot 0, 5 or 7"; more than `named` as "one of the 9
  // slots 0, 1, 2, 3, …".
  function slotChoice(slots, named = 4) {
    if (slots.length === 1) return 'slot ' + number(slots[0]);
    if (slots.length <= named) return 'slot ' + oneOf(slots.map(number));
    return 'one of the ' + number(slots.length) + ' slots ' + slots.slice(0, named).map(number).join(', ') + ', \u2026';
  }

  // How many of a whole of `total`: "none", "both", "all", or the number.
  function howMany(part, total) {
    if (part === 0) return 'none';
    if (part === total) return total === 2 ? 'both' : 'all';
    return number(part);
  }
  // Part of a whole of `total` things, each `one` (`many` of them), said to
  // be `what`: "3 of the 10 slots taken", "none of the 10 slots taken",
  // "all 10 slots taken", "both slots taken"; of a whole of one thing,
  // "the one slot taken" or "the one slot free" (`otherwise`).
  function partOf(part, total, one, many, what, otherwise) {
    if (total === 1) return 'the one ' + one + ' ' + (part ? what : otherwise);
    if (part === total) return (total === 2 ? 'both ' : 'all ' + number(total) + ' ') + many + ' ' + what;
    return howMany(part, total) + ' of the ' + number(total) + ' ' + many + ' ' + what;
  }

  // The title of the histogram's bar of walks from `first` to `last`
  // probe locations written, which `count` steps made.
  function barTitle(first, last, count) {
    return (first === last ? plural(first, 'probe', 'probes') : number(first) + '\u2013' + number(last) + ' probes') +
      ': ' + plural(count, 'word', 'words');
  }

  // The first `shown` places a walk moves to from its home slot, in steps
  // of `step`, of a chain of `length` slots: "home, home + 5 and home + 10".
  function placesAlong(step, length, shown = 3) {
    const places = Array.from({ length: Math.min(length, shown) }, (_, k) => (k ? 'home + ' + step * k : 'home'));
    return length > shown ? places.join(', ') + ', \u2026' : allOf(places);
  }

  // What walks in steps of `step` can reach in a table of M slots, walks
  // that look at `looks` slots at most.
  function reach(M, step, looks) {
    const gcd = (a, b) => (b ? gcd(b, a % b) : a);
    const chains = gcd(M, step), length = M / chains;
    if (M === 1) return 'M = 1: the one slot is every word\u2019s home slot, and every probe location is that slot again.';
    // More slots to reach than a walk looks at: the limit comes first.
    const limited = length <= looks ? '' : 'a walk looks at no more than ' + plural(looks, 'slot', 'slots') + ', its home slot and ' +
      plural(looks - 1, 'probe location', 'probe locations') + ': the limit is met as it writes the next, before that is looked at';
    if (chains === 1) {
      return 'M = ' + number(M) + ' is not a multiple of ' + step + ': steps of ' + step + ' from the home slot reach every slot' +
        (limited ? ', but ' + limited : '') + '.';
    }
    const within = length === 1 ? 'the home slot itself: a step of ' + step + ' comes back to it' : placesAlong(step, length) + ', mod M';
    return 'M = ' + number(M) + ' is a multiple of ' + chains + ': a walk moves in steps of ' + step + ' and can reach only M / ' +
      chains + ' = ' + plural(length, 'slot', 'slots') + ' from its home slot (' + within + '), so an insertion can abort while other ' +
      'slots are still free' + (limited ? '; and ' + limited : '') + '.';
  }

  // What the aborted walk of step i did: it wrote its probe locations, the
  // last never looked at, which is said to be free or not as the table
  // stood.
  function abortOf(session, i) {
    const probes = session.probesOf(i), examined = probes - 1, last = session.slotOf(i);
    return 'Aborted: the home slot' + (examined ? ' and the first ' + plural(examined, 'probe location', 'probe locations') + ' were'
      : ' was') + ' taken; the limit of ' + session.data.collisionLimit + ' collisions came before location ' + number(probes) +
      ', slot ' + number(last) + ', was looked at (' +
      (session.wordAt(last, i - 1) < 0 ? 'it is free: the word would have gone there' : 'it holds a word too') +
      '), so the word was not saved and the program ended.';
  }

  // 1st, 2nd, 3rd, 4th, ..., 11th, 12th, 13th, 21st, ..., 1000th.
  function ordinal(n) {
    const tens = n % 100, units = n % 10;
    const suffix = tens >= 11 && tens <= 13 ? 'th' : units === 1 ? 'st' : units === 2 ? 'nd' : units === 3 ? 'rd' : 'th';
    return number(n) + suffix;
  }

  // What happens where step i's walk stands at position (0 its home slot,
  // 1 to P its probe locations, P + 1 its end), in one sentence: the slot
  // and what it holds as the step found the table, or the end.
  function positionOf(session, i, position) {
    const word = session.wordOf(i), home = session.homeOf(i), probes = session.probesOf(i);
    const abort = session.isAbort(i), limit = session.data.collisionLimit;
    const named = (index) => session.shownWord(index);
    const held = (slot) => session.wordAt(slot, i - 1);
    const holds = (slot) => {
      const w = held(slot);
      return w < 0 ? 'is free' : w === word ? 'holds ' + named(w) + ' already' : 'holds ' + named(w);
    };
    if (position === 0) {
      const w = held(home);
      return 'Home slot ' + number(home) + ' ' + holds(home) + (w >= 0 && w !== word ? ': a collision.' : '.');
    }
    if (position <= probes) {
      const slot = session.probeLocation(home, position);
      const head = 'Probe ' + number(position) + ' of ' + number(probes) + ': slot ' + number(slot);
      if (abort && position === probes) return head + ' is not looked at: this is the ' + ordinal(limit) + ' collision.';
      return head + ' ' + holds(slot) + '.';
    }
    if (abort) return 'The ' + ordinal(limit) + ' collision: ' + named(word) + ' is not saved, and the program ends.';
    const slot = session.slotOf(i);
    return held(slot) === word ? 'Slot ' + number(slot) + ' holds ' + named(word) + ' already: it is stored there again.'
      : 'Slot ' + number(slot) + ' is free: ' + named(word) + ' is stored there.';
  }

  // What the figures of a session (replay.js) count, in sentences: the
  // aborted word, when there is one, kept apart from the stores.
  function figuresCounts(session) {
    const { stores, collided, probeTotal, stepCount } = session, limit = session.data.collisionLimit;
    const abort = session.isAbort(stepCount) ? { step: stepCount, probes: session.probesOf(stepCount) } : null;
    const probesOfStores = probeTotal - (abort ? abort.probes : 0);
    const said = [];
    if (collided) {
      said.push('Collisions (home slot taken): the steps whose home slot held a word' +
        (!abort ? '' : collided === 1 ? ', step ' + number(abort.step) + ' alone' : ', step ' + number(abort.step) + ' among them') +
        '; the program counts one more at each probe location a walk writes' +
        (abort ? ', and so met its limit of ' + limit + ' at step ' + number(abort.step) + '.' : '.'));
    }
    if (stores) {
      said.push('The mean walk is of the ' + (stores === 1 ? 'one store' : number(stores) + ' stores') +
        (abort ? ', the aborted word left out' : '') + ': ' + (probesOfStores / stores).toFixed(2) + ' probe locations, or ' +
        ((probesOfStores + stores) / stores).toFixed(2) + ' slots looked at with the home slot, as the walks\u2019 cost counts them.');
    }
    if (abort) {
      said.push('The probe locations written and the longest walk count the aborted word\u2019s ' + number(abort.probes) +
        ', the last never looked at.');
    }
    return said.join(' ');
  }

  return Object.freeze({ allOf, oneOf, slotChoice, howMany, partOf, barTitle, placesAlong, reach, abortOf, ordinal, positionOf,
                         figuresCounts });
})(typeof hashprobeFormat === 'object' ? hashprobeFormat : require('./format.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeSentences;
