'use strict';
// The stepping controls: first, previous, play, next, last, the speed, the
// slider and where the controls stand; on a live page, the switch that
// keeps the latest step shown as the program stores more. The keys that
// step are the page's (page.js); playing is here, as a state the page keeps.
hashprobeView.region('controls', (page) => {
  const { $, state } = page;
  const { number } = hashprobeFormat;
  let timer = 0;

  function setPlaying(on) {
    clearTimeout(timer);
    timer = 0;
    if (on && state.step >= page.lastStep()) page.go(0);
    page.set({ playing: on });
    if (!on) return;
    const tick = () => {
      const speed = Number($('speed').value);
      const stride = Math.max(1, Math.round(speed / 50));
      if (state.step >= page.lastStep()) { setPlaying(false); return; }
      page.go(state.step + stride);
      timer = setTimeout(tick, 1000 * stride / speed);
    };
    timer = setTimeout(tick, 1000 / Number($('speed').value));
  }
  page.togglePlaying = () => setPlaying(!state.playing);

  $('first').addEventListener('click', () => page.go(0));
  $('prev').addEventListener('click', () => page.go(state.step - 1));
  $('next').addEventListener('click', () => page.go(state.step + 1));
  $('last').addEventListener('click', () => page.go(page.lastStep()));
  $('play').addEventListener('click', () => page.togglePlaying());
  $('slider').addEventListener('input', () => page.go(Number($('slider').value)));
  const follow = $('follow-latest');
  if (follow) {
    follow.hidden = !page.live;
    follow.addEventListener('click', () => {
      const on = !state.follow;
      if (on) page.set({ follow: true, step: page.lastStep() }); else page.set({ follow: false });
    });
  }

  return {
    draw(view) {
      const { at, lastStep } = view;
      $('slider').max = lastStep;
      $('slider').value = at;
      $('position').textContent = at === 0 ? 'Start (step 0) of ' + number(lastStep) + ' steps' : 'Step ' + number(at) + ' of ' + number(lastStep);
      $('first').disabled = $('prev').disabled = at === 0;
      $('next').disabled = $('last').disabled = at === lastStep;
      const play = $('play');
      const playing = state.playing;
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
