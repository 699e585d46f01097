'use strict';
// The page's header: the session's summary, how it ends (or, while the
// program runs, what it waits for), and the document's title. In predict
// mode the summary and the ending tell every step's outcome, so they are
// not written until every step is told.
hashprobeView.region('header', (page) => {
  const { $, session, second, doc } = page;
  const { number, plural } = hashprobeFormat;
  const dom = hashprobeDom;
  const LIMIT = page.data.collisionLimit;
  const secondSummary = second ? dom.element(doc, 'p', '', '') : null;
  if (secondSummary) { secondSummary.id = 'summary-2'; $('summary').after(secondSummary); }

  function summaryOf(s) {
    return s.M > 0
      ? 'A table of ' + plural(s.M, 'slot', 'slots') + ', ' + plural(s.stepCount, 'word', 'words') + ' read, ' +
        plural(s.stores, 'store', 'stores') + (page.live ? '.' : '; ' + number(s.bytes) + ' bytes of transcript.')
      : page.live ? 'No table yet.' : 'No table: ' + number(s.bytes) + ' bytes of transcript.';
  }
  // The second session beside it, as it ends; on a live page, where its
  // own run of the program stands, which follows the first's words.
  function secondSummaryOf(view) {
    const s = second;
    const running = view.secondRunning;
    return 'Beside it, ' + s.data.name + ': ' + (s.M > 0 ? 'a table of ' + plural(s.M, 'slot', 'slots') + ', ' +
      plural(s.stepCount, 'word', 'words') + ' read, ' + plural(s.stores, 'store', 'stores') +
      (s.ending === 'aborted' ? '; step ' + number(s.stepCount) + ' met ' + s.data.collisionLimit + ' collisions and the program ended'
        : running ? (s.stepCount < session.stepCount ? '; reading the words' : '')
        : s.ending === 'cut' && !page.live ? '; the transcript was cut short' : '') : 'no table') +
      (page.live ? '.' : '; ' + number(s.bytes) + ' bytes of transcript.');
  }
  // How the session ends: text, or pieces with the aborted word.
  function endingOf(view) {
    const s = session;
    switch (s.ending) {
      case 'inputEnded': return ['The input ended at the prompt for word ' + number(s.stepCount + 1) + '.'];
      case 'aborted':
        return ['Step ' + number(s.stepCount) + ' met ' + LIMIT + ' collisions: the word ', s.wordOf(s.stepCount),
                ' was not saved and the program ended (status 1).'];
      case 'noTableSize': return ['The input ended before any table size was given: there is no table.'];
      default:
        if (view.waiting) {
          return [s.waitingFor === 'size' || s.M === 0 ? 'The program is waiting for the table size.'
            : 'The program is waiting for the next word' + (s.stepCount ? ', after step ' + number(s.stepCount) + '.' : '.')];
        }
        if (page.live && !page.ended) return ['The program is running.'];
        if (s.M === 0) return ['The transcript ends before the table was made.'];
        if (s.cutInStep) {
          return ['The transcript ends during step ' + number(s.stepCount + 1) + ': it was cut short, and the ' +
                  plural(s.stepCount, 'complete step is', 'complete steps are') + ' shown.'];
        }
        if (s.stepCount === 0) return ['The transcript ends before the first key word was read.'];
        return ['The transcript ends after step ' + number(s.stepCount) + ', before the next prompt.'];
    }
  }
  return {
    draw(view, before) {
      if (!hashprobeView.differs(view, before, 'stepCount', 'ending', 'waitingFor', 'sessionTold', 'waiting', 'ended', 'M',
                                 'secondSteps', 'secondEnding', 'secondRunning')) return;
      const ending = $('ending');
      ending.textContent = '';
      $('practice-session-note').hidden = view.sessionTold;
      if (!view.sessionTold) {
        $('summary').textContent = '';
        ending.className = '';
        return;
      }
      $('summary').textContent = summaryOf(session);
      // Waiting is no ending: it is said plainly, not as a transcript cut short.
      ending.className = view.waiting || (page.live && !page.ended) ? 'waiting' : session.ending;
      dom.appendPieces(ending, session, ...endingOf(view));
      if (secondSummary) secondSummary.textContent = secondSummaryOf(view);
      if (!page.live && page.doc === page.root) {
        page.doc.title = session.M > 0 ? 'hashprobe: ' + plural(session.M, 'slot', 'slots') + ', ' +
          plural(session.stepCount, 'step', 'steps') : 'hashprobe session';
      }
    },
  };
});
