'use strict';
// Predict mode: each step's outcome is not told until the learner has said
// it (the view's `asked`, by the rule of telling.js); the session's summary,
// ending, figures and charts, which tell every step's, until every step is.
// The questions follow the walk (questions.js): the home slot, from the fold
// shown, then at each slot what happens there and, after a collision, the
// slot looked at next. Slots are typed or clicked in the table; what happens
// at a slot is typed or pressed. Each answer is marked at once, with the
// right one beside a wrong one; the record of every answer and the score is
// plain text, to copy or print.
hashprobeView.region('predict', (page) => {
  const { $, session, doc } = page;
  const Q = hashprobeQuestions;
  const dom = hashprobeDom;
  const { number } = hashprobeFormat;
  const say = (text) => { $('practice-said').textContent = text; };
  let focusAnswer = false;  // the answer field takes the focus at the next drawing

  const answer = (given) => page.dispatch({ type: 'answer', given });
  function setOn(on) {
    focusAnswer = on;
    page.dispatch({ type: 'predict', on });
    if (!on) say('Predict mode is off: every step is shown, and the record says that the steps not answered were shown first.');
    if (!page.view.asked) $('practice-switch').focus({ preventScroll: true });
  }
  $('practice-switch').addEventListener('click', () => setOn(!page.view.predict));
  // On a page of two sessions the steps are the two's: predict mode is for a page of one.
  if (page.second) {
    const why = dom.element(doc, 'p', '', 'Predict mode is for a page of one session: here the controls step two sessions together, ' +
      'so it is off. ' + (page.live ? 'Choose \u201cOne table again\u201d beside the program to practise.'
        : 'Make a page of one transcript to practise on it.'));
    why.id = 'practice-why';
    $('practice-switch').after(why);
    $('practice-switch').setAttribute('aria-describedby', 'practice-why');
  }
  // The answer typed: from Enter in the field, the Answer button, or the
  // form's submission. Each is handled itself, for a form in a sandboxed
  // frame (the browser page's view) is never submitted.
  function submitted(event) {
    event.preventDefault();
    const view = page.view;
    if (!view.asked) return;
    const field = $('practice-answer');
    const parsed = Q.parseAnswer(field.value, session.M, view.question.kind);
    if (parsed.error) { say(parsed.error); field.focus({ preventScroll: true }); return; }
    field.value = '';
    focusAnswer = true;
    answer(parsed.answer);
  }
  $('practice-form').addEventListener('submit', submitted);
  $('practice-submit').addEventListener('click', submitted);
  $('practice-answer').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) submitted(event);
  });
  const pressed = (given) => { focusAnswer = true; answer(given); };
  $('practice-aborts').addEventListener('click', () => pressed('aborts'));
  $('practice-choices').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-answer]');
    if (button) pressed(button.dataset.answer);
  });
  $('practice-copy').addEventListener('click', () => {
    const text = recordText();
    const bySelection = () => {
      const range = doc.createRange();
      range.selectNodeContents($('practice-record'));
      const selection = doc.defaultView.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      say(doc.execCommand('copy') ? 'The record is copied.' : 'The record is selected: copy it with Ctrl+C.');
    };
    const clipboard = doc.defaultView.navigator.clipboard;
    if (clipboard) clipboard.writeText(text).then(() => say('The record is copied.'), bySelection);
    else bySelection();
  });
  $('practice-print').addEventListener('click', () => {
    doc.body.classList.add('print-record');
    doc.defaultView.print();
  });
  doc.defaultView.addEventListener('afterprint', () => doc.body.classList.remove('print-record'));

  // The record of the steps the view may tell of.
  const recordText = () => {
    const { state, view } = page;
    return Q.record(state.answers, session, view ? view.steps : session.stepCount,
                    { askedFrom: state.askedFrom, shownEarly: state.shownEarly });
  };
  function showScore() {
    const { right, asked } = Q.score(page.state.answers, page.state.shownEarly);
    $('practice-score').textContent = asked ? 'Score: ' + right + ' of ' + asked + ' right' : '';
    $('practice-record').textContent = recordText();
  }
  // What the learner is told while no step is asked.
  function idleText(view) {
    if (view.i === 0 && view.firstUntold <= view.stepCount) return 'Press Next for the first word.';
    if (page.live) return 'Type a word in the program: predict mode asks where it goes before the program says.';
    if (!session.stepCount) return 'This session has no words to practise on.';
    if (view.firstUntold > view.stepCount) {
      return view.askedFrom > view.stepCount
        ? 'Predict mode asks from the step after the one shown, and this is the last: go to the start (Home) and switch it on there to be asked every step.'
        : 'That was the last step: your record is below.';
    }
    return 'Press Next for the next word.';
  }

  return {
    draw(view, before) {
      const { state } = page;
      const on = view.predict;
      const button = $('practice-switch');
      // On a live page the switch is there from the start: predict mode
      // then asks about each word as it is typed.
      button.disabled = !hashprobeTelling.canPredict({ session, second: page.second, live: page.live });
      button.setAttribute('aria-pressed', String(on));
      button.textContent = on ? 'Predict mode: on' : 'Predict mode: off';
      $('practice-box').hidden = !on;
      $('practice-keys').hidden = !page.live;
      $('practice-end').hidden = !on || (Q.score(state.answers).asked === 0 && !state.shownEarly.size);
      const said = view.lastAnswer;
      if (said && (!before || said !== before.lastAnswer)) {
        say(said.label + ': ' + Q.answerText(said.given) +
            (said.right ? ', right.' : ', wrong: it is ' + Q.answerText(said.correct) + '.') +
            (said.done ? (said.step < view.lastStep || page.live ? ' Press Next for the next word.' : ' That was the last step.') : ''));
        if (said.done) (view.at < view.lastStep ? $('next') : $('practice-record')).focus({ preventScroll: true });
      }
      if (!on) return;
      const list = $('practice-answers');
      list.textContent = '';
      const form = $('practice-form');
      const i = view.i;
      const fold = $('practice-fold');
      fold.textContent = '';
      if (i === 0 || i < view.askedFrom) {
        fold.textContent = idleText(view);
        form.hidden = true;
        // The focus is not taken later, when a step comes: on a live page the
        // learner may be typing in the program's input line.
        focusAnswer = false;
        showScore();
        return;
      }
      const answers = Q.stateOf(state.answers, session, i);
      const word = session.wordOf(i);
      dom.appendPieces(fold, session, 'The word ', word, ' folds to ' + number(hashprobeFolding.sumOf(session, word)) +
          '; M = ' + number(session.M) + '; a probe moves ' + page.data.probeStep + ' slots on from the home slot.');
      const done = Q.isDone(answers);
      answers.given.forEach((given, k) => {
        const question = answers.questions[k];
        // The number of probes not asked is the walk's length: said once the walk is.
        if (question.kind === 'skipped' && !done) return;
        const item = doc.createElement('li');
        if (question.kind === 'skipped') item.textContent = question.label + ': not asked';
        else {
          const right = Q.isRight(question, given);
          item.className = right ? 'right' : 'wrong';
          item.textContent = question.label + ': ' + Q.answerText(given) + (right ? ' \u2014 right' : ' \u2014 wrong, it is ' + Q.answerText(question.correct));
        }
        list.appendChild(item);
      });
      form.hidden = done;
      if (!done) {
        const { kind, text } = view.question;
        $('practice-question').textContent = text;
        $('practice-choices').hidden = kind !== 'decision';
        $('practice-aborts').hidden = kind !== 'end';
        $('practice-answer').inputMode = kind === 'slot' ? 'numeric' : 'text';
        // From a step button straight to the answer: Enter on Next, then the digits.
        const from = doc.activeElement && doc.activeElement.id;
        if (focusAnswer || ['next', 'prev', 'first', 'last'].includes(from)) $('practice-answer').focus({ preventScroll: true });
      } else if (!said || said.step !== i) {
        fold.append(' ' + idleText(view));
      }
      focusAnswer = false;
      showScore();
    },
  };
});
