// The rule of what the page may tell (page/rules/telling.js), under node: at every
// step and state of a few sessions, played by the program's rule, and after
// every action a learner can take (every control, key and link is one),
// nothing the view tells is of a step predict mode has still to ask.
'use strict';

const path = require('path');
const { checker } = require('./node_kit.js');
const view = process.argv[2] || path.join(__dirname, '..', 'page', 'rules');
global.hashprobeFormat = require(path.join(view, 'format.js'));
const replay = require(path.join(view, 'replay.js'));
const questions = require(path.join(view, 'questions.js'));
const telling = require(path.join(view, 'telling.js'));
const { dataOf } = require('./played_sessions.js');

const check = checker();
const { expect } = check;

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
                   { type: 'probe', by: 1 }, { type: 'probe', by: -1 }, { type: 'probe', by: 7 }, { type: 'probe', by: 1, auto: true },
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
  if (v.asked) {
    expect(what + ': the walk stands no further than answered', v.position < questions.positionsShown(state.answers, v.i), true);
  }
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

// Stepping along the walks, one position at a time, against the walks as
// the program's rule plays them (played_sessions.js): every step's home
// slot, each probe location and its end in turn, on from step 0 to the
// last step's end, and back again the same way.
{
  const { play } = require('./played_sessions.js');
  for (const name of Object.keys(SESSIONS)) {
    const [M, words] = SESSIONS[name];
    const { steps } = play(M, words);
    const want = [[0, -1, -1]];  // step, position, slot
    for (let k = 0; k < steps.length / 3; ++k) {
      const home = steps[3 * k + 1], probes = steps[3 * k + 2];
      for (let p = 0; p <= probes + 1; ++p) want.push([k + 1, p, (home + 5 * Math.min(p, probes)) % M]);
    }
    const context = contextOf(sessionOf(name));
    let state = telling.act(context, telling.stateOf(), { type: 'go', step: 0 });
    const seen = [];
    const where = (v) => [v.at, v.positions ? v.position : -1, v.slot];
    for (let k = 0; k <= want.length; ++k) {
      const v = telling.viewOf(context, state);
      seen.push(where(v));
      // Short of its end the table is the one the step found, lit to where the walk stands.
      if (v.positions && !v.atEnd) {
        expect(name + ' ' + where(v) + ': the table the step found, lit to the position',
               [v.tableStep, v.walkShown, [...context.session.rolesOf(v.i, v.walkShown).keys()].includes(v.slot)],
               [v.at - 1, v.position + 1, true]);
      }
      state = telling.act(context, state, { type: 'probe', by: 1 });
    }
    expect(name + ': on along every walk, and no further than the last end', seen, want.concat([want[want.length - 1]]));
    const back = [];
    for (let k = 0; k < want.length; ++k) {
      back.push(where(telling.viewOf(context, state)));
      state = telling.act(context, state, { type: 'probe', by: -1 });
    }
    expect(name + ': back along every walk', back, want.slice().reverse());
    // A whole step stands at the walk's end: one back is its last probe.
    state = telling.act(context, state, { type: 'go', step: 2 });
    const whole = telling.viewOf(context, state);
    state = telling.act(context, state, { type: 'probe', by: -1 });
    expect(name + ': from step 2 whole, one back', [whole.atEnd, whole.walkShown, whole.tableStep, where(telling.viewOf(context, state))],
           [true, Infinity, 2, want.filter(([s]) => s === 2).slice(-2)[0]]);
    state = telling.act(context, state, { type: 'go', step: 2 });
    expect(name + ': a whole step anew stands at its end', telling.viewOf(context, state).atEnd, true);
  }
}

// In an asked step the learner steps back along the slots answered and on
// again, as far as the answers reach and no further.
{
  const session = sessionOf('stores');
  const context = contextOf(session);
  let state = telling.act(context, telling.stateOf(), { type: 'go', step: 3 });
  state = telling.act(context, state, { type: 'predict', on: true });
  state = telling.act(context, state, { type: 'go', step: 4 });
  const [home, , first] = rightAnswers(session, 4);
  for (const given of [home, 'taken', first]) state = telling.act(context, state, { type: 'answer', given });
  const walkOf = (moves) => moves.map((by) => {
    state = telling.act(context, state, { type: 'probe', by });
    const v = telling.viewOf(context, state);
    return [v.at, v.position, v.asked];
  });
  expect('asked: back and on, no further than the answers', walkOf([-1, -1, 1, 1, 1, 5]),
         [[4, 0, true], [3, 2, false], [4, 0, true], [4, 1, true], [4, 1, true], [4, 1, true]]);
}

