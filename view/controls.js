'use strict';
// The stepping controls: first, previous, play, next, last, the speed, the
// slider and where the controls stand; on a live page, the switch that
// keeps the latest step shown as the program stores more. The keys that
// step are the page's (page.js); playing is here, as a state the page keeps.
hashprobeView.region('controls', (page) => {
  const { $ } = page;
  const { number } = hashprobeFormat;
  let timer = 0;

  // Playing is a state: while it is on, a timer steps on; it stops at the
  // last step the view may show, whatever turned it on.
  function tick() {
    timer = 0;
    const view = page.view;
    if (!view.playing) return;
    if (view.at >= view.lastStep) { page.dispatch({ type: 'play', on: false }); return; }
    const speed = Number($('speed').value);
    const stride = Math.max(1, Math.round(speed / 50));
    page.dispatch({ type: 'go', step: view.at + stride });
    if (page.view.playing && !timer) timer = setTimeout(tick, 1000 * stride / speed);
  }
  const go = (step) => page.dispatch({ type: 'go', step });
  $('first').addEventListener('click', () => go(0));
  $('prev').addEventListener('click', () => go(page.view.at - 1));
  $('next').addEventListener('click', () => go(page.view.at + 1));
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
      if (view.playing && !(before && before.playing)) {
        clearTimeout(timer);
        timer = setTimeout(tick, 1000 / Number($('speed').value));
      } else if (!view.playing && timer) {
        clearTimeout(timer);
        timer = 0;
      }
      const { at, lastStep } = view;
      $('slider').max = lastStep;
      $('slider').value = at;
      // In predict mode the controls stop at the step asked, but the steps are still the session's.
      const steps = view.predict ? view.steps : lastStep;
      $('position').textContent = at === 0 ? 'Start (step 0) of ' + number(steps) + ' steps' : 'Step ' + number(at) + ' of ' + number(steps);
      $('first').disabled = $('prev').disabled = at === 0;
      $('next').disabled = $('last').disabled = at === lastStep;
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
