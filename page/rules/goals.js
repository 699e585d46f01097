'use strict';
// Goals a learner reaches by choosing words, checked on a session's steps
// as they come (replay.js), and the challenges built of them. No document is
// needed here; node loads this file to test it.
//
// A goal is { kind, target, size, words }: what to reach (kind, with its
// number target where it takes one), the table size it is for (0: any) and
// how many words it allows (0: as many as the learner types). The kinds:
//   collide        a word whose home slot holds another word
//   home:S         a word whose home slot is S
//   land:S         a word stored in slot S
//   walk:K         a walk that looks at K or more slots (its home slot and
//                  the probe locations it examines)
//   cluster:K      K taken slots in a row along the walk order
//   same-home:N    N different words with one home slot
//   abort:N        the program aborts within N words (N words allowed)
//   full           every slot taken, with no abort
//
// check(goal, session, told) looks at the first `told` steps only: those the
// page may tell (in predict mode the steps answered), so that a goal met
// says nothing of a step still to be predicted.
const hashprobeGoals = (function (format, walkOrder) {
  const { number, plural } = format;
  const LARGEST_SIZE = 2147483647;
  // The kinds, each with whether it takes a number and the least it may be.
  const KINDS = {
    collide: null, full: null,
    home: 0, land: 0, walk: 1, cluster: 1, 'same-home': 2, abort: 1,
  };
  const SYNTAX = 'collide, home:S, land:S, walk:K, cluster:K, same-home:N, abort:N or full';

  const wholeNumber = (text) => (/^\d{1,10}$/.test(text) && Number(text) <= LARGEST_SIZE ? Number(text) : -1);

  // A goal from a challenge link's fields ("goal=abort:3&size=10&words=5",
  // with or without the leading #, other fields such as input= left to the
  // page): { goal } or { error }, one line that names what was not understood.
  function parse(fields) {
    const params = new URLSearchParams(String(fields).replace(/^#/, ''));
    const text = params.get('goal');
    if (text === null) return { error: 'The challenge link names no goal: it needs goal= and one of ' + SYNTAX + '.' };
    const [kind, value, ...rest] = text.split(':');
    if (!(kind in KINDS) || rest.length || (KINDS[kind] === null) !== (value === undefined)) {
      return { error: 'The challenge link\u2019s goal \u201c' + text + '\u201d is not one this page knows: ' + SYNTAX + '.' };
    }
    const target = KINDS[kind] === null ? 0 : wholeNumber(value);
    if (target < 0 || target < KINDS[kind]) {
      return { error: 'The challenge link\u2019s goal \u201c' + text + '\u201d needs a whole number' +
               (KINDS[kind] > 0 ? ' from ' + KINDS[kind] : '') + ' after \u201c' + kind + ':\u201d.' };
    }
    const size = params.has('size') ? wholeNumber(params.get('size')) : 0;
    if (size < 1 && params.has('size')) {
      return { error: 'The challenge link\u2019s size \u201c' + params.get('size') + '\u201d is not a table size from 1 to ' +
               number(LARGEST_SIZE) + '.' };
    }
    if ((kind === 'home' || kind === 'land') && size > 0 && target >= size) {
      return { error: 'The challenge link\u2019s goal \u201c' + text + '\u201d names slot ' + number(target) +
               ', but a table of ' + number(size) + ' slots has slots 0 to ' + number(size - 1) + '.' };
    }
    let words = params.has('words') ? wholeNumber(params.get('words')) : 0;
    if (words < 1 && params.has('words')) {
      return { error: 'The challenge link\u2019s words \u201c' + params.get('words') + '\u201d is not a number of words from 1.' };
    }
    if (kind === 'abort') words = words ? Math.min(words, target) : target;
    return { goal: { kind, target, size, words } };
  }

  // The goal in a sentence.
  function describe(goal) {
    const { kind, target } = goal;
    const text = {
      collide: 'Type a word whose home slot already holds another word',
      home: 'Type a word whose home slot is slot ' + number(target),
      land: 'Get a word stored in slot ' + number(target),
      walk: 'Type a word whose walk looks at ' + plural(target, 'slot', 'slots') + ' or more',
      cluster: 'Build a cluster of ' + number(target) + ' taken slots in a row along the walk order',
      'same-home': 'Type ' + number(target) + ' different words with one home slot',
      abort: 'Make the program abort within ' + plural(target, 'word', 'words'),
      full: 'Take every slot of the table, with no abort',
    }[kind];
    const terms = [];
    if (goal.size) terms.push('M = ' + number(goal.size));
    if (goal.words && kind !== 'abort') terms.push('within ' + plural(goal.words, 'word', 'words'));
    return text + (terms.length ? ' (' + terms.join(', ') + ')' : '') + '.';
  }

  // Slots a step's walk looks at: its home slot and the probe locations it
  // examines; an abort's last location is written, never looked at.
  const lookedAt = (session, i) => session.probesOf(i) + 1 - (session.isAbort(i) ? 1 : 0);

  // The first step from 1 to told at which a goal whose truth only grows
  // with the steps holds, by halving; 0 for none.
  function firstHolding(told, holds) {
    if (told < 1 || !holds(told)) return 0;
    let low = 1, high = told;
    while (low < high) {
      const middle = Math.floor((low + high) / 2);
      if (holds(middle)) high = middle; else low = middle + 1;
    }
    return low;
  }

  // Where the session stands with the goal, over its first `told` steps:
  //   { state: 'other size', size }      the table is not the goal's size
  //   { state: 'waiting' }               no table yet
  //   { state: 'met', step }             met by step `step`, that many words in
  //   { state: 'missed', why }           it can no longer be met
  //   { state: 'open', left }            not yet; left: words still allowed (Infinity: any)
  // ended: the program has ended, so no word will come.
  function check(goal, session, told, ended) {
    if (!(session.M > 0)) return { state: 'waiting' };
    if (goal.size && session.M !== goal.size) return { state: 'other size', size: goal.size };
    const M = session.M;
    const n = Math.max(0, Math.min(told, session.stepCount));
    const within = goal.words ? Math.min(n, goal.words) : n;
    let step = 0;
    const each = (test) => { for (let i = 1; i <= within && !step; ++i) if (test(i)) step = i; };
    switch (goal.kind) {
      case 'collide': each((i) => session.heldAtHome[i] >= 0 && session.heldAtHome[i] !== session.wordOf(i)); break;
      case 'home': each((i) => session.homeOf(i) === goal.target); break;
      case 'land': each((i) => !session.isAbort(i) && session.slotOf(i) === goal.target); break;
      case 'walk': each((i) => lookedAt(session, i) >= goal.target); break;
      case 'abort': each((i) => session.isAbort(i)); break;
      case 'same-home': {
        const homes = new Map();
        each((i) => {
          const home = session.homeOf(i);
          if (!homes.has(home)) homes.set(home, new Set());
          homes.get(home).add(session.wordOf(i));
          return homes.get(home).size >= goal.target;
        });
        break;
      }
      case 'cluster': {
        const order = walkOrder.of(session);
        const longest = (i) => { const c = order.clustersAt(i).longest; return c ? c.length : 0; };
        step = firstHolding(within, (i) => longest(i) >= goal.target);
        break;
      }
      case 'full': step = firstHolding(within, (i) => session.takenAfter[i] >= M && !session.isAbort(i)); break;
      default: throw new Error('no such goal: ' + goal.kind);
    }
    if (step) return { state: 'met', step };
    // Out of words, or out of program: the last word read was the last allowed.
    const aborted = n > 0 && session.isAbort(n);
    if (goal.words && n >= goal.words) {
      return { state: 'missed', why: goal.words === 1 ? 'the one word allowed is used' : 'the ' + number(goal.words) + ' words allowed are used' };
    }
    if (aborted) return { state: 'missed', why: 'the program aborted at step ' + number(n) };
    if (ended && n >= session.stepCount) return { state: 'missed', why: 'the program has ended' };
    if (goal.kind === 'cluster' && goal.target > M) return { state: 'missed', why: 'a table of ' + plural(M, 'slot', 'slots') + ' has no room for it' };
    return { state: 'open', left: goal.words ? goal.words - n : Infinity };
  }

  // The built-in challenges: a goal, the lesson it teaches and a hint.
  const CHALLENGES = [
    { title: 'Two words, one home', link: 'goal=collide&size=11',
      lesson: 'Different words can fold to the same home slot: the second one collides.',
      hint: 'A word\u2019s first letter counts once in its sum: words that differ only there, 11 letters apart (cat and nat), ' +
            'fold to one home slot.' },
    { title: 'Aim at a slot', link: 'goal=home:0&size=13',
      lesson: 'A word\u2019s home slot is its fold mod M: you can aim a word at a slot.',
      hint: 'The fold table shows a word\u2019s sum and its home slot, the sum mod 13; the first letter counts once in the ' +
            'sum, so the next letter there moves the home slot on by one.' },
    { title: 'Land where you choose', link: 'goal=land:4&size=10&words=4',
      lesson: 'A word goes to its home slot, or when that is taken walks on in steps of 5 until a slot is free.',
      hint: 'Fill a home slot first, then send a second word there: it lands 5 slots on.' },
    { title: 'A long walk', link: 'goal=walk:4&size=17',
      lesson: 'Every taken slot on a word\u2019s walk makes the walk one slot longer.',
      hint: 'Fill slots home, home + 5 and home + 10, then type one more word with that home slot.' },
    { title: 'Build a cluster', link: 'goal=cluster:4&size=17',
      lesson: 'A cluster, a run of taken slots along the walk order, makes every walk into it cross it to its end.',
      hint: 'The walk order is 0, 5, 10, 15, 3, 8, ...: aim words at neighbours in that order.' },
    { title: 'Three of a kind', link: 'goal=same-home:3&size=11',
      lesson: 'Many words can share one home slot: each one after the first walks on.',
      hint: 'A word\u2019s first letter counts once in its sum: cat, nat and yat, 11 letters apart there, share a home slot.' },
    { title: 'Break the program', link: 'goal=abort:3&size=10',
      lesson: 'With M = 10, a multiple of 5, a walk from a slot visits only 2 slots: once they are taken, the next word ' +
              'there walks until 1000 collisions end the program.',
      hint: 'Two words with the same home slot fill its walk; a third with that home slot never finds a free slot.' },
    { title: 'Fill the table', link: 'goal=full&size=7',
      lesson: 'With M = 7, not a multiple of 5, a walk reaches every slot: the table fills without an abort.',
      hint: 'Any 7 different words will do; the last ones walk far.' },
  ];

  // A challenge's record as plain text, to copy: the goal, the words typed
  // (the first `told` steps') and where the session stands with it.
  function record(goal, session, told, result, title) {
    const n = Math.max(0, Math.min(told, session.stepCount));
    const words = [];
    for (let i = 1; i <= n; ++i) words.push(session.plainWord(session.wordOf(i)));
    const lines = ['hashprobe challenge' + (title ? ': ' + title : ''), 'Goal: ' + describe(goal)];
    lines.push('Table size: ' + (session.M > 0 ? 'M = ' + number(session.M) : 'none yet'));
    lines.push('Words (' + number(n) + '): ' + (words.length ? words.join(' ') : 'none yet'));
    lines.push('Result: ' + verdict(result));
    return lines.join('\n') + '\n';
  }

  // Where the session stands with the goal, in a sentence.
  function verdict(result) {
    switch (result.state) {
      case 'met': return 'Met at step ' + number(result.step) + ': it took ' + plural(result.step, 'word', 'words') + '.';
      case 'missed': return 'Can no longer be met: ' + result.why + '.';
      case 'other size': return 'This challenge is for M = ' + number(result.size) + ': start a new session with that size.';
      case 'waiting': return 'Type the table size to begin.';
      default: return 'Not met yet' + (result.left === Infinity ? '.' : '; ' + plural(result.left, 'word', 'words') + ' left.');
    }
  }

  return Object.freeze({ parse, describe, check, record, verdict, CHALLENGES, SYNTAX });
})(typeof hashprobeFormat === 'object' ? hashprobeFormat : require('./format.js'),
   typeof hashprobeWalkOrder === 'object' ? hashprobeWalkOrder : require('./walk_order.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeGoals;
