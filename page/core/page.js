'use strict';
// The page of a hashprobe session: createPage(root, data, options) shows
// the session replayed (replay.js) in the elements under root, a document
// or a part of one, and gives update(delta), which adds the steps that are
// new, so the same page follows a session while the program runs.
//
// What the page shows is decided in one place, telling.js: the page keeps
// one state of what the learner chose, changed only by page.dispatch(action),
// and draws every region from the view that rule gives. Each region (the
// files that follow this one) registers with region(name, make); make(page)
// gives { draw(view, before) }, called with the view and the view it drew
// last (null the first time), and the region alone writes its elements: none
// reads another's. A region redraws what differs between the two
// (hashprobeView.differs), so a drawing costs what changed.
const hashprobeView = (function (format, replayRules, telling, shortening) {
  const makers = [];
  function region(name, make) { makers.push({ name, make }); }
  // Whether any of the view's fields named differs from the view before.
  const differs = (view, before, ...names) => !before || names.some((name) => view[name] !== before[name]);

  function createPage(root, data, options = {}) {
    const doc = root.ownerDocument || root;
    const $ = (id) => (root.getElementById ? root.getElementById(id) : root.querySelector('#' + id));
    const session = replayRules.create(data);
    session.number = 0;
    const second = options.second ? replayRules.create(options.second) : null;
    if (second) second.number = 1;
    const page = {
      root, doc, $, session, second, data,
      live: Boolean(options.live),
      ended: !options.live,
      secondEnded: !options.live,
      state: telling.stateOf(),
      view: null,
      sessions: () => (second ? [session, second] : [session]),
      dispatch,
    };
    const context = () => ({ session, second, live: page.live, ended: page.ended, secondEnded: page.secondEnded });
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

    // The one way the state changes: an action, by the rule's act.
    function dispatch(action) {
      const next = telling.act(context(), page.state, action);
      if (next === page.state) return;
      page.state = next;
      draw();
    }
    // The page's own marks on its body, which the style sheet reads for the
    // layout: predict mode, the kind of table, two sessions or one.
    const body = doc.body;
    function mark(view) {
      body.classList.toggle('practising', view.predict);
      body.classList.toggle('predicting', view.asked);
      body.classList.toggle('session-hidden', !view.sessionTold);
      body.classList.toggle('large-table', session.M > hashprobeView.CELL_LIMIT);
      body.classList.toggle('side-by-side', Boolean(second));
      body.classList.toggle('print-handout', view.handout);
      body.classList.toggle('live', page.live);
      body.dataset.step = String(view.at);
      // Where the walk stands, and whether a new word's walk is playing.
      body.dataset.position = String(view.position);
      body.classList.toggle('walking', view.walking);
    }
    function draw() {
      const before = page.view;
      const view = page.view = telling.viewOf(context(), page.state);
      mark(view);
      for (const r of regions) r.draw(view, before);
      for (const listener of listeners) listener(view, before);
    }

    // The keys that step: Left and Right, Home and End, Space to play, and
    // comma and full stop a slot back and on along the walk. Keys
    // typed into a field are the field's; a map takes its own arrow keys.
    // Tab is the browser's, which brings what it focuses into sight: told
    // first how far down the sticky controls reach, it brings it below them.
    root.addEventListener('keydown', (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented) return;
      // (WebKitGTK may name Shift+Tab's key Unidentified; its code is Tab's.)
      if (event.key === 'Tab' || event.code === 'Tab') { hashprobeDom.clearOfSticky($('controls')); return; }
      const target = event.target;
      if (target.matches && target.matches('input:not([type=range]), textarea')) return;
      const onSlider = target.id === 'slider';
      const inSelect = target.tagName === 'SELECT';
      const step = page.view.at;
      let handled = true;
      switch (event.key) {
        case 'ArrowLeft': if (onSlider || inSelect) return; dispatch({ type: 'go', step: step - 1 }); break;
        case 'ArrowRight': if (onSlider || inSelect) return; dispatch({ type: 'go', step: step + 1 }); break;
        case 'Home': if (onSlider) return; dispatch({ type: 'go', step: 0 }); break;
        case 'End': if (onSlider) return; dispatch({ type: 'go', step: Infinity }); break;
        case ' ': dispatch({ type: 'play', on: !page.state.playing }); break;
        case ',': dispatch({ type: 'probe', by: -1 }); break;
        case '.': dispatch({ type: 'probe', by: 1 }); break;
        default: handled = false;
      }
      if (handled) event.preventDefault();
    });
    // A focused button would take Space as a click of its own when the key comes up.
    root.addEventListener('keyup', (event) => {
      if (event.target.matches && event.target.matches('input:not([type=range]), textarea')) return;
      if (event.key === ' ' && event.target.tagName !== 'SELECT') event.preventDefault();
    });

    // On paper every walk is whole, wherever the learner stands on it.
    const win = doc.defaultView;
    if (win) {
      win.addEventListener('beforeprint', () => dispatch({ type: 'printing', on: true }));
      win.addEventListener('afterprint', () => dispatch({ type: 'printing', on: false }));
    }
    for (const { make } of makers) {
      const made = make(page);
      if (made) regions.push(made);
    }
    // Predict mode from the start, asking from step 1: on a live page even
    // before the table is made, to ask about each word as it is typed.
    if (options.predict && telling.canPredict(context())) page.state = telling.act(context(), page.state, { type: 'predict', on: true, from: 1 });
    const start = options.step === undefined ? Infinity : options.step;
    page.state = telling.act(context(), page.state, { type: 'go', step: start, follow: true });
    draw();

    return {
      page,
      // Adds the steps (and words, and the ending so far) of delta: what
      // the program wrote since the last update. ended: the program has
      // exited. On a page of two, secondDelta and secondEnded are the
      // same of the second session, which its own run of the program writes.
      update(delta, ended, secondDelta, secondEnded) {
        session.add(delta);
        if (ended) page.ended = true;
        if (second && secondDelta) second.add(secondDelta);
        if (second && secondEnded) page.secondEnded = true;
        // Following: to the latest step, or in predict mode to the first
        // step still to be answered, which a new word may well be.
        page.state = telling.act(context(), page.state, { type: 'arrive' });
        draw();
      },
      dispatch,
      go: (step) => dispatch({ type: 'go', step }),
      view: () => page.view,
      // Calls listener(view, before) after each drawing.
      onDraw(listener) { listeners.push(listener); },
    };
  }

  // How long after a live page's update its charts' lines are drawn again.
  const LATER_MS = 250;
  // Tables up to this size get one cell per slot; a larger one a map, and
  // the cells of a window of WINDOW_SLOTS slots.
  const CELL_LIMIT = 1024, WINDOW_SLOTS = 40;
  // The window of a large table of M slots around slot centre: a third of
  // its slots before centre, where the table allows.
  const windowAround = (M, centre) => shortening.slotWindow(M, WINDOW_SLOTS, centre - Math.floor(WINDOW_SLOTS / 3));
  // The slots the cells show at step i of a session: all of a small
  // table's; of a large one's, the window around where the word went (its
  // home slot when it aborted), with the window's title.
  function cellsAt(s, i) {
    if (s.M <= CELL_LIMIT) return { slots: shortening.slotRange(0, s.M), title: '' };
    const slots = windowAround(s.M, s.focusOf(i));
    return { slots, title: 'Slots ' + format.number(slots[0]) + ' to ' + format.number(slots[slots.length - 1]) + ', around this step' };
  }
  return Object.freeze({ region, differs, createPage, cellsAt, windowAround, CELL_LIMIT, WINDOW_SLOTS });
})(hashprobeFormat, hashprobeReplay, hashprobeTelling, hashprobeShortening);
