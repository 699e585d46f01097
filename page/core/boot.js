'use strict';
// Starts the page: the session in the page's data, and on a page of two the
// second beside it. A page opened on its own (hashprobe-view's) shows the
// step its address names (#step=N), or the last, and keeps the address at
// the step shown. A page in the browser edition's frame (its body marked
// data-live, "predict" to open in predict mode) is live: it starts empty
// and is fed the new steps as the program writes them, by messages from the
// page around it; with a second session in its data, the same words in
// another table, that one grows by the same messages. It tells that page, at once and after each drawing, which
// step predict mode asks about (and which challenge is open, for the next
// session's page), so that the program's lines for that word
// can wait until the learner has answered; and it moves the focus between
// the question and that page's input line when either asks (Alt+A there,
// Escape here). Its messages carry the body's data-run, which the page
// around it gave, so that it knows them from an older page's.
(function () {
  const source = document.getElementById('session');
  if (!source) return;
  const data = JSON.parse(source.textContent);
  const secondSource = document.getElementById('session-2');
  const second = secondSource ? JSON.parse(secondSource.textContent) : null;
  const mark = document.body.dataset.live;
  const live = mark === 'on' || mark === 'predict' ? [mark, mark === 'predict' ? 'predict' : ''] : null;
  const fromAddress = () => {
    const match = /^#step=(\d+)$/.exec(location.hash);
    return match ? Number(match[1]) : -1;
  };
  const start = live ? -1 : fromAddress();
  const app = hashprobeView.createPage(document, data, {
    second, live: Boolean(live), predict: Boolean(live && live[1]), step: start >= 0 ? start : undefined,
  });
  if (live) {
    // A teacher's link may open a challenge (body data-goal, the link's
    // fields), and so does a new session of one that was open: a built-in
    // challenge's link brings back its title, lesson and hint.
    const link = document.body.dataset.goal;
    if (link !== undefined) {
      const { goal, error } = hashprobeGoals.parse(link);
      const known = hashprobeGoals.CHALLENGES.find((challenge) => challenge.link === link);
      app.dispatch({ type: 'challenge', challenge: error ? { error } : { ...known, goal, link } });
    }
    const parent = window.parent;
    const run = document.body.dataset.run;
    // The challenge open goes with the rest, for the next session's page.
    const tell = () => {
      const challenge = app.view().challenge;
      parent.postMessage({ type: 'asked', run, predict: app.view().predict, first: app.view().firstUntold,
                           challenge: challenge && challenge.goal ? challenge.link : null }, '*');
    };
    app.onDraw(tell);
    window.addEventListener('message', (event) => {
      if (event.source !== parent || !event.data) return;
      if (event.data.type === 'update') app.update(event.data.delta, event.data.ended, event.data.second, event.data.secondEnded);
      // From the program's input line straight to the question, when one is asked.
      if (event.data.type === 'focus answer') {
        const field = document.getElementById('practice-answer');
        if (app.view().asked && !field.closest('[hidden]')) field.focus({ preventScroll: true });
        else parent.postMessage({ type: 'focus input', run }, '*');
      }
    });
    // And back: Escape in the question's field returns to the input line.
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || !event.target.closest || !event.target.closest('#practice-form')) return;
      event.preventDefault();
      parent.postMessage({ type: 'focus input', run }, '*');
    });
    tell();
  } else {
    const keep = (at) => { try { history.replaceState(null, '', '#step=' + at); } catch (error) { /* a page without history */ } };
    app.onDraw((view, before) => { if (!before || view.at !== before.at) keep(view.at); });
    window.addEventListener('hashchange', () => { const i = fromAddress(); if (i >= 0) app.go(i); });
    if (start < 0) keep(app.view().at);
  }
  // For the tests and the benchmark: the page is drawn, and in how many
  // milliseconds from the start of navigation.
  document.body.dataset.ready = 'true';
  document.body.dataset.readyMs = String(Math.round(performance.now()));
  window.hashprobeApp = app;
})();
