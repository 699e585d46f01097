'use strict';
// Predict mode's rules: what each step asks, in order, with the right
// answers; the answers given, the score and the record as plain text. No
// document is needed here; node loads this file to test it.
//
// For the word of a step the learner gives its home slot, then each probe
// location in turn (the first PROBES_ASKED of a longer walk), then where
// the word is stored or that it aborts. answers is the page's map of step
// -> { questions, given }, kept in its state across updates.
const hashprobeQuestions = (function (format) {
  const PROBES_ASKED = 5;      // a longer walk asks its first probe locations only
  const RECORD_WORDS = 40;     // a session of more steps is recorded by its size, not its words
  const RECORD_CHARS = 1200;   // nor one whose words are longer than this together

  // What step i of session asks, in order, and the right answers.
  function questionsOf(session, i) {
    const home = session.homeOf(i), probes = session.probesOf(i);
    const questions = [{ label: 'home slot', correct: home }];
    for (let c = 1; c <= Math.min(probes, PROBES_ASKED); ++c) {
      questions.push({ label: 'probe ' + c, correct: session.probeLocation(home, c) });
    }
    if (probes > PROBES_ASKED) questions.push({ label: 'probes ' + (PROBES_ASKED + 1) + ' to ' + probes, skipped: true });
    questions.push({ label: 'stored at', correct: session.isAbort(i) ? 'aborts' : session.slotOf(i) });
    return questions;
  }
  // Step i's questions and the answers given so far, made when first asked;
  // a skipped question is passed at once.
  function stateOf(answers, session, i) {
    let state = answers.get(i);
    if (!state) { state = { questions: questionsOf(session, i), given: [] }; answers.set(i, state); }
    while (state.given.length < state.questions.length && state.questions[state.given.length].skipped) state.given.push(null);
    return state;
  }
  const isDone = (state) => state.given.length === state.questions.length;
  const isRight = (question, answer) => answer === question.correct;
  const answerText = (answer) => (answer === 'aborts' ? 'it aborts' : String(answer));
  const isAnswered = (answers, i) => answers.has(i) && isDone(answers.get(i));
  const answeredSteps = (answers) => { let n = 0; for (const s of answers.values()) if (isDone(s)) ++n; return n; };
  // The next question of step i, or null once it is answered.
  function nextQuestion(answers, session, i) {
    const state = stateOf(answers, session, i);
    if (isDone(state)) return null;
    const question = state.questions[state.given.length];
    const last = state.given.length === state.questions.length - 1;
    const text = question.label === 'home slot' ? 'Its home slot?'
      : last ? 'Where is it stored? The slot, or \u201cIt aborts\u201d:' : 'Probe ' + question.label.slice(6) + ' looks at which slot?';
    return { question, last, text };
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
  function score(answers) {
    let right = 0, asked = 0;
    for (const state of answers.values()) {
      state.given.forEach((answer, k) => {
        if (state.questions[k].skipped) return;
        ++asked;
        if (isRight(state.questions[k], answer)) ++right;
      });
    }
    return { right, asked };
  }
  // An answer typed: a slot's number, or the words of "It aborts" in any
  // case, quoted or not, or the bare verb. { answer } or { error }.
  function parseAnswer(text, M) {
    const trimmed = text.trim();
    if (/^(it\s+)?abort(s|ed)?$/i.test(trimmed.replace(/[\s.!"'\u2018\u2019\u201c\u201d]+$|^["'\u2018\u201c]+/g, ''))) {
      return { answer: 'aborts' };
    }
    if (!/^\d+$/.test(trimmed) || Number(trimmed) >= M) return { error: 'A slot is a number from 0 to ' + (M - 1) + '.' };
    return { answer: Number(trimmed) };
  }

  // The record of every answer and the score, as plain text, telling of
  // the first `told` steps of session: all of them unless a live page in
  // predict mode may tell of fewer.
  function record(answers, session, told = session.stepCount) {
    const plainWord = (index) => session.shownWord(index).replace(/[\u2068\u2069]/g, '');
    const lines = ['hashprobe predict mode: a record'];
    const read = [];
    let chars = 0;
    for (let i = 1; i <= told && chars <= RECORD_CHARS; ++i) {
      read.push(plainWord(session.wordOf(i)));
      chars += read[read.length - 1].length + 1;
    }
    if (told <= RECORD_WORDS && chars <= RECORD_CHARS) {
      lines.push('Session: M = ' + session.M + '; words: ' + read.join(' '));
    } else {
      lines.push('Session: M = ' + session.M + '; ' + format.plural(told, 'word', 'words') + ' read' +
                 (told === session.stepCount ? ', ' + format.plural(session.bytes, 'byte', 'bytes') + ' of transcript' : ''));
    }
    lines.push('Steps answered: ' + answeredSteps(answers) + ' of ' + told);
    const steps = [...answers.keys()].sort((a, b) => a - b);
    for (const i of steps) {
      const state = answers.get(i);
      if (!state.given.length) continue;
      lines.push('Step ' + i + ', ' + plainWord(session.wordOf(i)) + ':');
      state.given.forEach((given, k) => {
        const question = state.questions[k];
        if (question.skipped) { if (isDone(state)) lines.push('  ' + question.label + ': not asked'); return; }
        lines.push('  ' + question.label + ': ' + answerText(given) +
                   (isRight(question, given) ? ' - right' : ' - wrong, it is ' + answerText(question.correct)));
      });
    }
    const { right, asked } = score(answers);
    lines.push('Score: ' + right + ' of ' + asked + ' right');
    return lines.join('\n') + '\n';
  }

  return Object.freeze({ PROBES_ASKED, questionsOf, stateOf, isDone, isRight, answerText, isAnswered, answeredSteps,
                         nextQuestion, give, score, parseAnswer, record });
})(typeof hashprobeFormat === 'object' ? hashprobeFormat : require('./format.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeQuestions;
