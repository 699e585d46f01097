// Predict mode: each step's outcome stays hidden until the learner has
// said it; the session's summary, ending, figures and charts, which tell
// every step's (its counts of stores, its longest walk, an abort), until
// every step is answered. For the word of the step the learner gives its
// home slot (from the fold shown, by typing or by clicking a cell), then each probe
// location in turn, then where the word is stored or that it aborts. Each
// answer is marked at once, with the right one beside a wrong one; the
// record of every answer and the score is plain text, to copy or print.
// Gives the printing script what it must leave out: isAsked(i), whether
// step i's outcome is still to be said, and sessionHidden().
const hashprobePractice = (function (page) {
  const $ = (id) => document.getElementById(id);
  const PROBES_ASKED = 5;      // a longer walk asks its first probe locations only
  const RECORD_WORDS = 40;     // a session of more steps is recorded by its size, not its words
  const RECORD_CHARS = 1200;   // nor one whose words are longer than this together
  let on = false;
  // step -> { questions: [{ label, correct }], given: [answer] }; made when first asked.
  const answersOf = new Map();

  // The page's session with no walk at any step: its table as it was, unmarked.
  const unwalked = Object.assign({}, page.session, { rolesOf: () => new Map() });

  // The folding sum of word index, as the walk view works it out from the
  // word's bytes.
  const foldOf = (index) => hashprobeWalk.foldOf(index).sum;
  const plainWord = (index) => page.shownWord(index).replace(/[\u2068\u2069]/g, '');

  // What step i asks, in order, and the right answers.
  function questionsOf(i) {
    const home = page.homeOf(i), probes = page.probesOf(i);
    const questions = [{ label: 'home slot', correct: home }];
    for (let c = 1; c <= Math.min(probes, PROBES_ASKED); ++c) {
      questions.push({ label: 'probe ' + c, correct: page.probeLocation(home, c) });
    }
    if (probes > PROBES_ASKED) questions.push({ label: 'probes ' + (PROBES_ASKED + 1) + ' to ' + probes, skipped: true });
    questions.push({ label: 'stored at', correct: page.isAbort(i) ? 'aborts' : page.slotOf(i) });
    return questions;
  }
  function stateOf(i) {
    let state = answersOf.get(i);
    if (!state) { state = { questions: questionsOf(i), given: [] }; answersOf.set(i, state); }
    // A skipped question is passed at once.
    while (state.given.length < state.questions.length && state.questions[state.given.length].skipped) state.given.push(null);
    return state;
  }
  const isDone = (state) => state.given.length === state.questions.length;
  const isRight = (question, answer) => answer === question.correct;
  const answerText = (answer) => (answer === 'aborts' ? 'it aborts' : String(answer));

  function score() {
    let right = 0, asked = 0;
    for (const state of answersOf.values()) {
      state.given.forEach((answer, k) => {
        if (state.questions[k].skipped) return;
        ++asked;
        if (isRight(state.questions[k], answer)) ++right;
      });
    }
    return { right, asked };
  }
  const answeredSteps = () => [...answersOf.values()].filter(isDone).length;
  const isAnswered = (i) => answersOf.has(i) && isDone(answersOf.get(i));
  // Whether step i's outcome is still to be said: while it is, nothing on
  // the page may tell it.
  const isAsked = (i) => on && i > 0 && !isAnswered(i);
  // The session's summary, its ending, its figures and charts tell every
  // step's outcome: in predict mode they wait until every step is answered.
  const sessionHidden = () => on && answeredSteps() < page.stepCount;

  // ---- What the page shows ----------------------------------------------------

  function show(i) {
    const box = $('practice-box');
    document.body.classList.toggle('predicting', false);
    document.body.classList.toggle('practising', on);
    document.body.classList.toggle('large-table', page.largeTable);
    document.body.classList.toggle('session-hidden', sessionHidden());
    $('practice-session-note').hidden = !sessionHidden();
    box.hidden = !on;
    $('practice-end').hidden = !on || score().asked === 0;
    if (!on) return;
    const list = $('practice-answers');
    list.textContent = '';
    const form = $('practice-form');
    if (i === 0) {
      $('practice-fold').textContent = page.stepCount ? 'Press Next for the first word.' : 'This session has no words to practise on.';
      form.hidden = true;
      showScore();
      return;
    }
    const state = stateOf(i);
    const word = page.wordOf(i);
    $('practice-fold').textContent = '';
    page.appendPieces($('practice-fold'), 'The word ', word, ' folds to ' + foldOf(word) +
        '; M = ' + page.number(page.M) + '; a probe moves ' + page.data.probeStep + ' slots on.');
    const done = isDone(state);
    state.given.forEach((answer, k) => {
      const question = state.questions[k];
      // The number of probes not asked is the walk's length: said once the walk is.
      if (question.skipped && !done) return;
      const item = document.createElement('li');
      if (question.skipped) {
        item.textContent = question.label + ': not asked';
      } else {
        const right = isRight(question, answer);
        item.className = right ? 'right' : 'wrong';
        item.textContent = question.label + ': ' + answerText(answer) + (right ? ' \u2014 right' : ' \u2014 wrong, it is ' + answerText(question.correct));
      }
      list.appendChild(item);
    });
    document.body.classList.toggle('predicting', !done);
    form.hidden = done;
    if (!done) {
      const question = state.questions[state.given.length];
      const last = state.given.length === state.questions.length - 1;
      $('practice-question').textContent = question.label === 'home slot' ? 'Its home slot?'
        : last ? 'Where is it stored? The slot, or \u201cIt aborts\u201d:' : 'Probe ' + question.label.slice(6) + ' looks at which slot?';
      $('practice-aborts').hidden = !last;
      // The step's outcome is hidden: the word line and the spoken sentence ask instead.
      $('step-word').textContent = '';
      page.appendPieces($('step-word'), 'Word ', word);
      $('step-said').textContent = 'Step ' + i + ': ' + plainWord(word) + ', fold ' + foldOf(word) + '. ' +
          $('practice-question').textContent;
      // The table as the step found it, before the word went in, with no walk
      // marked: a cell drawn as after the step would say, to a screen reader
      // or in its title, where the word goes.
      if (!page.largeTable) {
        page.fillCells($('cells'), Array.from({ length: page.M }, (_, k) => k), i - 1, -1, -1, unwalked);
        for (const cell of document.querySelectorAll('#cells .cell.new')) cell.classList.remove('new');
      }
      // From a step button straight to the answer: Enter on Next, then the digits.
      const from = document.activeElement && document.activeElement.id;
      if (['next', 'prev', 'first', 'last', 'practice-switch'].includes(from)) $('practice-answer').focus();
    } else if (i === page.stepCount) {
      $('practice-said').textContent = 'That was the last step: your record is below.';
    }
    showScore();
  }
  function showScore() {
    const { right, asked } = score();
    $('practice-score').textContent = asked ? 'Score: ' + right + ' of ' + asked + ' right' : '';
    $('practice-record').textContent = record();
  }

  function answer(given) {
    const i = page.current();
    if (!on || i === 0) return;
    const state = stateOf(i);
    if (isDone(state)) return;
    const question = state.questions[state.given.length];
    state.given.push(given);
    $('practice-said').textContent = question.label + ': ' + answerText(given) +
        (isRight(question, given) ? ', right.' : ', wrong: it is ' + answerText(question.correct) + '.');
    stateOf(i);
    // Shown again: the page draws the step whole once it is answered.
    page.go(i);
    if (isDone(state)) $(i < page.stepCount ? 'next' : 'practice-record').focus();
    else $('practice-answer').focus();
  }

  // ---- The record ----------------------------------------------------------------

  function record() {
    const lines = ['hashprobe predict mode: a record'];
    const read = [];
    let chars = 0;
    for (let i = 1; i <= page.stepCount && chars <= RECORD_CHARS; ++i) {
      read.push(plainWord(page.wordOf(i)));
      chars += read[read.length - 1].length + 1;
    }
    if (page.stepCount <= RECORD_WORDS && chars <= RECORD_CHARS) {
      lines.push('Session: M = ' + page.M + '; words: ' + read.join(' '));
    } else {
      lines.push('Session: M = ' + page.M + '; ' + page.plural(page.stepCount, 'word', 'words') + ' read, ' +
                 page.plural(page.data.bytes, 'byte', 'bytes') + ' of transcript');
    }
    lines.push('Steps answered: ' + answeredSteps() + ' of ' + page.stepCount);
    const steps = [...answersOf.keys()].sort((a, b) => a - b);
    for (const i of steps) {
      const state = answersOf.get(i);
      if (!state.given.length) continue;
      lines.push('Step ' + i + ', ' + plainWord(page.wordOf(i)) + ':');
      state.given.forEach((given, k) => {
        const question = state.questions[k];
        if (question.skipped) { if (isDone(state)) lines.push('  ' + question.label + ': not asked'); return; }
        lines.push('  ' + question.label + ': ' + answerText(given) +
                   (isRight(question, given) ? ' - right' : ' - wrong, it is ' + answerText(question.correct)));
      });
    }
    const { right, asked } = score();
    lines.push('Score: ' + right + ' of ' + asked + ' right');
    return lines.join('\n') + '\n';
  }

  // ---- Controls ----------------------------------------------------------------------

  function setOn(value) {
    on = value;
    const button = $('practice-switch');
    button.setAttribute('aria-pressed', String(on));
    button.textContent = on ? 'Predict mode: on' : 'Predict mode: off';
    // From the first step not answered yet.
    if (on) {
      let first = 1;
      while (first <= page.stepCount && answersOf.has(first) && isDone(answersOf.get(first))) ++first;
      page.go(Math.min(first, page.stepCount));
      if (page.current() > 0) $('practice-answer').focus();
    } else page.go(page.current());
  }
  $('practice-switch').addEventListener('click', () => setOn(!on));
  // On a page of two sessions the steps are the two's: predict mode is for a page of one.
  $('practice-switch').disabled = page.stepCount === 0 || page.M === 0 || page.data.pageSteps !== undefined;
  $('practice-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const field = $('practice-answer');
    const text = field.value.trim();
    field.value = '';
    // The words the question offers, "It aborts", in any case, quoted or not, or the bare verb.
    if (/^(it\s+)?abort(s|ed)?$/i.test(text.replace(/[\s.!"'\u2018\u2019\u201c\u201d]+$|^["'\u2018\u201c]+/g, ''))) {
      answer('aborts');
      return;
    }
    if (!/^\d+$/.test(text) || Number(text) >= page.M) {
      $('practice-said').textContent = 'A slot is a number from 0 to ' + (page.M - 1) + '.';
      return;
    }
    answer(Number(text));
  });
  $('practice-aborts').addEventListener('click', () => answer('aborts'));
  // A click on a cell answers with its slot.
  $('cells').addEventListener('click', (event) => {
    const cell = event.target.closest('.cell');
    if (cell && on && document.body.classList.contains('predicting')) answer(Number(cell.dataset.slot));
  });
  $('practice-copy').addEventListener('click', () => {
    const text = record();
    const said = (what) => { $('practice-said').textContent = what; };
    const bySelection = () => {
      const range = document.createRange();
      range.selectNodeContents($('practice-record'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      said(document.execCommand('copy') ? 'The record is copied.' : 'The record is selected: copy it with Ctrl+C.');
    };
    if (navigator.clipboard) navigator.clipboard.writeText(text).then(() => said('The record is copied.'), bySelection);
    else bySelection();
  });
  $('practice-print').addEventListener('click', () => {
    document.body.classList.add('print-record');
    window.print();
  });
  window.addEventListener('afterprint', () => document.body.classList.remove('print-record'));

  page.onStep(show);
  return Object.freeze({ isAsked, sessionHidden });
})(hashprobePage);
