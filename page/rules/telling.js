'use strict';
// What the page may tell, and how the learner's choices change it: the one
// rule every region draws from. No document is needed here; node loads this
// file to test it.
//
// The page keeps one state of what the learner chose (stateOf gives the
// first). act(context, state, action) is the only way it changes: every
// control, key, link and click is an action, so no route can pass the
// rule. viewOf(context, state) gives what every region shows. context is
// { session, second, live, ended, secondEnded }: the session replayed
// (replay.js), the second on a page of two, whether the page follows a
// running program and whether that has ended, and whether the second's
// program has (a live page's second session follows the first's words, a
// run of the program of its own with another table size).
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
//    the charts, the costs) is told only when every step is (sessionTold);
//    a challenge's goal is checked on the steps told alone (toldSteps).
// 5. The handout prints as told only the steps before the first untold one;
//    from there on it is a worksheet (handoutTold).
// 6. A step untold in predict mode that is then shown, by switching predict
//    mode off, is written down (shownEarly): the record says so and its
//    answers are not scored as right.
// 7. A step's walk has positions: its home slot (0), each probe location in
//    turn (1 to P) and its end (P + 1: stored, found the same word, or the
//    abort). The view stands at one of them: stepping by whole steps stands
//    at the end (state.position null), and so does every action but the
//    position's own. Short of the end the table is the one the step found
//    (tableStep = i - 1), the walk lit from its home slot to the position,
//    nothing of how it ends. In an asked step the position stands no further
//    than the answers have reached (3): it never passes what was answered,
//    and before the first answer it stands nowhere (-1).
// 8. Nothing moves by itself under reduced motion: a walk plays slot by
//    slot (Play, or a live page playing each new word) only when motion is
//    not reduced; Play then goes by whole steps, and a new word's walk shows
//    whole at once.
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
      position: null,        // where on the step's walk the view stands (7); null: at its end, the walk whole
      walking: false,        // a live page plays the new word's walk, slot by slot, as it comes
      playBy: 'slot',        // Play goes through each walk 'slot' by slot, or by whole 'step's
      playArrivals: true,    // a live page plays each new word's walk
      reducedMotion: false,  // the learner's system asks for less motion (8)
      printing: false,       // the page is being printed: every walk whole
      challenge: null,       // the challenge open, { goal, title, lesson, hint }, or { error } of a link not understood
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
    const { session, second, live, ended } = context;
    const predict = state.predict;
    const untold = firstUntold(context, state);
    const last = lastStep(context, state);
    const at = Math.max(0, Math.min(state.step, last));
    const i = Math.min(at, session.stepCount);
    const asked = predict && i > 0 && i >= untold;
    const question = asked ? questions.nextQuestion(state.answers, session, i) : null;
    // The walk's positions (7); a page of two past the first session's end has none to step.
    const positions = i > 0 && at === i ? session.probesOf(i) + 2 : 0;
    const end = positions - 1;
    let position = end;
    // The furthest the walk may stand: its end, or in an asked step the last slot answered.
    const furthest = asked ? questions.positionsShown(state.answers, i) - 1 : end;
    if (asked) {
      position = Math.min(state.position === null ? furthest : state.position, furthest);
    } else if (state.position !== null && !state.printing) {
      position = Math.max(0, Math.min(state.position, end));
    }
    const atEnd = !asked && position === end;
    const motion = !state.reducedMotion;
    return {
      at, i, lastStep: last, asked, question,
      firstUntold: untold,
      // Steps the title counts: on a live page in predict mode only those told or asked.
      steps: live && predict ? last : session.stepCount,
      tableStep: asked || (positions > 0 && !atEnd) ? i - 1 : i,
      // How many slots of step i's walk are lit: Infinity, all and how it
      // ends, at the end of a told step.
      walkShown: atEnd || positions === 0 ? Infinity : position + 1,
      positions, position, atEnd, furthest,
      // The slot the walk stands on: where the word went at its end (the
      // last location written, for an abort); -1 for none.
      slot: position < 0 || positions === 0 ? -1 : position === 0 ? session.homeOf(i)
        : position < end ? session.probeLocation(session.homeOf(i), position) : session.slotOf(i),
      // The learner steps by position: the live region says where the walk stands.
      byPosition: state.position !== null && !state.printing,
      walking: state.walking && motion, playBy: state.playBy, playArrivals: state.playArrivals,
      reducedMotion: state.reducedMotion, printing: state.printing,
      // Play goes through each walk slot by slot, or by whole steps.
      playsSlots: state.playBy === 'slot' && motion,
      sessionTold: untold > session.stepCount,
      // How many of the session's steps are told: a goal is checked on them alone.
      toldSteps: Math.min(session.stepCount, untold - 1),
      challenge: state.challenge,
      handoutTold: untold - 1,
      predict, askedFrom: state.askedFrom, answered: state.answered, lastAnswer: state.lastAnswer,
      follow: state.follow, playing: state.playing, picked: state.picked, handout: state.handout,
      wholeWord: state.wholeWord, layout: state.layout,
      live, ended,
      M: session.M, stepCount: session.stepCount, ending: session.ending, waitingFor: session.waitingFor,
      retryCount: session.retryCount,
      // The second session, on a page of two: a live one grows as well.
      secondSteps: second ? second.stepCount : 0, secondEnding: second ? second.ending : '',
      // The second's program runs on, and may read more words: a step it
      // has none for is one it has yet to read, not one past its end.
      secondRunning: Boolean(second && live && !context.secondEnded && second.ending === 'cut'),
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
    // Any action but a walk's own step stops a new word's walk playing; any
    // that moves the view otherwise shows the step's walk whole, standing at
    // its end. The rest keep where the walk stands.
    if (action.type !== 'probe' || !action.auto) next.walking = false;
    if (!['probe', 'play', 'arrive', 'pick', 'handout', 'layout', 'whole word', 'printing', 'motion', 'play by',
          'play arrivals', 'challenge'].includes(action.type)) {
      next.position = null;
    }
    switch (action.type) {
      case 'go': {
        if (Number.isNaN(action.step)) return state;
        next.step = clamp(action.step);
        // Stepping back from the latest step stops following it.
        if (context.live && !action.follow) next.follow = next.step >= lastStep(context, next);
        return next;
      }
      // New steps came: a page that follows goes to the latest it may show,
      // and plays its walk from the home slot when that is told.
      case 'arrive': {
        next.walking = state.walking;
        if (!state.follow) return next;
        next.step = lastStep(context, next);
        if (next.step === state.step) return next;
        next.position = null;
        next.walking = false;
        const view = viewOf(context, next);
        if (state.playArrivals && !state.reducedMotion && !view.asked && view.positions > 0) {
          next.position = 0;
          next.walking = true;
        }
        return next;
      }
      // One position on (by > 0) or back along the walk (7): on from a
      // step's end to the next step's home slot, back from a home slot to the
      // step before's end. auto: a walk playing by itself.
      case 'probe': {
        const view = viewOf(context, state);
        const by = Math.floor(action.by);
        if (!by) return state;
        // In an asked step no further than the answers have reached.
        if (by > 0 && view.positions > 0 && view.position < view.furthest) {
          next.position = Math.min(view.position + by, view.furthest);
        } else if (by < 0 && view.positions > 0 && view.position > 0) {
          next.position = Math.max(0, view.position + by);
        } else if (by > 0 && view.at < view.lastStep) {
          next.step = view.at + 1;
          next.position = 0;
        } else if (by < 0 && view.at > 0) {
          next.step = view.at - 1;
          next.position = null;
        } else {
          return state.walking === next.walking ? state : next;
        }
        if (context.live && !action.auto) next.follow = next.step >= lastStep(context, next);
        return next;
      }
      // A new word's walk played to its end.
      case 'walked': return next;
      case 'follow':
        next.follow = action.on;
        if (action.on) next.step = lastStep(context, next);
        return next;
      case 'play':
        next.playing = action.on;
        const shown = viewOf(context, state), midWalk = shown.positions > 0 && !shown.atEnd && !shown.asked;
        if (action.on && next.step >= lastStep(context, next) && !midWalk) {
          next.step = 0;
          next.position = null;
        }
        return next;
      case 'play by': next.playBy = action.by === 'step' ? 'step' : 'slot'; return next;
      case 'play arrivals': next.playArrivals = Boolean(action.on); return next;
      case 'motion':
        if (Boolean(action.reduced) === state.reducedMotion) return state;
        next.reducedMotion = Boolean(action.reduced);
        return next;
      case 'printing': next.printing = Boolean(action.on); return next;
      case 'challenge': next.challenge = action.challenge || null; return next;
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

  // How a page that plays moves on from the view shown, at speed steps (or
  // positions) a second: { delay, action }, the action to take after delay
  // milliseconds; null when nothing plays. Slot by slot, each position
  // shows for a step's time, but a whole walk for no more than WALK_MS, so
  // that an abort's 1001 positions do not stall a class; a position shows
  // for at least a frame, and a walk too quick for that moves several at
  // once, its end always shown. Past SLOTS_UP_TO steps a second a walk
  // would go by unseen: Play goes by whole steps, as it does when so set
  // and under reduced motion, a few steps at once past 50 a second.
  const WALK_MS = 2000, FRAME_MS = 16, SLOTS_UP_TO = 20;
  function pace(view, speed) {
    const stepMs = 1000 / speed;
    const bySlots = view.walking || (view.playing && view.playsSlots && speed <= SLOTS_UP_TO);
    if (bySlots) {
      const each = view.positions > 0 ? Math.min(stepMs, WALK_MS / view.positions) : stepMs;
      if (view.positions > 0 && view.position >= 0 && view.position < view.positions - 1) {
        const by = each >= FRAME_MS ? 1 : Math.ceil(FRAME_MS / each);
        return { delay: each * by, action: { type: 'probe', by, auto: true } };
      }
      if (view.walking) return { delay: each, action: { type: 'walked' } };
      if (view.at >= view.lastStep) return { delay: each, action: { type: 'play', on: false } };
      return { delay: each, action: { type: 'probe', by: 1, auto: true } };
    }
    if (!view.playing) return null;
    if (view.at >= view.lastStep) return { delay: 0, action: { type: 'play', on: false } };
    const stride = Math.max(1, Math.round(speed / 50));
    return { delay: stepMs * stride, action: { type: 'go', step: view.at + stride } };
  }

  return Object.freeze({ stateOf, canPredict, firstUntold, lastStep, viewOf, act, pace, WALK_MS, FRAME_MS });
})(typeof hashprobeQuestions === 'object' ? hashprobeQuestions : require('./questions.js'));
if (typeof module === 'object' && module.exports) module.exports = hashprobeTelling;
