'use strict';
// What the page may tell, and how the learner's choices change it: the one
// rule every region draws from. No document is needed here; node loads this
// file to test it.
//
// The page keeps one state of what the learner chose (stateOf gives the
// first). act(context, state, action) is the only way it changes: every
// control, key, link and click is an action, so no route can pass the
// rule. viewOf(context, state) gives what every region shows. context is
// { session, second, live, ended }: the session replayed (replay.js), the
// second on a page of two, whether the page follows a running program and
// whether that has ended.
//
// Invariants, and how each holds:
// 1. In predict mode no step from the first untold one on is shown: the
//    step controls stand at most at that step (lastStep), act clamps every
//    move to it, and viewOf clamps again whatever the state says.
// 2. A step is told when predict mode is off, when it comes before the step
//    predict mode asks from, or when every question of it is answered.
// 3. Of an untold step, the table is the one it found (tableStep = i - 1)
//    and its walk is lit no further than the answers have reached
//    (positionsShown); its lines, outcome and path are not told.
// 4. What tells every step's outcome (the summary, the ending, the figures,
//    the charts, the costs) is told only when every step is (sessionTold).
// 5. The handout prints as told only the steps before the first untold one;
//    from there on it is a worksheet (handoutTold).
// 6. A step untold in predict mode that is then shown, by switching predict
//    mode off, is written down (shownEarly): the record says so and its
//    answers are not scored as right.
const hashprobeTelling = (function (questions) {
  function stateOf(options = {}) {
    return {
      step: 0,
      follow: true,          // the step shown follows the latest one as steps come
      playing: false,
      predict: false,
      askedFrom: 1,          // in predict mode, the first step asked; those before it are shown
      answers: new Map(),    // step -> { questions, given }, in predict mode
      answered: 0,           // how many answers were given: a new one changes the view
      lastAnswer: null,      // { step, label, given, right }: what to say of the answer just given
      shownEarly: new Set(), // steps shown before they were answered
      picked: null,          // the slots picked on a large table's map, { first, last }; null follows the step
      handout: false,        // printing every step rather than this one
      wholeWord: null,       // the long word shown whole, { session, index }
      layout: 0,             // counts changes of the page's layout, which redraw what measures it
      ...options,
    };
  }

  // Predict mode is for a page of one session that has (or, live, will have) a table.
  const canPredict = ({ session, second, live }) => !second && (live || (session.M > 0 && session.stepCount > 0));

  // The first step predict mode may not tell: past the last when every one may be.
  function firstUntold({ session }, state) {
    if (!state.predict) return session.stepCount + 1;
    let first = Math.max(1, state.askedFrom);
    while (first <= session.stepCount && questions.isAnswered(state.answers, first)) ++first;
    return first;
  }
  // The last step the controls go to: the session's own, or on a page of
  // two the longer one's; in predict mode no further than the first untold
  // step. A live page in predict mode goes no further either: the program
  // may have read fewer words than were typed, and how many steps there are
  // would tell that a word aborted.
  function lastStep(context, state) {
    const { session, second } = context;
    if (state.predict) return Math.min(session.stepCount, firstUntold(context, state));
    return Math.max(session.stepCount, second ? second.stepCount : 0);
  }

  function viewOf(context, state) {
    const { session, live, ended } = context;
    const predict = state.predict;
    const untold = firstUntold(context, state);
    const last = lastStep(context, state);
    const at = Math.max(0, Math.min(state.step, last));
    const i = Math.min(at, session.stepCount);
    const asked = predict && i > 0 && i >= untold;
    const question = asked ? questions.nextQuestion(state.answers, session, i) : null;
    return {
      at, i, lastStep: last, asked, question,
      firstUntold: untold,
      // Steps the title counts: on a live page in predict mode only those told or asked.
      steps: live && predict ? last : session.stepCount,
      tableStep: asked ? i - 1 : i,
      // How many slots of step i's walk are lit: Infinity, all and how it
      // ends, for a told step.
      walkShown: asked ? questions.positionsShown(state.answers, i) : Infinity,
      sessionTold: untold > session.stepCount,
      handoutTold: untold - 1,
      predict, askedFrom: state.askedFrom, answered: state.answered, lastAnswer: state.lastAnswer,
      follow: state.follow, playing: state.playing, picked: state.picked, handout: state.handout,
      wholeWord: state.wholeWord, layout: state.layout,
      live, ended,
      M: session.M, stepCount: session.stepCount, ending: session.ending, waitingFor: session.waitingFor,
      retryCount: session.retryCount,
      // The program is running and waits for a word: more steps may come.
      waiting: live && !ended && session.ending === 'cut' && session.waitingFor !== '',
    };
  }

  // What an action changes in the state: a new state, the old one untouched
  // but for the answers' map, which only grows.
  function act(context, state, action) {
    const { session } = context;
    const next = { ...state };
    const clamp = (s) => Math.max(0, Math.min(lastStep(context, next), Math.floor(s)));
    switch (action.type) {
      case 'go': {
        if (Number.isNaN(action.step)) return state;
        next.step = clamp(action.step);
        // Stepping back from the latest step stops following it.
        if (context.live && !action.follow) next.follow = next.step >= lastStep(context, next);
        return next;
      }
      // New steps came: a page that follows goes to the latest it may show.
      case 'arrive':
        if (state.follow) next.step = lastStep(context, next);
        return next;
      case 'follow':
        next.follow = action.on;
        if (action.on) next.step = lastStep(context, next);
        return next;
      case 'play':
        next.playing = action.on;
        if (action.on && next.step >= lastStep(context, next)) next.step = 0;
        return next;
      case 'predict': {
        if (action.on === state.predict || (action.on && !canPredict(context))) return state;
        if (action.on) {
          next.predict = true;
          // Asked from the first step, or from the next one not yet shown:
          // on a live page the next word typed, on a saved one the step
          // after the one shown.
          next.askedFrom = action.from !== undefined ? action.from
            : context.live ? session.stepCount + 1 : Math.min(state.step, session.stepCount) + 1;
          next.step = Math.min(firstUntold(context, next), session.stepCount);
          if (context.live) next.follow = true;
        } else {
          const shownEarly = new Set(state.shownEarly);
          for (let s = firstUntold(context, state); s <= session.stepCount; ++s) {
            if (!questions.isAnswered(state.answers, s)) shownEarly.add(s);
          }
          next.shownEarly = shownEarly;
          next.predict = false;
        }
        next.lastAnswer = null;
        return next;
      }
      case 'answer': {
        const view = viewOf(context, state);
        if (!view.asked) return state;
        const result = questions.give(state.answers, session, view.i, action.given);
        if (!result) return state;
        next.answered = state.answered + 1;
        next.lastAnswer = { step: view.i, label: result.question.label, given: action.given, right: result.right,
                            correct: result.question.correct, done: questions.isAnswered(state.answers, view.i) };
        return next;
      }
      case 'pick': next.picked = action.slots; return next;
      case 'handout': next.handout = action.on; return next;
      case 'whole word': next.wholeWord = action.word; return next;
      case 'layout': next.layout = state.layout + 1; return next;
      default: throw new Error('no such action: ' + action.type);
    }
  }

  return Object.freeze({ stateOf, canPredict, firstUntold, lastStep, viewOf, act });
})(typeof hashprobeQuestions === 'object' ? hashprobeQuestions : require('./questions.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeTelling;
