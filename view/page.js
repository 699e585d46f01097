'use strict';
// The page of a hashprobe session: createPage(root, data, options) shows
// the session replayed (replay.js) in the elements under root, a document
// or a part of one, and gives update(delta), which adds the steps that are
// new, so the same page follows a session while the program runs.
//
// What the page shows is decided in one place. The page keeps one state:
// what the learner has chosen (the step shown, whether it follows the
// latest step, playing, predict mode and its answers, the slots picked on
// the map, printing). viewOf(session, state) works out from the two what
// every region shows: the step, whether its outcome is still to be said,
// the table's step and walk. Each region (the files that follow this one)
// registers with region(name, make); make(page) gives { draw(view, change) },
// and the region alone writes its elements: none reads another's. A
// change of state or of the session draws every region with the new view
// and what changed ({ steps, step, predict, layout }), so a region redraws
// only what that touches.
const hashprobeView = (function (format, replayRules, questions) {
  const makers = [];
  function region(name, make) { makers.push({ name, make }); }

  // The view: what every region shows, from the session and the state.
  // at: the step the controls stand at (on a page of two, up to the longer
  // session's end); i: this session's step there; asked: whether step i's
  // outcome is still to be said in predict mode, so that nothing may tell
  // it; tableStep: the step whose table is shown (the one before, while
  // asked); walkShown: whether the walk of step i is marked; steps: how
  // many of this session's steps may be told of.
  function viewOf(page) {
    const { session, state } = page;
    const lastStep = page.lastStep();
    const at = Math.max(0, Math.min(state.step, lastStep));
    const i = Math.min(at, session.stepCount);
    const asked = state.predict && i > 0 && !questions.isAnswered(state.answers, i);
    const sessionHidden = state.predict && questions.answeredSteps(state.answers) < session.stepCount;
    return {
      at, i, lastStep, asked, sessionHidden,
      steps: page.live && state.predict ? lastStep : session.stepCount,
      tableStep: asked ? i - 1 : i,
      walkShown: !asked,
      predict: state.predict,
      follow: state.follow,
      live: page.live,
      // The program is running and waits for a word: more steps may come.
      waiting: page.live && !page.ended && session.ending === 'cut' && session.waitingFor !== '',
    };
  }

  function createPage(root, data, options = {}) {
    const doc = root.ownerDocument || root;
    const $ = (id) => (root.getElementById ? root.getElementById(id) : root.querySelector('#' + id));
    const session = replayRules.create(data);
    session.number = 0;
    const second = options.second ? replayRules.create(options.second) : null;
    if (second) second.number = 1;
    const state = {
      step: 0,
      follow: true,          // the step shown follows the latest one as steps come
      playing: false,
      predict: false,
      answers: new Map(),    // step -> { questions, given }, in predict mode
      picked: null,          // the slots picked on a large table's map, { first, last }; null follows the step
      handout: false,        // printing every step rather than this one
      wholeWord: null,       // the long word shown whole, { session, index }
    };
    const page = {
      root, doc, $, session, second, state, data,
      live: Boolean(options.live),
      ended: !options.live,
      // The steps the controls go through: the session's own, or on a
      // page of two the longer one's; past its end a session stays at its end.
      // A live page in predict mode goes no further than the first step
      // still asked: the program may have read fewer words than were typed,
      // and how many steps there are would tell that a word aborted.
      lastStep: () => (page.live && state.predict ? Math.min(session.stepCount, firstAsked())
        : Math.max(session.stepCount, second ? second.stepCount : 0)),
      sessions: () => (second ? [session, second] : [session]),
      set,
      go,
      view: null,
    };
    const regions = [];
    const listeners = [];
    // What a live page's update changes in a drawing of every step (the
    // charts' lines), drawn a moment later, once for a run of updates: so
    // an update costs the same at step 20000 as at step 10.
    const pending = new Map();
    page.later = (key, draw) => {
      if (pending.has(key)) return;
      pending.set(key, setTimeout(() => { pending.delete(key); draw(); }, LATER_MS));
    };

    // Changes the state by change (its fields) and draws what that touches.
    function set(change, why = {}) {
      Object.assign(state, change);
      draw(Object.assign({ step: 'step' in change, predict: 'predict' in change || 'answers' in change }, why));
    }
    // The page's own marks on its body, which the style sheet reads: what
    // predict mode hides, the kind of table, two sessions or one.
    const body = doc.body;
    function mark(view) {
      body.classList.toggle('practising', view.predict);
      body.classList.toggle('predicting', view.asked);
      body.classList.toggle('session-hidden', view.sessionHidden);
      body.classList.toggle('large-table', session.M > hashprobeView.CELL_LIMIT);
      body.classList.toggle('side-by-side', Boolean(second));
      body.classList.toggle('print-handout', state.handout);
      body.classList.toggle('live', page.live);
      body.dataset.step = String(view.at);
    }
    function draw(change) {
      const view = page.view = viewOf(page);
      mark(view);
      for (const r of regions) r.draw(view, change);
      for (const listener of listeners) listener(view, change);
    }
    // Goes to step i; stepping back from the latest step stops following it.
    function go(i, why = {}) {
      const next = Math.max(0, Math.min(page.lastStep(), Math.floor(i)));
      if (!Number.isFinite(next)) return;
      const change = { step: next };
      if (page.live && !why.follow) change.follow = next >= page.lastStep();
      set(change, why);
    }

    // The keys that step: Left and Right, Home and End, Space to play. Keys
    // typed into a field are the field's; a map takes its own arrow keys.
    root.addEventListener('keydown', (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented) return;
      const target = event.target;
      if (target.matches && target.matches('input:not([type=range]), textarea')) return;
      const onSlider = target.id === 'slider';
      const inSelect = target.tagName === 'SELECT';
      let handled = true;
      switch (event.key) {
        case 'ArrowLeft': if (onSlider || inSelect) return; go(state.step - 1); break;
        case 'ArrowRight': if (onSlider || inSelect) return; go(state.step + 1); break;
        case 'Home': if (onSlider) return; go(0); break;
        case 'End': if (onSlider) return; go(page.lastStep()); break;
        case ' ': if (page.togglePlaying) page.togglePlaying(); break;
        default: handled = false;
      }
      if (handled) event.preventDefault();
    });
    // A focused button would take Space as a click of its own when the key comes up.
    root.addEventListener('keyup', (event) => {
      if (event.target.matches && event.target.matches('input:not([type=range]), textarea')) return;
      if (event.key === ' ' && event.target.tagName !== 'SELECT') event.preventDefault();
    });

    for (const { make } of makers) {
      const made = make(page);
      if (made) regions.push(made);
    }
    const start = options.step === undefined ? page.lastStep() : Math.min(options.step, page.lastStep());
    state.step = start;
    // Predict mode from the start: on a live page even before the table is
    // made, to ask about each word as it is typed.
    if (options.predict) state.predict = page.live || session.M > 0;
    draw({ steps: true, step: true, predict: true, layout: true });

    return {
      page,
      // Adds the steps (and words, and the ending so far) of delta: what
      // the program wrote since the last update. ended: the program has exited.
      update(delta, ended) {
        const added = session.add(delta);
        if (ended) page.ended = true;
        // Following: to the latest step, or in predict mode to the first
        // step still to be answered, which a new word may well be.
        const follow = state.follow;
        if (follow) state.step = state.predict ? Math.min(firstAsked(), page.lastStep()) : page.lastStep();
        draw({ steps: added > 0, step: follow, ended: Boolean(ended), update: true });
      },
      go,
      set,
      view: () => page.view,
      // Calls listener(view, change) after each drawing.
      onDraw(listener) { listeners.push(listener); },
      // The first step whose outcome is still to be said in predict mode
      // (past the last when none), so a caller can hold back what tells it.
      firstAsked,
    };
    function firstAsked() {
      if (!state.predict) return session.stepCount + 1;
      let first = 1;
      while (first <= session.stepCount && questions.isAnswered(state.answers, first)) ++first;
      return first;
    }
  }

  // How long after a live page's update its charts' lines are drawn again.
  const LATER_MS = 250;
  // Tables up to this size get one cell per slot; a larger one a map, and
  // the cells of a window of WINDOW_SLOTS slots.
  const CELL_LIMIT = 1024, WINDOW_SLOTS = 40;
  // The slots the cells show at step i of a session: all of a small
  // table's; of a large one's, a window around where the word went (its
  // home slot when it aborted), with the window's title.
  function cellsAt(s, i) {
    const M = s.M;
    const range = (from, to) => Array.from({ length: Math.max(0, to - from) }, (_, k) => from + k);
    if (M <= CELL_LIMIT) return { slots: range(0, M), title: '' };
    const centre = i < 1 ? 0 : s.isAbort(i) ? s.homeOf(i) : s.slotOf(i);
    const from = Math.max(0, Math.min(M - WINDOW_SLOTS, centre - Math.floor(WINDOW_SLOTS / 3)));
    const to = Math.min(M, from + WINDOW_SLOTS);
    return { slots: range(from, to), title: 'Slots ' + format.number(from) + ' to ' + format.number(to - 1) + ', around this step' };
  }
  return Object.freeze({ region, createPage, viewOf, cellsAt, CELL_LIMIT, WINDOW_SLOTS });
})(hashprobeFormat, hashprobeReplay, hashprobeQuestions);
