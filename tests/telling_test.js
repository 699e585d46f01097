// The rule of what the page may tell (view/telling.js), under node: at every
// step and state of a few sessions, played by the program's rule, and after
// every action a learner can take (every control, key and link is one),
// nothing the view tells is of a step predict mode has still to ask.
'use strict';

const path = require('path');
const { isDeepStrictEqual, inspect } = require('util');
const view = process.argv[2] || path.join(__dirname, '..', 'view');
global.hashprobeFormat = require(path.join(view, 'format.js'));
const replay = require(path.join(view, 'replay.js'));
const questions = require(path.join(view, 'questions.js'));
const telling = require(path.join(view, 'telling.js'));
const { dataOf } = require('./played_sessions.js');

let checks = 0, failures = 0;
function expect(what, got, want) {
  ++checks;
  if (isDeepStrictEqual(got, want)) return;
  ++failures;
  console.log('FAIL ' + what + '\n  got:  ' + inspect(got, { depth: 5 }) + '\n  want: ' + inspect(want, { depth: 5 }));
}

// Sessions, each word given as [word, home slot].
const SESSIONS = {
  // w2's home, 2, holds w1: its walk goes round a chain of two and aborts.
  abort: [10, [[0, 7], [1, 7], [2, 2]]],
  // a word met again, at home and after a probe
  again: [10, [[0, 7], [1, 7], [0, 7], [1, 7]]],
  stores: [11, [[0, 3], [1, 3], [2, 8], [3, 3], [4, 1]]],
};
const sessionOf = (name) => replay.create(dataOf(...SESSIONS[name]));
const contextOf = (session, more = {}) => ({ session, second: null, live: false, ended: true, ...more });

// The right answers to step i's questions, all of them.
const rightAnswers = (session, i) => questions.questionsOf(session, i).filter((q) => q.kind !== 'skipped').map((q) => q.correct);

// Every action a learner can take that moves the view, with the steps to try.
function routes(session) {
  const actions = [{ type: 'go', step: Infinity }, { type: 'go', step: -3 }, { type: 'play', on: true },
                   { type: 'follow', on: true }, { type: 'arrive' }, { type: 'handout', on: true },
                   { type: 'pick', slots: { first: 0, last: 3 } }];
  for (let s = 0; s <= session.stepCount + 2; ++s) actions.push({ type: 'go', step: s });
  return actions;
}

// What a view tells of: the steps whose outcome it shows. The table shows
// every step up to its own; the step shown, unless asked; the session's
// summary and figures, every step; the handout, its told steps.
function toldBy(v) {
  const told = new Set();
  for (let s = 1; s <= v.tableStep; ++s) told.add(s);
  if (!v.asked && v.i > 0) told.add(v.i);
  if (v.sessionTold) for (let s = 1; s <= v.stepCount; ++s) told.add(s);
  for (let s = 1; s <= Math.min(v.handoutTold, v.stepCount); ++s) told.add(s);
  return told;
}
// Whether step s may be told in state: predict mode off, asked from later, or answered.
const mayTell = (state, s) => !state.predict || s < state.askedFrom || questions.isAnswered(state.answers, s);

function checkState(what, context, state) {
  const v = telling.viewOf(context, state);
  const untold = [...toldBy(v)].filter((s) => !mayTell(state, s));
  expect(what + ': nothing untold is told', untold, []);
  if (v.asked) {
    const given = state.answers.has(v.i) ? state.answers.get(v.i).given : [];
    const slotsAnswered = given.filter((g, k) => ['slot', 'end'].includes(state.answers.get(v.i).questions[k].kind)).length;
    expect(what + ': the walk lit no further than answered', v.walkShown <= slotsAnswered, true);
    expect(what + ': the table the step found', v.tableStep, v.i - 1);
    // The slots lit say where the walk went so far, never how it ends.
    const ends = [...context.session.rolesOf(v.i, v.walkShown).values()].filter(
      (role) => ['stored', 'abort', 'abort-last'].some((cls) => role.cls.has(cls)));
    expect(what + ': nothing lit of how the walk ends', ends.length, 0);
  }
  expect(what + ': the controls stop at the first untold step', v.lastStep <= v.firstUntold && v.at <= v.lastStep, true);
  return v;
}
function checkRoutes(what, context, state) {
  checkState(what, context, state);
  for (const action of routes(context.session)) {
    const moved = telling.act(context, state, action);
    checkState(what + ', then ' + JSON.stringify(action), context, moved);
  }
}

