'use strict';
// Two sessions side by side: on a page made from two transcripts, the
// second session's table under the first's, moved by the same controls
// (step k of each; a shorter session stays at its end). The chart, the
// figures and the walk costs draw both in their own regions.
hashprobeView.region('second', (page) => {
  const { $, session, second } = page;
  if (!second) return null;
  const { number } = hashprobeFormat;
  const cells = hashprobeDom.cellTable($('cells-2'), second);
  $('second-table').hidden = false;
  $('second-title').textContent = 'The second table: ' + second.data.name + (second.M > 0 ? ', M = ' + number(second.M) : ', no table');
  $('first-title').hidden = false;
  // A live page is fed its first session after it opens: its size comes then.
  const titleFirst = () => {
    $('first-title').textContent = 'The first table: ' + page.data.name + (session.M > 0 ? ', M = ' + number(session.M) : ', no table');
  };
  // A step the second session has no step for: it ended before it, or,
  // following the first's words live, has yet to read its word.
  const pastItsSteps = (view) => (view.secondRunning ? 'this session has not read the word yet.'
    : 'this session ended at step ' + number(second.stepCount) + ', shown as it ended.');
  return {
    draw(view, before) {
      if (hashprobeView.differs(view, before, 'M')) titleFirst();
      if (!hashprobeView.differs(view, before, 'at', 'layout', 'secondSteps', 'secondRunning')) return;
      const { at } = view;
      const i = Math.min(at, second.stepCount);
      $('second-step').textContent = at > second.stepCount ? 'Step ' + number(at) + ': ' + pastItsSteps(view)
        : i === 0 ? 'Start' : 'Step ' + number(i) + ' of ' + number(second.stepCount) + ': ' + second.sentenceOf(i);
      if (second.M === 0) { cells.clear(); return; }
      const { slots, title } = hashprobeView.cellsAt(second, i);
      if (title) $('second-window').textContent = title;
      cells.draw(slots, i);
    },
  };
});