// Where the walk stands, said in words.
{
  const positionOf = require(path.join(view, 'sentences.js')).positionOf;
  const cases = [
    // session, step, position, caption
    ['stores', 1, 0, 'Home slot 3 is free.'],
    ['stores', 1, 1, 'Slot 3 is free: \u2068w0\u2069 is stored there.'],
    ['stores', 2, 0, 'Home slot 3 holds \u2068w0\u2069: a collision.'],
    ['stores', 2, 1, 'Probe 1 of 1: slot 8 is free.'],
    ['stores', 4, 1, 'Probe 1 of 3: slot 8 holds \u2068w1\u2069.'],
    ['stores', 4, 2, 'Probe 2 of 3: slot 2 holds \u2068w2\u2069.'],
    ['stores', 4, 3, 'Probe 3 of 3: slot 7 is free.'],
    ['stores', 4, 4, 'Slot 7 is free: \u2068w3\u2069 is stored there.'],
    ['again', 3, 0, 'Home slot 7 holds \u2068w0\u2069 already.'],
    ['again', 3, 1, 'Slot 7 holds \u2068w0\u2069 already: it is stored there again.'],
    ['again', 4, 0, 'Home slot 7 holds \u2068w0\u2069: a collision.'],
    ['again', 4, 1, 'Probe 1 of 1: slot 2 holds \u2068w1\u2069 already.'],
    ['abort', 3, 0, 'Home slot 2 holds \u2068w1\u2069: a collision.'],
    ['abort', 3, 1, 'Probe 1 of 999: slot 7 holds \u2068w0\u2069.'],
    ['abort', 3, 999, 'Probe 999 of 999: slot 7 is not looked at: this is the 1,000th collision.'],
    ['abort', 3, 1000, 'The 1,000th collision: \u2068w2\u2069 is not saved, and the program ends.'],
  ];
  for (const [name, i, p, want] of cases) expect(name + ' step ' + i + ' at ' + p, positionOf(sessionOf(name), i, p), want);
  const { ordinal } = require(path.join(view, 'sentences.js'));
  expect('ordinals', [1, 2, 3, 4, 11, 12, 13, 21, 22, 101, 111, 1000].map(ordinal),
         ['1st', '2nd', '3rd', '4th', '11th', '12th', '13th', '21st', '22nd', '101st', '111th', '1,000th']);
}

// Playing: how the page moves on from each view, at a speed.
{
  const session = sessionOf('abort');
  const context = contextOf(session);
  const at = (step, position, more = {}) => telling.viewOf(context, { ...telling.stateOf(), step, position, ...more });
  const pace = (v, speed) => telling.pace(v, speed);
  expect('nothing plays', pace(at(1, null), 2), null);
  expect('slot by slot: a position a step\u2019s time', pace(at(2, 0, { playing: true }), 2),
         { delay: 500, action: { type: 'probe', by: 1, auto: true } });
  expect('slot by slot: on from a step\u2019s end to the next home', pace(at(2, null, { playing: true }), 2),
         { delay: 500, action: { type: 'probe', by: 1, auto: true } });
  expect('slot by slot: the last end stops', pace(at(3, null, { playing: true }), 2).action, { type: 'play', on: false });
  expect('step by step: a whole step', pace(at(1, null, { playing: true, playBy: 'step' }), 2),
         { delay: 500, action: { type: 'go', step: 2 } });
  expect('too fast to see a walk: whole steps, a few at once', pace(at(1, null, { playing: true }), 100),
         { delay: 20, action: { type: 'go', step: 3 } });
  expect('reduced motion: whole steps', pace(at(1, null, { playing: true, reducedMotion: true }), 2).action.type, 'go');
  // An abort's 1001 positions played through at any speed: at most WALK_MS and a frame, its end shown.
  for (const speed of [0.5, 2, 20]) {
    let state = { ...telling.stateOf(), step: 3, position: 0, playing: true };
    let total = 0, moves = 0, sawEnd = false;
    while (telling.viewOf(context, state).playing) {
      const v = telling.viewOf(context, state);
      sawEnd = sawEnd || v.atEnd;
      const move = pace(v, speed);
      total += move.delay;
      state = telling.act(context, state, move.action);
      if (++moves > 5000) break;
    }
    expect('an abort played at ' + speed + ' a second: bounded, its end shown',
           [total <= telling.WALK_MS + telling.FRAME_MS, sawEnd, moves < 200], [true, true, true]);
  }
}

