'use strict';
// Predict mode: each step's outcome stays hidden until the learner has said
// it (the view's `asked`, which every region keeps to); the session's
// summary, ending, figures and charts, which tell every step's, until every
// step is answered. For the word of the step the learner gives its home
// slot (from the fold shown, by typing or by clicking a cell), then each
// probe location in turn, then where the word is stored or that it aborts
// (questions.js). Each answer is marked at once, with the right one beside
// a wrong one; the record of every answer and the score is plain text, to
// copy or print. The answers are the page's state: they outlast updates.
hashprobeView.region('predict', (page) => {
  const { $, session, state, doc } = page;
  const Q = hashprobeQuestions;
  const dom = hashprobeDom;
  const foldSum = (index) => hashprobeFolding.foldOf(session.words[index]).sum;
  let said = '';          // what the assertive live region says next
  let focusAnswer = false;

  function answer(given) {
    const view = page.view;
    if (!state.predict || !view || view.i === 0) return;
    const result = Q.give(state.answers, session, view.i, given);
    if (!result) return;
    said = result.question.label + ': ' + Q.answerText(given) +
        (result.right ? ', right.' : ', wrong: it is ' + Q.answerText(result.question.correct) + '.');
    const done = Q.isAnswered(state.answers, view.i);
    focusAnswer = !done;
    page.set({ answers: state.answers });
    if (done) {
      const next = view.i < session.stepCount ? $('next') : $('practice-record');
      next.focus();
    }
  }
  page.answer = answer;

  function setOn(on) {
    const button = $('practice-switch');
    if (on) {
      // From the first step not answered yet.
      let first = 1;
      while (first <= session.stepCount && Q.isAnswered(state.answers, first)) ++first;
      focusAnswer = true;
      page.set({ predict: true, step: Math.min(first, session.stepCount) });
    } else page.set({ predict: false });
    button.focus();
    if (on && page.view.i > 0) $('practice-answer').focus();
  }
  $('practice-switch').addEventListener('click', () => setOn(!state.predict));
  // On a page of two sessions the steps are the two's: predict mode is for a page of one.
  if (page.second) {
    const why = dom.element(doc, 'p', '', 'Predict mode is for a page of one session: here the controls step two sessions together, ' +
      'so it is off. Make a page of one transcript to practise on it.');
    why.id = 'practice-why';
    $('practice-switch').after(why);
    $('practice-switch').setAttribute('aria-describedby', 'practice-why');
  }
  // The answer typed: from Enter in the field, the Answer button, or the
  // form's submission. Each is handled itself, for a form in a sandboxed
  // frame (the browser page's view) is never submitted.
  function submitted(event) {
    event.preventDefault();
    const field = $('practice-answer');
    const parsed = Q.parseAnswer(field.value, session.M);
    field.value = '';
    if (parsed.error) { $('practice-said').textContent = parsed.error; return; }
    answer(parsed.answer);
  }
  $('practice-form').addEventListener('submit', submitted);
  $('practice-submit').addEventListener('click', submitted);
  $('practice-answer').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) submitted(event);
  });
  $('practice-aborts').addEventListener('click', () => answer('aborts'));
  $('practice-copy').addEventListener('click', () => {
    const text = recordText();
    const tell = (what) => { $('practice-said').textContent = what; };
    const bySelection = () => {
      const range = doc.createRange();
      range.selectNodeContents($('practice-record'));
      const selection = doc.defaultView.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      tell(doc.execCommand('copy') ? 'The record is copied.' : 'The record is selected: copy it with Ctrl+C.');
    };
    const clipboard = doc.defaultView.navigator.clipboard;
    if (clipboard) clipboard.writeText(text).then(() => tell('The record is copied.'), bySelection);
    else bySelection();
  });
  $('practice-print').addEventListener('click', () => {
    doc.body.classList.add('print-record');
    doc.defaultView.print();
  });
  doc.defaultView.addEventListener('afterprint', () => doc.body.classList.remove('print-record'));

  // The record of the steps the view may tell of.
  const recordText = () => Q.record(state.answers, session, page.view ? page.view.steps : session.stepCount);
  function showScore() {
    const { right, asked } = Q.score(state.answers);
    $('practice-score').textContent = asked ? 'Score: ' + right + ' of ' + asked + ' right' : '';
    $('practice-record').textContent = recordText();
  }

  return {
    draw(view) {
      const on = view.predict;
      const button = $('practice-switch');
      // On a live page the switch is there from the start: predict mode
      // then asks about each word as it is typed.
      button.disabled = Boolean(page.second) || (!page.live && (session.stepCount === 0 || session.M === 0));
      button.setAttribute('aria-pressed', String(on));
      button.textContent = on ? 'Predict mode: on' : 'Predict mode: off';
      $('practice-box').hidden = !on;
      $('practice-end').hidden = !on || Q.score(state.answers).asked === 0;
      if (said) { $('practice-said').textContent = said; said = ''; }
      if (!on) return;
      const list = $('practice-answers');
      list.textContent = '';
      const form = $('practice-form');
      const i = view.i;
      if (i === 0) {
        $('practice-fold').textContent = session.stepCount ? 'Press Next for the first word.'
          : page.live ? 'Type a word in the program: predict mode asks where it goes before the program says.'
          : 'This session has no words to practise on.';
        form.hidden = true;
        showScore();
        return;
      }
      const answers = Q.stateOf(state.answers, session, i);
      const word = session.wordOf(i);
      $('practice-fold').textContent = '';
      dom.appendPieces($('practice-fold'), session, 'The word ', word, ' folds to ' + foldSum(word) +
          '; M = ' + hashprobeFormat.number(session.M) + '; a probe moves ' + page.data.probeStep + ' slots on.');
      const done = Q.isDone(answers);
      answers.given.forEach((given, k) => {
        const question = answers.questions[k];
        // The number of probes not asked is the walk's length: said once the walk is.
        if (question.skipped && !done) return;
        const item = doc.createElement('li');
        if (question.skipped) item.textContent = question.label + ': not asked';
        else {
          const right = Q.isRight(question, given);
          item.className = right ? 'right' : 'wrong';
          item.textContent = question.label + ': ' + Q.answerText(given) + (right ? ' \u2014 right' : ' \u2014 wrong, it is ' + Q.answerText(question.correct));
        }
        list.appendChild(item);
      });
      form.hidden = done;
      if (!done) {
        const next = Q.nextQuestion(state.answers, session, i);
        $('practice-question').textContent = next.text;
        $('practice-aborts').hidden = !next.last;
        // From a step button straight to the answer: Enter on Next, then the digits.
        const from = doc.activeElement && doc.activeElement.id;
        if (focusAnswer || ['next', 'prev', 'first', 'last', 'practice-switch'].includes(from)) $('practice-answer').focus();
      } else if (i === session.stepCount) {
        $('practice-said').textContent = page.live && !page.ended ? 'That was the last word so far: type another in the program.'
          : 'That was the last step: your record is below.';
      }
      focusAnswer = false;
      showScore();
    },
  };
});
