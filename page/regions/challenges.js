'use strict';
// Challenges, in the browser edition's live view: a goal the learner
// reaches by typing words (goals.js), chosen from the built-in list or
// opened by a teacher's link. While one is open the region shows the goal,
// the words typed so far and where the session stands with it, checked on
// the steps the page may tell; met, or no longer possible, it says so, and
// the lesson. Its record copies as plain text.
hashprobeView.region('challenges', (page) => {
  const { $, session, doc } = page;
  const goals = hashprobeGoals;
  const { number } = hashprobeFormat;
  const section = $('challenges');
  section.hidden = !page.live;
  if (!page.live) return null;

  const list = $('challenge-list');
  list.appendChild(new Option('Choose a challenge\u2026', ''));
  goals.CHALLENGES.forEach((challenge, k) => list.appendChild(new Option(challenge.title, String(k))));
  const open = () => {
    const challenge = goals.CHALLENGES[Number(list.value)];
    if (!list.value || !challenge) return;
    page.dispatch({ type: 'challenge', challenge: { ...challenge, goal: goals.parse(challenge.link).goal } });
  };
  $('challenge-open').addEventListener('click', open);
  $('challenge-close').addEventListener('click', () => page.dispatch({ type: 'challenge', challenge: null }));
  let recordText = '';
  $('challenge-copy').addEventListener('click', () => {
    const said = $('challenge-copied');
    const done = () => { said.textContent = 'The record is copied.'; };
    // The clipboard may be refused in a sandboxed frame: the record is then selected to copy by hand.
    const byHand = () => {
      const area = doc.createElement('textarea');
      area.value = recordText;
      area.setAttribute('readonly', '');
      area.className = 'visually-hidden';
      doc.body.appendChild(area);
      area.select();
      const copied = doc.execCommand && doc.execCommand('copy');
      area.remove();
      said.textContent = copied ? 'The record is copied.' : 'Copying was refused here: the record is:\n' + recordText;
    };
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(recordText).then(done, byHand);
    else byHand();
  });

  let shown = '';  // what was last drawn, so that a drawing costs what changed
  return {
    draw(view) {
      const challenge = view.challenge;
      const error = challenge && challenge.error ? challenge.error : '';
      $('challenge-error').hidden = !error;
      $('challenge-error').textContent = error;
      const box = $('challenge-box');
      const goal = challenge && challenge.goal;
      box.hidden = !goal;
      if (!goal) { shown = ''; return; }
      const result = goals.check(goal, session, view.toldSteps, page.ended);
      const key = [challenge.title, challenge.link, view.toldSteps, session.M, result.state, result.step, page.ended].join('|');
      if (key === shown) return;
      shown = key;
      $('challenge-title').textContent = challenge.title || 'A challenge from the link';
      $('challenge-goal').textContent = goals.describe(goal);
      $('challenge-words').textContent = view.toldSteps > 0
        ? 'Words so far: ' + number(view.toldSteps) + '.' : session.M > 0 ? 'No word yet: type one in the program.' : '';
      const verdict = goals.verdict(result);
      const resultBox = $('challenge-result');
      if (resultBox.textContent !== verdict) resultBox.textContent = verdict;
      resultBox.className = result.state === 'met' ? 'met' : result.state === 'open' || result.state === 'waiting' ? '' : 'missed';
      const lesson = $('challenge-lesson');
      lesson.hidden = !(challenge.lesson && (result.state === 'met' || result.state === 'missed'));
      lesson.textContent = challenge.lesson ? 'What it shows: ' + challenge.lesson : '';
      $('challenge-hint-box').hidden = !challenge.hint;
      $('challenge-hint').textContent = challenge.hint || '';
      recordText = goals.record(goal, session, view.toldSteps, result, challenge.title);
      $('challenge-copied').textContent = '';
    },
  };
});