// A live page plays each new word's walk from its home slot as it comes,
// unless that is switched off, motion is reduced, the learner has stepped
// away from the latest step, or the word is asked in predict mode.
{
  const [M, words] = SESSIONS.stores;
  const whole = dataOf(M, words);
  const cases = [
    // what, state before, [walking, position] after a word arrives (step 4's
    // walk has three probes, its end at 4; step 3's one, its end at 2)
    ['plays', {}, [true, 0]],
    ['switched off', { playArrivals: false }, [false, 4]],
    ['reduced motion', { reducedMotion: true }, [false, 4]],
    ['not following', { follow: false }, [false, 2]],
    ['asked', { predict: true, askedFrom: 1 }, [false, -1]],
  ];
  for (const [what, more, want] of cases) {
    const session = replay.create({ ...whole, words: [], steps: [], ending: 'cut' });
    const context = contextOf(session, { live: true, ended: false });
    session.add({ words: whole.words, steps: whole.steps.slice(0, 9), ending: 'cut' });
    let state = telling.act(context, { ...telling.stateOf(), ...more }, { type: 'go', step: 3, follow: true });
    session.add({ words: whole.words, steps: whole.steps.slice(9, 12), ending: 'cut' });
    state = telling.act(context, state, { type: 'arrive' });
    const v = telling.viewOf(context, state);
    expect('live, a new word: ' + what, [v.walking, v.position], want);
    if (v.walking) {
      // A learner's step stops it; the walk plays to its end, then stops by itself.
      expect('live, a new word: a step of the learner stops it', telling.viewOf(context, telling.act(context, state, { type: 'probe', by: -1 })).walking, false);
      let moves = 0;
      while (telling.viewOf(context, state).walking && ++moves < 20) state = telling.act(context, state, telling.pace(telling.viewOf(context, state), 2).action);
      // Four moves to its end, and one that ends the playing.
      expect('live, a new word: played to its end', [telling.viewOf(context, state).atEnd, telling.viewOf(context, state).walking, moves], [true, false, 5]);
    }
  }
}

// A page of two sessions steps both together: predict mode is not for it.
{
  const context = contextOf(sessionOf('stores'), { second: sessionOf('abort') });
  const state = telling.stateOf();
  expect('two sessions: predict mode stays off', telling.act(context, state, { type: 'predict', on: true }), state);
  expect('two sessions: the controls go to the longer one\u2019s end', telling.viewOf(context, state).lastStep, 5);
}

// A live page's second session, the same words run with another size:
// past its last step, it has yet to read the word while its program runs,
// and ended there once its program has ended or aborted.
{
  const running = () => Object.assign(sessionOf('stores'), { ending: 'cut' });
  // [what, second, context fields, secondRunning]
  const CASES = [
    ['live, its program running', running(), { live: true, ended: false, secondEnded: false }, true],
    ['live, the first ended, the second still running', running(), { live: true, ended: true, secondEnded: false }, true],
    ['live, its program ended', running(), { live: true, ended: false, secondEnded: true }, false],
    ['live, it aborted', sessionOf('abort'), { live: true, ended: false, secondEnded: false }, false],
    ['a saved page of two: its transcript cut short', running(), { live: false, secondEnded: false }, false],
  ];
  for (const [what, second, more, want] of CASES) {
    const context = contextOf(sessionOf('stores'), { second, ...more });
    expect('second session, ' + what, telling.viewOf(context, telling.stateOf()).secondRunning, want);
  }
  // Its steps arriving move a page that follows to neither more nor fewer steps than the longer session has.
  const second = replay.create(dataOf(11, []));
  const context = contextOf(sessionOf('stores'), { second, live: true, ended: false, secondEnded: false });
  let state = telling.act(context, telling.stateOf(), { type: 'go', step: Infinity, follow: true });
  state = telling.act(context, state, { type: 'arrive' });
  expect('second session: its words still to come, the view at the first\u2019s last step',
         [telling.viewOf(context, state).at, telling.viewOf(context, state).secondSteps], [5, 0]);
}

check.done();
