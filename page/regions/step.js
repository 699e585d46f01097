'use strict';
// The step shown: its title, its word and home slot, what the walk did,
// the walk's slots in order, and one sentence of it all for a screen
// reader's live region. While predict mode asks for the step's outcome,
// only the word and the slots the answers have reached show, and the
// sentence says the question.
hashprobeView.region('step', (page) => {
  const { $, session, second, doc } = page;
  const { number, plural } = hashprobeFormat;
  const dom = hashprobeDom;
  // The slots of a walk listed on paper, its last among them: fewer when two tables share the page.
  const PRINTED = second ? 20 : 30;

  function outcome(i, box) {
    const home = session.homeOf(i), probes = session.probesOf(i), held = session.heldAtHome[i];
    if (session.isAbort(i)) {
      box.className = 'aborted';
      // The last location written is never looked at: the limit comes first,
      // so in a large table it may well be free, and that is said.
      box.textContent = hashprobeSentences.abortOf(session, i);
    } else if (held < 0) {
      box.textContent = 'Stored in its home slot ' + number(home) + ', which was free.';
    } else if (held === session.wordOf(i) && probes === 0) {
      box.textContent = 'Already in its home slot: stored there again.';
    } else if (probes === 0) {
      box.textContent = 'Stored in slot ' + number(home) + '.';
    } else {
      const again = session.wordAt(session.slotOf(i), i - 1) === session.wordOf(i);
      dom.appendPieces(box, session, 'The home slot holds ', held, ': ' + plural(probes, 'probe', 'probes') +
          (again ? ' led back to where the word already was, slot ' : ', then stored in slot ') + number(session.slotOf(i)) + '.');
    }
  }
  // The walk's slots in order; of a step still asked, the first `shown`
  // only, with nothing that says how the walk ends.
  function path(i, list, shown = Infinity) {
    const whole = session.walkOf(i), told = shown === Infinity;
    const walk = told ? whole : whole.slice(0, shown), abort = told && session.isAbort(i);
    // A path of 999 locations is listed whole; each item is a few characters.
    // On paper a told walk longer than PRINTED shows its first slots and its
    // last, and says how many are left out between (the list's data-more,
    // which the print style sheet writes before the last).
    const cut = told && walk.length > PRINTED;
    const fragment = doc.createDocumentFragment();
    walk.forEach((slot, order) => {
      const item = doc.createElement('li');
      item.appendChild(dom.element(doc, 'span', 'order', order === 0 ? 'home' : String(order)));
      item.appendChild(doc.createTextNode(String(slot)));
      const last = told && order === walk.length - 1;
      item.className = order === 0 ? 'home' : abort ? 'abort' : 'probe';
      if (last) item.className += abort ? ' abort-last' : ' stored';
      if (last && abort) item.appendChild(dom.element(doc, 'span', 'said', ' abort'));
      if (cut && order >= PRINTED - 1 && !last) item.classList.add('unprinted');
      item.dataset.slot = slot;
      fragment.appendChild(item);
    });
    if (cut) list.dataset.more = '\u2026 ' + number(walk.length - PRINTED) + ' more, the last';
    list.appendChild(fragment);
  }
  // Where the walk stands, stepping along it: the caption, and the path's
  // item of that position marked (the end is the walk's last slot).
  let currentItem = null;
  function showPosition(view) {
    const caption = $('step-at');
    const at = view.positions > 0 && view.position >= 0 && !view.asked;
    const text = at ? hashprobeSentences.positionOf(session, view.i, view.position) : '';
    if (caption.textContent !== text) caption.textContent = text;
    caption.hidden = !at;
    const items = $('path').children;
    const item = at ? items[Math.min(view.position, items.length - 1)] || null : null;
    if (item === currentItem) return;
    if (currentItem) currentItem.classList.remove('at');
    currentItem = item;
    if (item) item.classList.add('at');
  }
  // Stepping along the walk by the learner's own hand, the live region says
  // where it stands; while it plays, and in an asked step, it does not.
  const saysPosition = (view) => view.byPosition && !view.walking && !view.playing && !view.asked && view.positions > 0;
  // What the live region says of step at.
  function sentence(view) {
    const { at, i } = view;
    if (view.asked) {
      return 'Step ' + i + ': ' + session.plainWord(session.wordOf(i)) + ', fold ' + hashprobeFolding.sumOf(session, session.wordOf(i)) +
        '. ' + view.question.text;
    }
    let said = at > session.stepCount && second
      ? 'Step ' + number(at) + ': the first table ended at step ' + number(session.stepCount) + ', shown as it ended.'
      : session.sentenceOf(i);
    if (second) {
      const j = Math.min(at, second.stepCount);
      said += ' Second table: ' + (at <= second.stepCount ? second.sentenceOf(j)
        : view.secondRunning ? 'the word is not read yet.' : 'ended at step ' + second.stepCount + '.');
    }
    return said;
  }

  return {
    draw(view, before) {
      const { i } = view;
      if (before && !hashprobeView.differs(view, before, 'at', 'i', 'steps', 'M', 'asked', 'answered', 'secondSteps', 'secondRunning') &&
          !(i === view.stepCount && view.ending !== before.ending)) {
        if (hashprobeView.differs(view, before, 'position', 'byPosition')) {
          showPosition(view);
          // Stepping along the walk, the live region says where it stands.
          if (saysPosition(view)) $('step-said').textContent = $('step-at').textContent;
        }
        return;
      }
      currentItem = null;
      $('step-said').textContent = saysPosition(view) ? hashprobeSentences.positionOf(session, i, view.position) : sentence(view);
      $('step-title').textContent = i > 0 ? 'Step ' + number(i) + ' of ' + number(view.steps)
        : session.M > 0 ? 'Start: the table is made' : page.live ? 'Start: waiting for the table size' : 'Start: no table';
      const wordLine = $('step-word'), box = $('step-outcome'), list = $('path');
      wordLine.textContent = '';
      box.textContent = '';
      box.className = '';
      list.textContent = '';
      delete list.dataset.more;
      $('step-at').textContent = '';
      $('step-at').hidden = true;
      if (i === 0) {
        wordLine.textContent = session.M > 0 ? 'Table size M = ' + number(session.M) + ', slots 0 to ' + number(session.M - 1) + '.'
          : page.live ? 'No table yet: type its size in the program.' : 'No table was made.';
        if (session.retryCount > 0) box.textContent = plural(session.retryCount, 'reply', 'replies') + ' to the size prompt did not make a table first.';
        return;
      }
      if (view.asked) {
        // The step's outcome is not told: the word, and the slots answered.
        dom.appendPieces(wordLine, session, 'Word ', session.wordOf(i));
        path(i, list, view.walkShown);
        return;
      }
      dom.appendPieces(wordLine, session, 'Word ', session.wordOf(i), ' \u2014 home slot ' + number(session.homeOf(i)));
      outcome(i, box);
      path(i, list);
      showPosition(view);
    },
  };
});
