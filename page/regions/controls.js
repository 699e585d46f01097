'use strict';
// The stepping controls: first, previous, play, next, last, the speed, the
// slider and where the controls stand; the walk's own steps, a slot back
// and on, and whether Play goes slot by slot; on a live page, the switch
// that keeps the latest step shown as the program stores more, and whether
// each new word's walk plays. The keys that
// step are the page's (page.js); playing is here, as a state the page keeps.
hashprobeView.region('controls', (page) => {
  const { $, doc } = page;
  const { number, plural } = hashprobeFormat;
  const telling = hashprobeTelling;
  let timer = 0;

  // Playing is a state: while it is on, or while a live page plays a new
  // word's walk, a timer moves on by the rule's pace; it stops at the last
  // step the view may show, whatever turned it on.
  const speed = () => Number($('speed').value);
  function schedule() {
    clearTimeout(timer);
    timer = 0;
    const move = telling.pace(page.view, speed());
    if (move) timer = setTimeout(tick, move.delay);
  }
  let ticking = false;
  function tick() {
    timer = 0;
    const move = telling.pace(page.view, speed());
    if (!move) return;
    ticking = true;
    try { page.dispatch(move.action); } finally { ticking = false; }
    schedule();
  }
  // Under reduced motion nothing plays by itself: the rule is told, and
  // told again when the learner's system setting changes.
  const reduced = doc.defaultView.matchMedia ? doc.defaultView.matchMedia('(prefers-reduced-motion: reduce)') : null;
  if (reduced) {
    const tell = () => page.dispatch({ type: 'motion', reduced: reduced.matches });
    if (reduced.addEventListener) reduced.addEventListener('change', tell);
    queueMicrotask(tell);
  }
  const go = (step) => page.dispatch({ type: 'go', step });
  $('first').addEventListener('click', () => go(0));
  $('prev').addEventListener('click', () => go(page.view.at - 1));
  $('next').addEventListener('click', () => go(page.view.at + 1));
  $('prev-probe').addEventListener('click', () => page.dispatch({ type: 'probe', by: -1 }));
  $('next-probe').addEventListener('click', () => page.dispatch({ type: 'probe', by: 1 }));
  $('play-by').addEventListener('change', () => page.dispatch({ type: 'play by', by: $('play-by').value }));
  const arrivals = $('play-arrivals');
  arrivals.closest('label').hidden = !page.live;
  arrivals.addEventListener('change', () => page.dispatch({ type: 'play arrivals', on: arrivals.checked }));
  $('last').addEventListener('click', () => go(Infinity));
  $('play').addEventListener('click', () => page.dispatch({ type: 'play', on: !page.view.playing }));
  $('slider').addEventListener('input', () => go(Number($('slider').value)));
  const follow = $('follow-latest');
  if (follow) {
    follow.hidden = !page.live;
    follow.addEventListener('click', () => page.dispatch({ type: 'follow', on: !page.view.follow }));
  }

  return {
    draw(view, before) {
      // A move the learner made (or a new word), not the timer's own, starts the pace anew.
      const moving = view.playing || view.walking;
      if (!moving) {
        clearTimeout(timer);
        timer = 0;
      } else if (!ticking && (!timer || hashprobeView.differs(view, before, 'at', 'position', 'playing', 'walking', 'playsSlots'))) {
        schedule();
      }
      const { at, lastStep } = view;
      $('slider').max = lastStep;
      $('slider').value = at;
      // In predict mode the controls stop at the step asked, but the steps are still the session's.
      const steps = view.predict ? view.steps : lastStep;
      $('position').textContent = at === 0 ? 'Start (step 0) of ' + plural(steps, 'step', 'steps') : 'Step ' + number(at) + ' of ' + number(steps);
      $('first').disabled = $('prev').disabled = at === 0;
      $('next').disabled = $('last').disabled = at === lastStep;
      // Along the walk: back from any slot but step 0's, on to the walk's
      // end and the next step, but not past what the learner has answered.
      $('prev-probe').disabled = at === 0 && !(view.position > 0);
      $('next-probe').disabled = at === lastStep && !(view.positions > 0 && view.position < view.furthest);
      $('play-by').disabled = view.reducedMotion;
      const play = $('play');
      const playing = view.playing;
      if (play.dataset.playing !== String(playing)) {
        play.dataset.playing = String(playing);
        play.textContent = playing ? '\u275a\u275a Pause' : '\u25b6 Play';
        play.setAttribute('aria-label', playing ? 'Pause' : 'Play');
      }
      if (follow && page.live) {
        follow.setAttribute('aria-pressed', String(view.follow));
        follow.textContent = view.follow ? 'Following the latest step: on' : 'Follow the latest step: off';
      }
    },
  };
});