// Every step of each session answered in turn, right and wrong, from
// predict mode switched on at the start; every route tried at every answer.
for (const name of Object.keys(SESSIONS)) {
  for (const wrong of [false, true]) {
    const session = sessionOf(name);
    const context = contextOf(session);
    let state = telling.act(context, telling.stateOf(), { type: 'go', step: 0 });
    state = telling.act(context, state, { type: 'predict', on: true });
    expect(name + ': predict mode on at the start asks from step 1', [state.askedFrom, telling.viewOf(context, state).at], [1, 1]);
    for (let i = 1; i <= session.stepCount; ++i) {
      state = telling.act(context, state, { type: 'go', step: i });
      for (const answer of rightAnswers(session, i)) {
        checkRoutes(name + ' step ' + i, context, state);
        state = telling.act(context, state, { type: 'answer', given: wrong && typeof answer === 'number' ? answer + 1 : answer });
      }
      expect(name + ' step ' + i + ': told once answered', telling.viewOf(context, state).asked, false);
    }
    const v = checkState(name + ': all answered', context, state);
    expect(name + ': all answered, the session is told', [v.sessionTold, v.handoutTold, v.lastStep],
           [true, session.stepCount, session.stepCount]);
  }
}

// Switched on mid-session, a saved page asks from the step after the one
// shown; switched off, the steps not answered are shown, and written down.
{
  const session = sessionOf('stores');
  const context = contextOf(session);
  let state = telling.act(context, telling.stateOf(), { type: 'go', step: 2 });
  state = telling.act(context, state, { type: 'predict', on: true });
  let v = telling.viewOf(context, state);
  expect('on at step 2: asks from step 3', [state.askedFrom, v.at, v.asked, v.firstUntold], [3, 3, true, 3]);
  checkRoutes('on at step 2', context, state);
  state = telling.act(context, state, { type: 'go', step: 1 });
  expect('on at step 2: step 1 is shown, not asked', telling.viewOf(context, state).asked, false);
  state = telling.act(context, state, { type: 'go', step: 3 });
  for (const answer of rightAnswers(session, 3)) state = telling.act(context, state, { type: 'answer', given: answer });
  state = telling.act(context, state, { type: 'predict', on: false });
  expect('off after step 3: steps 4 and 5 shown before they were answered', [...state.shownEarly], [4, 5]);
  v = telling.viewOf(context, state);
  expect('off: every step told', [v.sessionTold, v.lastStep], [true, 5]);
  state = telling.act(context, state, { type: 'go', step: 0 });
  state = telling.act(context, state, { type: 'predict', on: true });
  expect('on again at the start: asked from step 1, step 3 kept', [state.askedFrom, telling.viewOf(context, state).firstUntold], [1, 1]);
  expect('the record says what was shown first', questions.record(state.answers, session, 5,
    { askedFrom: state.askedFrom, shownEarly: state.shownEarly }).split('\n')[3],
         'Steps 4, 5 were shown before they were answered: not scored as right');
  // On at the last step: nothing is left to ask.
  let last = telling.act(context, telling.stateOf(), { type: 'go', step: Infinity });
  last = telling.act(context, last, { type: 'predict', on: true });
  v = telling.viewOf(context, last);
  expect('on at the last step: nothing asked', [last.askedFrom, v.asked, v.sessionTold], [6, false, true]);
}

// A live page: steps arrive as the program writes them. Switched on after
// two words, predict mode asks from the next word typed; while it is asked
// the controls and the count of steps stop there, whatever more arrives.
{
  const [M, words] = SESSIONS.abort;
  const whole = dataOf(M, words);
  const session = replay.create({ ...whole, words: [], steps: [], ending: 'cut' });
  const context = contextOf(session, { live: true, ended: false });
  const arrive = (state, count, ending = 'cut') => {
    session.add({ words: whole.words, steps: whole.steps.slice(session.stepCount * 3, count * 3), ending });
    return telling.act(context, state, { type: 'arrive' });
  };
  let state = arrive(telling.stateOf(), 2);
  state = telling.act(context, state, { type: 'predict', on: true });
  let v = telling.viewOf(context, state);
  expect('live, on after two words: asks from the next', [state.askedFrom, v.asked, v.at, v.firstUntold], [3, false, 2, 3]);
  state = arrive(state, 3, 'aborted');
  v = telling.viewOf(context, state);
  expect('live: the aborting word asked, nothing of its end told', [v.at, v.asked, v.steps, v.sessionTold, v.firstUntold],
         [3, true, 3, false, 3]);
  checkRoutes('live, the aborting word asked', context, state);
  for (const answer of rightAnswers(session, 3)) state = telling.act(context, state, { type: 'answer', given: answer });
  v = telling.viewOf(context, state);
  expect('live: the abort told once answered', [v.asked, v.sessionTold, v.firstUntold], [false, true, 4]);
}

// A page of two sessions steps both together: predict mode is not for it.
{
  const context = contextOf(sessionOf('stores'), { second: sessionOf('abort') });
  const state = telling.stateOf();
  expect('two sessions: predict mode stays off', telling.act(context, state, { type: 'predict', on: true }), state);
  expect('two sessions: the controls go to the longer one\u2019s end', telling.viewOf(context, state).lastStep, 5);
}

console.log(checks - failures + ' of ' + checks + ' checks passed');
process.exit(failures ? 1 : 0);
