'use strict';
// Predict mode's rules: what each step asks, in order, with the right
// answers; the answers given, the score and the record as plain text. No
// document is needed here; node loads this file to test it.
//
// The questions follow the walk as the program takes it, so that the
// learner decides where it stops: the home slot; then, at each slot the walk
// stands on, what happens there (free: the word is stored; the same word:
// stored there again; taken: a collision; or the limit of collisions comes
// first and the word is not saved); after a collision, which slot is looked
// at next. Every question has the same form whatever its answer, so the
// order of the questions tells nothing. A walk of more than PROBES_ASKED
// probes is asked that far; the rest plays, and the last question is where
// the walk ends. answers is the page's map of step -> { questions, given },
// kept in its state across updates.
const hashprobeQuestions = (function (format) {
  const PROBES_ASKED = 5;      // a longer walk asks its first probe locations only
  const RECORD_WORDS = 40;     // a session of more steps is recorded by its size, not its words
  const RECORD_CHARS = 1200;   // nor one whose words are longer than this together

  // What happens at a slot the walk stands on.
  const FREE = 'free', SAME = 'same', TAKEN = 'taken', ABORTS = 'aborts';
  const DECISIONS = [FREE, SAME, TAKEN, ABORTS];

  // What step i of session asks, in order, and the right answers. Each
  // question is { kind, label, correct, position }: kind 'slot' (a slot's
  // number: the home slot, then each probe location), 'decision' (one of
  // DECISIONS, at the walk's position), 'skipped' (the probes a long walk
  // plays) or 'end' (where a long walk ends: a slot, or that it aborts).
  function questionsOf(session, i) {
    const walk = session.walkOf(i), probes = walk.length - 1, abort = session.isAbort(i);
    // The walk's last slot: stored there, free or holding the word; an
    // abort's last location is written but never looked at.
    const last = abort ? ABORTS : session.wordAt(walk[probes], i - 1) === session.wordOf(i) ? SAME : FREE;
    const asked = Math.min(probes, PROBES_ASKED);
    const questions = [{ kind: 'slot', label: 'home slot', correct: walk[0], position: 0 }];
    for (let k = 0; k <= asked; ++k) {
      questions.push({ kind: 'decision', label: 'at slot ' + walk[k], correct: k < probes ? TAKEN : last, position: k });
      if (k < asked) questions.push({ kind: 'slot', label: 'probe ' + (k + 1), correct: walk[k + 1], position: k + 1 });
    }
    if (probes > asked) {
      questions.push({ kind: 'skipped', label: 'probes ' + (asked + 1) + ' to ' + probes, position: probes });
      questions.push({ kind: 'end', label: 'ends at', correct: abort ? ABORTS : walk[probes], position: probes });
    }
    return questions;
  }
  // Step i's questions and the answers given so far, made when first asked;
  // a skipped question is passed at once.
  function stateOf(answers, session, i) {
    let state = answers.get(i);
    if (!state) { state = { questions: questionsOf(session, i), given: [] }; answers.set(i, state); }
    while (state.given.length < state.questions.length && state.questions[state.given.length].kind === 'skipped') state.given.push(null);
    return state;
  }
  const isDone = (state) => state.given.length === state.questions.length;
  const isRight = (question, answer) => answer === question.correct;
  const DECISION_TEXTS = { free: 'free: stored here', same: 'the same word: stored here again', taken: 'taken: a collision',
                           aborts: 'it aborts' };
  const answerText = (answer) => (typeof answer === 'number' ? String(answer) : DECISION_TEXTS[answer] || String(answer));
  const isAnswered = (answers, i) => answers.has(i) && isDone(answers.get(i));
  const answeredSteps = (answers) => { let n = 0; for (const s of answers.values()) if (isDone(s)) ++n; return n; };
  // How many slots of step i's walk the answers have reached: the home slot
  // once it is answered, each probe location once it is; all of them once
  // the step is answered. A walk lit that far tells no more than was said.
  function positionsShown(answers, i) {
    const state = answers.get(i);
    if (!state) return 0;
    let shown = 0;
    state.given.forEach((given, k) => {
      const question = state.questions[k];
      if (question.kind === 'slot' || question.kind === 'end') shown = question.position + 1;
    });
    return isDone(state) ? Infinity : shown;
  }
  // The next question of step i, or null once it is answered: the question,
  // its kind, and its text.
  function nextQuestion(answers, session, i) {
    const state = stateOf(answers, session, i);
    if (isDone(state)) return null;
    const question = state.questions[state.given.length];
    const text = question.kind === 'decision' ? 'Slot ' + question.label.slice(8) + ': what happens there?'
      : question.kind === 'end' ? 'The rest of the walk plays: where does it end? The slot, or \u201cIt aborts\u201d:'
      : question.position === 0 ? 'Its home slot?' : 'Probe ' + question.position + ' looks at which slot?';
    return { question, kind: question.kind, text };
  }
  // Gives answer to step i's next question: { question, right }, or null
  // when the step is answered already.
  function give(answers, session, i, answer) {
    const state = stateOf(answers, session, i);
    if (isDone(state)) return null;
    const question = state.questions[state.given.length];
    state.given.push(answer);
    stateOf(answers, session, i);
    return { question, right: isRight(question, answer) };
  }
  // The score: every question answered is asked; an answer is right only on
  // a step not shown before it was answered (shownEarly, a set of steps).
  function score(answers, shownEarly = new Set()) {
    let right = 0, asked = 0, unscored = 0;
    for (const [i, state] of answers) {
      state.given.forEach((answer, k) => {
        if (state.questions[k].kind === 'skipped') return;
        ++asked;
        if (!isRight(state.questions[k], answer)) return;
        if (shownEarly.has(i)) ++unscored; else ++right;
      });
    }
    return { right, asked, unscored };
  }
  // An answer typed to a question of kind: a slot's number; what happens at
  // a slot, by its first word (free, same, taken) or the words of "It
  // aborts" in any case, quoted or not, or the bare verb. { answer } or { error }.
  function parseAnswer(text, M, kind = 'slot') {
    const trimmed = text.trim();
    const bare = trimmed.replace(/[\s.!:"'\u2018\u2019\u201c\u201d]+$|^["'\u2018\u201c]+/g, '').toLowerCase();
    const aborts = /^(it\s+)?abort(s|ed)?$/.test(bare);
    const slotError = 'A slot is a number from 0 to ' + (M - 1) + '.';
    if (kind === 'decision') {
      if (aborts) return { answer: ABORTS };
      const word = /^(free|same|taken)\b/.exec(bare);
      if (word) return { answer: word[1] };
      return { error: 'Say what happens at the slot: free, same (the same word), taken, or \u201cit aborts\u201d.' };
    }
    if (aborts && kind === 'end') return { answer: ABORTS };
    if (!/^\d+$/.test(trimmed) || Number(trimmed) >= M) {
      return { error: kind === 'end' ? slotError.slice(0, -1) + ', or \u201cit aborts\u201d.' : slotError };
    }
    return { answer: Number(trimmed) };
  }
  // Steps as a short list: "2", "2 and 5", "1 to 3, 7".
  function stepsText(steps) {
    const runs = [];
    for (const s of steps) {
      const run = runs[runs.length - 1];
      if (run && run[1] === s - 1) run[1] = s; else runs.push([s, s]);
    }
    const texts = runs.map(([a, b]) => (a === b ? String(a) : b === a + 1 ? a + ', ' + b : a + ' to ' + b));
    return texts.length > 1 ? texts.slice(0, -1).join(', ') + ' and ' + texts[texts.length - 1] : texts[0];
  }

  // The record of every answer and the score, as plain text, telling of
  // the first `told` steps of session: all of them unless a live page in
  // predict mode may tell of fewer. practice: { askedFrom, shownEarly }, the
  // step predict mode asks from (those before it and never asked were
  // shown, not asked) and the steps shown before they were answered.
  function record(answers, session, told = session.stepCount, practice = {}) {
    const askedFrom = practice.askedFrom || 1, shownEarly = practice.shownEarly || new Set();
    const lines = ['hashprobe predict mode: a record'];
    const read = [];
    let chars = 0;
    for (let i = 1; i <= told && chars <= RECORD_CHARS; ++i) {
      read.push(session.plainWord(session.wordOf(i)));
      chars += read[read.length - 1].length + 1;
    }
    if (told <= RECORD_WORDS && chars <= RECORD_CHARS) {
      lines.push('Session: M = ' + session.M + '; words: ' + read.join(' '));
    } else {
      lines.push('Session: M = ' + session.M + '; ' + format.plural(told, 'word', 'words') + ' read' +
                 (told === session.stepCount ? ', ' + format.plural(session.bytes, 'byte', 'bytes') + ' of transcript' : ''));
    }
    lines.push('Steps answered: ' + answeredSteps(answers) + ' of ' + told);
    const notAsked = [];
    for (let i = 1; i < Math.min(askedFrom, told + 1); ++i) {
      if (!(answers.has(i) && answers.get(i).given.length) && !shownEarly.has(i)) notAsked.push(i);
    }
    if (notAsked.length) {
      lines.push((notAsked.length === 1 ? 'Step ' + notAsked[0] + ' was' : 'Steps ' + stepsText(notAsked) + ' were') +
                 ' shown, not asked: predict mode was switched on after ' + (notAsked.length === 1 ? 'it' : 'them'));
    }
    const early = [...shownEarly].filter((i) => i <= told).sort((a, b) => a - b);
    if (early.length) {
      lines.push((early.length === 1 ? 'Step ' + early[0] + ' was' : 'Steps ' + stepsText(early) + ' were') +
                 ' shown before ' + (early.length === 1 ? 'it was' : 'they were') + ' answered: not scored as right');
    }
    const steps = [...answers.keys()].sort((a, b) => a - b);
    for (const i of steps) {
      const state = answers.get(i);
      if (!state.given.length) continue;
      lines.push('Step ' + i + ', ' + session.plainWord(session.wordOf(i)) + (shownEarly.has(i) ? ' (shown before it was answered):' : ':'));
      state.given.forEach((given, k) => {
        const question = state.questions[k];
        if (question.kind === 'skipped') { if (isDone(state)) lines.push('  ' + question.label + ': not asked'); return; }
        lines.push('  ' + question.label + ': ' + answerText(given) +
                   (isRight(question, given) ? ' - right' : ' - wrong, it is ' + answerText(question.correct)));
      });
    }
    const { right, asked, unscored } = score(answers, shownEarly);
    lines.push('Score: ' + right + ' of ' + asked + ' right' +
               (unscored ? ' (' + format.plural(unscored, 'answer', 'answers') + ' right on steps shown first not counted)' : ''));
    return lines.join('\n') + '\n';
  }

  return Object.freeze({ PROBES_ASKED, DECISIONS, questionsOf, stateOf, isDone, isRight, answerText, isAnswered, answeredSteps,
                         positionsShown, nextQuestion, give, score, parseAnswer, stepsText, record });
})(typeof hashprobeFormat === 'object' ? hashprobeFormat : require('./format.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeQuestions;
