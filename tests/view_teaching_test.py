"""The page's teaching features in a browser, driven through
browser_engines.py (HASHPROBE_ENGINE: chromium when unset, firefox, webkit): axe-core's accessibility report on pages of a small
session, a large one and two side by side; the sentence the live region says for a step;
predict mode answered right and wrong with key presses and clicks, its
score and its record; the page printed to PDF, one step and the handout;
two sessions side by side, stepped together.

  view_teaching_test.py PATH/TO/hashprobe-view AXE-FOLDER [--part NAME | CHECK-NAME...]
  view_teaching_test.py --list-parts

The checks come in parts of about equal length, which CTest runs side by
side (see PARTS; browser_parts.py runs them); without a part or names, all
of them run. Printing to PDF and print media are Chromium's alone, and so is
axe-core's report here: in the other engines the parts print and access are
left out (LEFT_OUT).

axe-core comes from $HASHPROBE_AXE/node_modules/axe-core when that is set,
else from AXE-FOLDER/node_modules/axe-core, installed there with npm when
missing. Without a browser the test is skipped (status 77); without
axe-core and no way to install it, axe-core's reports are left out and the
rest runs. In CI, which installs both, either is a failure.
"""
import concurrent.futures
import html
import json
import os
import re
import subprocess
import sys
import tempfile

import browser_engines
import browser_parts
import dialogue_model
import host_tools
from dialogue_model import transcript_of

OPTIONS = browser_parts.command_line(__doc__, ["view", "axe_folder"])
VIEW = OPTIONS.view
AXE_FOLDER = OPTIONS.axe_folder


def page_for(folder, name, *transcripts):
    """The page of one transcript, or of several side by side."""
    paths = []
    for k, transcript in enumerate(transcripts):
        paths.append(os.path.join(folder, "%s-%d.txt" % (name, k)))
        with open(paths[-1], "wb") as file:
            file.write(transcript)
    page = os.path.join(folder, name + ".html")
    result = subprocess.run([VIEW, "-o", page] + paths, stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0:
        raise RuntimeError("hashprobe-view failed: %r" % result.stderr)
    return page


def serious_violations(browser, axe):
    """axe-core's violations of impact serious or critical: [rule, impact, [targets]]."""
    browser.evaluate(axe)
    report = browser.evaluate("axe.run(document, { resultTypes: ['violations'] }).then((r) => JSON.stringify("
                              "r.violations.map((v) => [v.id, v.impact, v.nodes.slice(0, 5).map((n) => n.target.join(' '))])))",
                              wait=True)
    return [v for v in json.loads(report) if v[1] in ("serious", "critical")]


def check_accessibility(check, folder, browser, axe):
    small = page_for(folder, "axe-small", transcript_of(b"10\ncat act cat tac\n"))
    large = page_for(folder, "axe-large", transcript_of(b"200003\ncat act tac dog god\n"))
    for name, page, steps in (("small", small, ("#step=0", "#step=2", "")), ("large", large, ("#step=1", ""))):
        for step in steps:
            browser.open("file://" + page + step)
            check.expect("no serious or critical axe violations, %s session %s" % (name, step or "at its end"),
                         serious_violations(browser, axe), [])

    # At a phone's width, where the fold's table scrolls sideways in its box.
    browser.viewport(390, 844)
    try:
        browser.open("file://" + small + "?narrow#step=2")
        check.expect("no serious or critical axe violations at 390 px", serious_violations(browser, axe), [])
    finally:
        browser.reset_viewport()

    browser.open("file://" + small + "#step=0")
    browser.click("#practice-switch")
    browser.type("7")
    browser.press("Enter")
    check.expect("no serious or critical axe violations in predict mode", serious_violations(browser, axe), [])

    # The small table reads as a table: a row per slot, headed by its number.
    browser.open("file://" + small + "?again#step=2")  # loaded anew, predict mode off
    rows = browser.evaluate("""[...document.querySelectorAll('#cells [role=row]')].map((row) =>
        [...row.querySelectorAll('[role=rowheader], [role=cell]')].map((c) => c.getAttribute('role') + ':' +
          (c.getAttribute('aria-label') || c.textContent).trim()))""")
    check.expect("a row per slot", len(rows), 10)
    check.expect("slot 7's row: its number, its word, its place on the walk", rows[7],
                 ["rowheader:7", "cell:cat", "cell:home"])
    check.expect("slot 2's row: stored by probe 1", rows[2], ["rowheader:2", "cell:act", "cell:probe 1, stored"])
    check.expect("a free slot says so", rows[0][:2], ["rowheader:0", "cell:free"])

    # Every control in reach of Tab, each with a visible focus.
    browser.evaluate("document.activeElement && document.activeElement.blur(); window.focus()")
    reached = []
    for _ in range(12):
        browser.press("Tab")
        reached.append(browser.evaluate("""(() => { const e = document.activeElement;
          const style = getComputedStyle(e);
          return [e.id || e.tagName, style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2]; })()"""))
    ids = [r[0] for r in reached]
    for control in ("first", "prev", "play", "next", "last", "speed", "slider", "practice-switch"):
        check.expect("Tab reaches #" + control, control in ids, True)
    check.expect("each focus visible", [r for r in reached if r[0] != "BODY" and not r[1]], [])


# Everything axe-core finds with its rules as it runs them (WCAG A and AA,
# and its best practices), of any impact: its violations, and what it could
# not decide but for its contrast checks (text over another element, or too
# short to judge, which it leaves to a person): an ARIA attribute that the
# element's role forbids, say, which it may only suspect. [rule, impact, [targets]].
AXE_EVERY_RULE = """axe.run(document).then((r) => JSON.stringify(
  r.violations.concat(r.incomplete.filter((v) => v.id !== 'color-contrast'))
    .map((v) => [v.id, v.impact, v.nodes.slice(0, 5).map((n) => n.target.join(' '))])))"""


def axe_findings(browser, axe):
    browser.evaluate(axe)
    return json.loads(browser.evaluate(AXE_EVERY_RULE, wait=True))


def check_axe_every_rule(check, folder, browser, axe):
    """axe-core's every rule, of any impact, on pages and states where words
    and tables take every form: a long word (in the cells, the step and the
    transcript's dark lines), bytes shown as escapes in taken, stored and
    free cells, a small table, a large table's map with a slot picked from
    the keyboard, the whole word's box, two sessions side by side, predict
    mode asking, and a phone's width."""
    long_word = b"L" * 59 + b"\xe9"
    small = page_for(folder, "axe-every-small", transcript_of(b"10\n" + long_word + b" cat \xe9t\xe9 dog act\n"))
    large = page_for(folder, "axe-every-large", transcript_of(b"1000003\ncat act tac " + long_word + b" \xe9t\xe9 dog\n"))
    pair = page_for(folder, "axe-every-pair", transcript_of(b"10\n" + long_word + b" cat \xe9t\xe9\n"),
                    transcript_of(b"101\ncat act tac\n"))
    map_key = "(() => { const map = document.getElementById('map'); map.focus();" \
              " map.dispatchEvent(new KeyboardEvent('keydown', { key: 'n', bubbles: true })); })()"
    cases = [
        ("a small table at the start", small, "#step=0", None, (1280, 800)),
        ("a small table, a long word stored", small, "#step=1", None, (1280, 800)),
        ("a small table, escapes stored", small, "#step=3", None, (1280, 800)),
        ("a small table at its abort", small, "", None, (1280, 800)),
        ("a small table at 390 px", small, "#step=3", None, (390, 844)),
        ("the whole word's box open", small, "#step=1", "document.querySelector('#cells .word.long').click()", (1280, 800)),
        ("predict mode asking", small, "#step=0", "document.getElementById('practice-switch').click()", (1280, 800)),
        ("a large table's map", large, "#step=4", None, (1280, 800)),
        ("a large table, a slot picked on its map", large, "#step=5", map_key, (1280, 800)),
        ("two sessions side by side", pair, "#step=3", None, (1280, 800)),
        ("two sessions side by side at 390 px", pair, "#step=2", None, (390, 844)),
    ]
    try:
        for name, page, fragment, then, (width, height) in cases:
            browser.viewport(width, height)
            browser.reopen("file://" + page + fragment)
            if then:
                browser.evaluate(then)
            check.expect("axe-core, every rule: nothing found, %s" % name, axe_findings(browser, axe), [])
    finally:
        browser.reset_viewport()


def said(browser, page, step):
    browser.open("file://" + page + "#step=%d" % step)
    return browser.evaluate("document.getElementById('step-said').textContent").replace("\u2068", "").replace("\u2069", "")


def check_live_region(check, folder, browser):
    # In 10 slots cat and act both fold to 7; tac to 2, where act went.
    page = page_for(folder, "said", transcript_of(b"10\ncat act cat tac\n"))
    cases = [
        (0, "Start: a table of 10 slots, all free."),
        (1, "cat: home slot 7, free; stored at 7; load factor 0.1"),
        (2, "act: home slot 7, taken by cat; probe 1 at slot 2 is free; stored at 2; load factor 0.2"),
        (3, "cat: home slot 7, which holds the word already; stored at 7; load factor 0.3"),
        (4, "tac: home slot 2, taken by act; probes 1 to 998 are taken; "
            "aborted after 1000 collisions: not saved, the program ended"),
    ]
    for step, want in cases:
        check.expect("the live region at step %d" % step, said(browser, page, step), want)
    live = browser.evaluate("document.getElementById('step-said').getAttribute('aria-live')")
    check.expect("the sentence is in a polite live region", live, "polite")


def walks(M, words):
    """Each word's home slot and walk by the rules: (home, probe locations, stored slot or None for the abort)."""
    return [(step.home, step.probes, step.slot) for step in dialogue_model.steps(M, words)]


PROBES_ASKED = 5
ANSWER_TEXTS = {"free": "free: stored here", "same": "the same word: stored here again", "taken": "taken: a collision",
                "aborts": "it aborts"}


def answer_text(answer):
    return str(answer) if isinstance(answer, int) else ANSWER_TEXTS[answer]


def questions_of(M, words):
    """What predict mode asks of each step, by the rules, in order: (label,
    right answer), a walk followed slot by slot. At each slot the walk stands
    on the learner says what happens there (free, the same word, taken), and
    after a collision which slot is looked at next; a walk of more than five
    probes plays the rest (None: not asked) and asks where it ends."""
    keys, asked_steps = {}, []
    for word, (home, probes, stored) in zip(words, walks(M, words)):
        walk, n = [home] + probes, len(probes)
        last = "aborts" if stored is None else "same" if keys.get(stored) == word else "free"
        if stored is not None:
            keys.setdefault(stored, word)
        asked = min(n, PROBES_ASKED)
        questions = [("home slot", home)]
        for k in range(asked + 1):
            questions.append(("at slot %d" % walk[k], "taken" if k < n else last))
            if k < asked:
                questions.append(("probe %d" % (k + 1), walk[k + 1]))
        if n > asked:
            questions += [("probes %d to %d" % (asked + 1, n), None), ("ends at", "aborts" if stored is None else walk[n])]
        asked_steps.append(questions)
    return asked_steps


def state(browser):
    return browser.evaluate("""(() => ({ step: document.body.dataset.step, predicting: document.body.classList.contains('predicting'),
      question: document.getElementById('practice-question').textContent,
      answers: [...document.querySelectorAll('#practice-answers li')].map((li) => li.className + ' ' + li.textContent),
      score: document.getElementById('practice-score').textContent,
      written: ['path', 'transcript', 'step-outcome', 'chart', 'histogram', 'ending', 'summary', 'figures'].map(
        (id) => document.getElementById(id).textContent).join(''),
      newWordShown: [...document.querySelectorAll('#cells .cell.new .word')].some((w) => getComputedStyle(w).visibility !== 'hidden'),
      said: document.getElementById('step-said').textContent }))()""")


def give(browser, how, given):
    """One answer: "type" it, "click" a slot's cell, "press" a button of what
    happens at a slot, or "aborts", the button of a long walk's end."""
    if how == "type":
        browser.type(str(given))
        browser.press("Enter")
    elif how == "click":
        browser.click('#cells .cell[data-slot="%d"]' % given)
    elif how == "press":
        browser.click('#practice-choices button[data-answer="%s"]' % given)
    else:
        browser.click("#practice-aborts")


def check_predict(check, folder, browser):
    """A learner's answers, some wrong, given by typing, by clicking cells and
    with the buttons; each marked at once; the score and the record."""
    M, words = 10, [b"cat", b"act", b"cat", b"tac"]
    page = page_for(folder, "predict", transcript_of(b"10\n" + b" ".join(words) + b"\n"))
    # (how, answer) for every question asked.
    plan = [
        [("click", 7), ("press", "taken")],
        [("type", 7), ("type", "taken"), ("click", 2), ("press", "same")],
        [("type", 7), ("press", "same")],
        [("type", 2), ("press", "taken"), ("type", 7), ("type", "taken"), ("click", 2), ("press", "taken"), ("type", 7),
         ("press", "taken"), ("type", 2), ("press", "taken"), ("type", 9), ("press", "taken"), ("aborts", "aborts")],
    ]
    browser.open("file://" + page + "#step=0")
    browser.click("#practice-switch")
    first = state(browser)
    check.expect("the switch opens the first step, asking for the home slot", (first["step"], first["question"]),
                 ("1", "Its home slot?"))
    check.expect("the answer field has the focus", browser.evaluate("document.activeElement.id"), "practice-answer")
    record = ["hashprobe predict mode: a record", "Session: M = 10; words: cat act cat tac",
              "Steps answered: 4 of 4"]
    right = asked = 0
    for step, (word, questions, answers) in enumerate(zip(words, questions_of(M, words), plan), 1):
        asked_here = [q for q in questions if q[1] is not None]
        check.expect("step %d asks %d questions" % (step, len(asked_here)), len(answers), len(asked_here))
        record.append("Step %d, %s:" % (step, word.decode()))
        seen = state(browser)
        check.expect("step %d: nothing of its outcome written while asked" % step,
                     (seen["step"], seen["predicting"], seen["written"], seen["newWordShown"]), (str(step), True, "", False))
        check.expect("step %d: the spoken sentence asks, it does not tell" % step,
                     seen["said"].endswith("Its home slot?") and "stored" not in seen["said"], True)
        for k, ((label, want), (how, given)) in enumerate(zip(asked_here, answers)):
            give(browser, how, given)
            ok = given == want
            right += ok
            asked += 1
            mark = "%s: %s \u2014 right" % (label, answer_text(given)) if ok else \
                "%s: %s \u2014 wrong, it is %s" % (label, answer_text(given), answer_text(want))
            record.append("  %s: %s - %s" % (label, answer_text(given), "right" if ok else "wrong, it is " + answer_text(want)))
            if questions[-2][1] is None and k == len(asked_here) - 2:
                record.append("  %s: not asked" % questions[-2][0])
            seen = state(browser)
            if label == "home slot":
                # Free or taken, the home slot is followed by the same question: deciding is the learner's.
                check.expect("step %d: after the home slot, what happens there" % step, seen["question"],
                             "Slot %d: what happens there?" % want)
            marked = [a for a in seen["answers"] if a.split(" ", 1)[1].startswith(label + ":")]
            check.expect("step %d, %s marked at once" % (step, label), marked[-1:],
                         [("right " if ok else "wrong ") + mark])
            check.expect("step %d, the score after %s" % (step, label), seen["score"],
                         "Score: %d of %d right" % (right, asked))
        seen = state(browser)
        check.expect("step %d: shown whole once answered" % step, (seen["predicting"], seen["written"] != ""), (False, True))
        if step < len(words):
            check.expect("step %d: Next has the focus" % step, browser.evaluate("document.activeElement.id"), "next")
            browser.press("Enter")
    record.append("Score: %d of %d right" % (right, asked))
    got = browser.evaluate("document.getElementById('practice-record').textContent")
    check.expect("the record", got, "\n".join(record) + "\n")
    check.expect("the record is shown", browser.evaluate("document.getElementById('practice-end').hidden"), False)
    # What the live region says is shown where the learner looks, not only heard.
    browser.click("#practice-copy")
    browser.evaluate("new Promise((done) => setTimeout(done, 300))", wait=True)
    said = browser.evaluate("""(() => { const e = document.getElementById('practice-said'), r = e.getBoundingClientRect();
      return [e.textContent, r.width > 50 && r.height > 10 && getComputedStyle(e).clip !== 'rect(0px, 0px, 0px, 0px)']; })()""")
    check.expect("copying the record: said, and shown", [said[0] in ("The record is copied.",
                 "The record is selected: copy it with Ctrl+C."), said[1]], [True, True])

    # The fold shown is the program's, bytes of 0x80 and above widened with
    # their sign, whatever the word's bytes.
    odd = [b"caf\xc3\xa9", b"\xff\xfe\x80", b"\xf0\x9f\x98\x80abcde", b"a\\b"]
    browser.open("file://" + page_for(folder, "predict-folds", transcript_of(b"1009\n" + b" ".join(odd) + b"\n")) + "#step=0")
    browser.click("#practice-switch")
    for step, (word, questions) in enumerate(zip(odd, questions_of(1009, odd)), 1):
        shown = browser.evaluate("document.getElementById('practice-fold').textContent")
        check.expect("the fold of %r" % word, re.search(r"folds to ([\d,]+);", shown).group(1).replace(",", ""),
                     str(dialogue_model.fold(word)))
        for label, want in questions:
            if want is not None:
                typed_answer(browser, "taken" if label.startswith("at slot") else "0")
        browser.press("Enter")  # on Next

    # A long session is recorded by its size, not its words.
    long_words = [b"w%d" % k for k in range(60)]
    transcript = transcript_of(b"1009\n" + b" ".join(long_words) + b"\n")
    browser.open("file://" + page_for(folder, "predict-long", transcript) + "#step=0")
    browser.click("#practice-switch")
    browser.type(str(dialogue_model.my_hash(b"w0", 1009)))
    browser.press("Enter")
    lines = browser.evaluate("document.getElementById('practice-record').textContent").split("\n")
    check.expect("a long session's record names its size", lines[1],
                 "Session: M = 1009; 60 words read, %s bytes of transcript" % format(len(transcript), ","))
    check.expect("and counts the steps answered", lines[2], "Steps answered: 0 of 60")


def typed_answer(browser, text):
    """text typed into the answer field and sent with Enter."""
    browser.evaluate("(() => { const f = document.getElementById('practice-answer'); f.focus(); f.value = %s; })()"
                     % json.dumps(text))
    browser.press("Enter")


def right_answers(questions):
    """What a learner who knows the rules types for a step's questions, in order."""
    return ["It aborts" if want == "aborts" else str(want) for _, want in questions if want is not None]


SEEN = """(() => {
  // The document's text with no style applied: every text node but the scripts'.
  const textOf = (root) => { const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT); let text = '', node;
    while ((node = walker.nextNode())) if (!node.parentElement.closest('script, style')) text += node.textContent + ' ';
    return text.replace(/\\s+/g, ' '); };
  const shown = (e) => e && getComputedStyle(e).display !== 'none' && !e.closest('[hidden]');
  const rows = [...document.querySelectorAll('#cells [role=row]')].map((row) => [row.dataset.slot,
    row.title.replace(/[\u2068\u2069]/g, ''), [...row.querySelectorAll('[role=cell]')].map(
      (c) => (c.getAttribute('aria-label') || c.textContent).trim()).join(' ').trim()]);
  return { step: document.body.dataset.step, predicting: document.body.classList.contains('predicting'), rows,
           text: document.body.innerText, all: textOf(document.body),
           answers: document.getElementById('practice-answers').innerText, record: document.getElementById('practice-record').textContent,
           session: ['summary', 'ending', 'chart-section', 'figures-section', 'cost-section'].filter(
             (id) => shown(document.getElementById(id))),
           written: ['summary', 'ending', 'chart', 'histogram', 'figures'].filter((id) => document.getElementById(id).textContent) }; })()"""


def check_predict_keeps_outcome(check, folder, browser):
    """Answered right throughout, step by step, sessions that store, walk
    long and abort: before each step is answered its cells read as the
    table the step found, and nothing tells the walk's length; until every
    step is answered nothing tells the session's outcome, in the page, in
    the document's text with no style, or in the handout."""
    cases = [
        (10, b"cat act tac".split()),
        (7, b"cat act tac dog god odg cat x y z".split()),
        # Thirteen words fill 13 slots, walking further each time; the fourteenth aborts.
        (13, [b"w%d" % k for k in range(14)]),
    ]
    for M, words in cases:
        asked_steps = questions_of(M, words)
        tables = tables_after(M, words)
        name = "M = %d, %d words" % (M, len(words))
        browser.open("file://" + page_for(folder, "keeps-%d" % M, transcript_of(b"%d\n" % M + b" ".join(words) + b"\n")) + "#step=0")
        browser.click("#practice-switch")
        outcomes = 0  # steps answered, whose sentence the handout may tell
        for step, questions in enumerate(asked_steps, 1):
            before = tables[step - 1]
            seen = browser.evaluate(SEEN)
            check.expect("%s, step %d asked: every cell reads as the table before the step" % (name, step),
                         seen["rows"], [[str(slot), "slot %d: %s" % (slot, before.get(slot, "free")), before.get(slot, "free")]
                                        for slot in range(M)])
            answers = right_answers(questions)
            skipped = any(want is None for _, want in questions)
            for k, answer in enumerate(answers):
                typed_answer(browser, answer)
                seen = browser.evaluate(SEEN)
                last = k == len(answers) - 1
                recorded = seen["record"].split("Step %d, " % step)[1].split("\nS")[0]
                check.expect("%s, step %d, answer %d of %d: the probes not asked said only once the step is answered"
                             % (name, step, k + 1, len(answers)),
                             ["not asked" in seen["answers"], "not asked" in recorded], [last and skipped] * 2)
            outcomes += 1
            whole = step == len(asked_steps)
            check.expect("%s, step %d answered: the session's summary, ending, figures and charts %s" %
                         (name, step, "shown, every step answered" if whole else "not written"),
                         (seen["session"], seen["written"]),
                         (["summary", "ending", "chart-section", "figures-section", "cost-section"],
                          ["summary", "ending", "chart", "histogram", "figures"]) if whole else ([], []))
            if not whole:
                for told in (r"\d stores?\b", "collisions:", "Longest walk", "Walks were", "not saved"):
                    check.expect("%s, step %d answered: %r nowhere in the document" % (name, step, told),
                                 bool(re.search(told, seen["text"]) or re.search(told, seen["all"])), False)
            if step in (1, len(asked_steps)):
                browser.click("#handout-switch")
                handout = browser.evaluate("document.getElementById('handout').textContent")
                browser.click("#handout-switch")
                check.expect("%s, step %d answered: the handout tells the steps answered only" % (name, step),
                             len(re.findall(r"stored at \d+|aborted after", handout)), outcomes)
            if step == 1 and browser.prints:
                _, _, printed, _ = pdf_facts(folder, "keeps-%d" % M, browser.print_pdf(preferCSSPageSize=True))
                check.expect("%s, step 1 answered: the printed step tells nothing of the later steps" % name,
                             [told for told in ("stores", "collisions:", "Longest walk") if told in printed], [])
            if step < len(asked_steps):
                browser.click("#next")


ROUTES = {
    "Next": "document.getElementById('next').click()",
    "Last": "document.getElementById('last').click()",
    "Right": "document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }))",
    "End": "document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }))",
    "the slider": "(() => { const s = document.getElementById('slider'); s.max = 9; s.value = 3; "
                  "s.dispatchEvent(new Event('input', { bubbles: true })); })()",
    "#step=3": "location.hash = '#step=3'",
    "Play": "document.getElementById('play').click()",
    "Next probe": "document.getElementById('next-probe').click()",
    ".": "document.body.dispatchEvent(new KeyboardEvent('keydown', { key: '.', bubbles: true }))",
}


def check_no_route_past(check, folder, browser):
    """Predict mode on at the start, step 1 not answered: no control, key,
    link or print goes past it, or shows any later step's outcome."""
    M, words = 10, [b"cat", b"act", b"tac"]
    page = page_for(folder, "routes", transcript_of(b"10\ncat act tac\n"))
    look = """(() => ({ step: document.body.dataset.step, cells: document.querySelectorAll('#cells .cell.taken').length,
                 text: document.body.innerText }))()"""
    for name, route in ROUTES.items():
        browser.open("file://%s?%s#step=0" % (page, re.sub(r"\W", "", name)))
        browser.click("#practice-switch")
        browser.evaluate(route)
        browser.evaluate("new Promise((done) => setTimeout(done, 600))", wait=True)
        seen = browser.evaluate(look)
        check.expect("predict mode, step 1 not answered: %s stays at step 1, the table empty" % name,
                     (seen["step"], seen["cells"], "not saved" in seen["text"] or "Stored in" in seen["text"]), ("1", 0, False))
    # The handout: step 1 and on as a worksheet, no table but the first's, no outcome.
    browser.open("file://%s?handout#step=0" % page)
    browser.click("#practice-switch")
    browser.click("#handout-switch")
    handout = browser.evaluate("document.getElementById('handout').textContent")
    check.expect("the handout in predict mode is a worksheet", (handout.count("Home slot:"), "stored at" in handout,
                 "aborted" in handout, handout.count("It folds to")), (3, False, False, 3))
    if browser.prints:
        _, _, printed, _ = pdf_facts(folder, "worksheet", browser.print_pdf(preferCSSPageSize=True))
        check.expect("the worksheet printed: the words, no outcome",
                     ["cat" in printed, "tac" in printed, "not saved" in printed, "collides" in printed], [True, True, False, False])
    # Switched on at step 2, the page asks from step 3; switched off, the
    # steps not answered are written in the record as shown first.
    browser.open("file://%s?middle#step=2" % page)
    browser.click("#practice-switch")
    seen = state(browser)
    check.expect("switched on at step 2: asks step 3", (seen["step"], seen["question"]), ("3", "Its home slot?"))
    browser.click("#practice-switch")
    browser.click("#practice-switch")
    record = browser.evaluate("document.getElementById('practice-record').textContent")
    check.expect("off and on again: the record says what was shown first",
                 [line for line in record.split("\n") if "shown" in line],
                 ["Steps 1, 2 were shown, not asked: predict mode was switched on after them",
                  "Step 3 was shown before it was answered: not scored as right"])


IN_SIGHT = """(() => {
  const question = document.getElementById('practice-question').getBoundingClientRect();
  const cell = document.querySelector('#cells .cell.home').getBoundingClientRect();
  const inSight = (r) => r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
  const top = document.elementFromPoint(question.left + 5, question.top + question.height / 2);
  return [inSight(question), inSight(cell), Boolean(top && top.closest('#practice-form'))]; })()"""


def check_predict_in_sight(check, folder, browser):
    """The question, the fold and the table the step found in sight together,
    nothing sticky over the question: at a desk's size with no scrolling, at
    a phone's once the question is scrolled to."""
    page = page_for(folder, "in-sight", transcript_of(b"10\ncat act tac\n"))
    for width, height, scroll in ((1280, 800, False), (390, 844, True)):
        browser.viewport(width, height)
        browser.open("file://%s?%d#step=1" % (page, width))
        browser.click("#practice-switch")
        typed_answer(browser, str(dialogue_model.my_hash(b"act", 10)))
        if scroll:
            browser.evaluate("document.getElementById('practice-fold').scrollIntoView()")
        check.expect("%d x %d: the question and the home slot's cell in sight, the question uncovered" % (width, height),
                     browser.evaluate(IN_SIGHT), [True, True, True])
    browser.reset_viewport()


def check_abort_typed(check, folder, browser):
    """The last question of an aborting step answered in the words it offers,
    as people type them, and in words that are no answer."""
    words = b"cat act cat tac".split()
    page = page_for(folder, "abort-typed", transcript_of(b"10\n" + b" ".join(words) + b"\n"))
    tac = questions_of(10, words)[3]
    cases = [("It aborts", True), ("it aborts.", True), ("\u201cIt aborts\u201d", True), ("ABORTS", True),
             ("abort", True), ("it  aborts", True), ("it", False), ("7x", False), ("aborts 7", False)]
    for k, (text, taken) in enumerate(cases):
        # Switched on at step 3, predict mode asks from step 4.
        browser.open("file://%s?%d#step=3" % (page, k))
        browser.click("#practice-switch")
        for answer in right_answers(tac)[:-1]:
            typed_answer(browser, answer)
        typed_answer(browser, text)
        got = browser.evaluate("""[[...document.querySelectorAll('#practice-answers li')].pop().textContent,
                                  document.getElementById('practice-said').textContent]""")
        check.expect("%r typed for the abort" % text, got[0] if taken else got[1],
                     "ends at: it aborts \u2014 right" if taken else "A slot is a number from 0 to 9, or \u201cit aborts\u201d.")


def pdf_facts(folder, name, pdf):
    """The PDF's page count, its text, and for each page whether anything is drawn on it."""
    path = os.path.join(folder, name + ".pdf")
    with open(path, "wb") as file:
        file.write(pdf)
    info = subprocess.run(["pdfinfo", path], stdout=subprocess.PIPE, check=True).stdout.decode()
    pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    size = re.search(r"^Page size:.*\((\w+)\)", info, re.M)
    text = subprocess.run(["pdftotext", "-layout", path, "-"], stdout=subprocess.PIPE, check=True).stdout.decode()
    subprocess.run(["pdftoppm", "-r", "20", "-gray", path, os.path.join(folder, name)], check=True)
    inked = []
    for image in sorted(f for f in os.listdir(folder) if f.startswith(name + "-") and f.endswith(".pgm")):
        with open(os.path.join(folder, image), "rb") as file:
            pixels = file.read().split(b"\n", 3)[3]  # P5, the size, the depth, the pixels
        inked.append(sum(1 for p in pixels if p < 128) > 50)
    return pages, size.group(1) if size else None, text, inked


def words_homed(M, count, wanted):
    """count distinct short words whose home slots in a table of M slots are wanted(home)."""
    found = []
    for a in range(0x61, 0x7B):
        for b in range(0x61, 0x7B):
            for c in range(0x61, 0x7B):
                word = bytes((a, b, c))
                if wanted(dialogue_model.my_hash(word, M)):
                    found.append(word)
                    if len(found) == count:
                        return found
    raise ValueError("too few words")


def pdf_drawn_text(folder, name):
    """The text of the PDF pdf_facts wrote as name, in the order it was drawn,
    with its white space made single spaces: a cell's lines come together,
    so a word wrapped in its cell reads whole with the spaces taken out."""
    raw = subprocess.run(["pdftotext", "-raw", os.path.join(folder, name + ".pdf"), "-"],
                         stdout=subprocess.PIPE, check=True).stdout.decode()
    return " ".join(raw.split())


def pdf_table_text(folder, name):
    """The text of the table of the PDF pdf_facts wrote as name (what lies
    between the headings "The table" and the next one), read down each of
    its columns of text: a word wrapped in its cell reads whole, its pieces
    together, with no spaces."""
    out = subprocess.run(["pdftotext", "-bbox", os.path.join(folder, name + ".pdf"), "-"],
                         stdout=subprocess.PIPE, check=True).stdout.decode()
    words = [(float(x), float(y), html.unescape(t)) for x, y, t in
             re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>', out)]
    heading = lambda first, second: [y for (_, y, a), (_, y2, b) in zip(words, words[1:]) if (a, b) == (first, second) and y == y2]
    top = heading("The", "table")[0]
    bottom = min(y for y in heading("This", "step") + heading("Load", "factor") if y > top)
    columns = {}
    for x, y, text in words:
        if top < y < bottom:
            columns.setdefault(round(x), []).append((y, text))
    return " ".join("".join(t for _, t in sorted(column)) for _, column in sorted(columns.items()))


def printed_path(text):
    """The walk listed in a printed step's text: (home, [(order, slot)...]
    before the count of those left out, that count, the last's order and
    slot), or None when it says no count."""
    found = re.search(r"home (\d+)((?: \d+ \d+)*) \u2026 ([\d,]+) more, the last (\d+) (\d+)", text)
    if not found:
        return None
    pairs = [int(n) for n in found.group(2).split()]
    return (int(found.group(1)), list(zip(pairs[::2], pairs[1::2])), int(found.group(3).replace(",", "")),
            int(found.group(4)), int(found.group(5)))


# Under print media at A4's width less its margins (190 mm), each swatch of
# the table's legend and the first letter of its label: [label, on one
# line, the gap between them in ems of the label's type].
LEGEND_PAIRS = """[...document.querySelectorAll('#table-section > .legend .key')].map((key) => {
  const text = key.nextSibling, label = text.textContent.trim(), at = text.textContent.indexOf(label[0]);
  const range = document.createRange();
  range.setStart(text, at);
  range.setEnd(text, at + 1);
  const k = key.getBoundingClientRect(), c = range.getClientRects()[0];
  const em = parseFloat(getComputedStyle(key.parentNode).fontSize);
  return [label, Math.abs((k.top + k.bottom) / 2 - (c.top + c.bottom) / 2) < k.height / 2, (c.left - k.right) / em];
})"""

# The handout's tables, a told step each: its cells' slots in order, and
# for what stands between two of them, minus the count it says.
HANDOUT_ROWS = """[...document.querySelectorAll('#handout .handout-step')].filter((b) => b.querySelector('h3').textContent.includes(':'))
  .map((block) => [...block.querySelectorAll('[role=table] > *')].map((e) => e.classList.contains('handout-cell')
    ? Number(e.querySelector('.slot').textContent) : -Number(e.textContent.replace(/,/g, '').match(/\\d+/)[0])))"""


def check_print_in_full(check, folder, browser, small):
    """What nothing on paper can be pointed at to show: words whole in their
    cells, wrapped; a long walk's first locations, how many more and its last;
    the step's lines; the legend's swatches beside their labels; and the
    handout of a table of more than 100 slots with the slots around each walk."""
    # Sixteen words of 14 letters in 17 slots, none a prefix of another.
    words = [b"joobcatalogue" + bytes((0x61 + k,)) for k in range(16)]
    long_words = page_for(folder, "print-words", transcript_of(b"17\n" + b" ".join(words) + b"\n"))
    browser.open("file://%s#step=15" % long_words)
    pages, size, _, inked = pdf_facts(folder, "words-15", browser.print_pdf(preferCSSPageSize=True, printBackground=True))
    check.expect("16 words of 14 letters, step 15: one A4 page", (pages, size, inked), (1, "A4", [True]))
    cells = pdf_table_text(folder, "words-15")
    stored = [w.decode() for w, (_, _, slot) in zip(words[:15], walks(17, words[:15])) if slot is not None]
    check.expect("step 15: each word stored printed whole in its cell", [w for w in stored if w not in cells], [])
    check.expect("step 15: no word cut short in the cells", re.findall(r"joob\w*\u2026", cells), [])
    browser.click("#handout-switch")
    pages, size, _, inked = pdf_facts(folder, "words-handout", browser.print_pdf(preferCSSPageSize=True, printBackground=True))
    last = pdf_drawn_text(folder, "words-handout").split("Step 16 of 16", 1)[-1].replace(" ", "")
    check.expect("the handout of 16 long words: the last step's table holds each word whole",
                 (size, all(inked), [w.decode() for w in words if w.decode() not in last]), ("A4", True, []))

    # The abort of cat act cat tac in M = 10: tac walks 2, 7, 2, 7, ... 999 locations.
    home, probes, _ = walks(10, b"cat act cat tac".split())[3]
    browser.open("file://%s?lines#step=4" % small)
    pdf_facts(folder, "abort-10", browser.print_pdf(preferCSSPageSize=True, printBackground=True))
    text = pdf_drawn_text(folder, "abort-10")
    path = printed_path(text)
    check.expect("M = 10, the abort: its first locations in order, how many more, and its last",
                 path and (path[0], all(slot == probes[order - 1] for order, slot in path[1]),
                           [order for order, _ in path[1]] == list(range(1, len(path[1]) + 1)),
                           len(path[1]) + path[2] + 1, path[3:]),
                 (home, True, True, len(probes), (len(probes), probes[-1])))
    # Slot 7 is walked at every odd order, 1 to 999: 500 times, the last the abort's.
    check.expect("M = 10, the abort: the last location's badge printed whole", "1\u2026999 \u00d7500 abort" in text, True)

    # M = 1003: 999 slots along the ring from 0 taken, then a word at home 0
    # looks at them all and writes its 999th location, slot 983, free.
    M = 1003
    ring = dialogue_model.walk(0, M, 999)
    ring_words = dialogue_model.words_with_slots(ring, M)
    last_word = next(w for w in words_homed(M, 20, lambda h: h == 0) if w not in ring_words)
    page = page_for(folder, "print-limit", transcript_of(b"%d\n" % M + b" ".join(ring_words + [last_word]) + b"\n"))
    home, probes, slot = walks(M, ring_words + [last_word])[-1]
    browser.open("file://%s#step=1000" % page)
    pages, size, _, inked = pdf_facts(folder, "limit", browser.print_pdf(preferCSSPageSize=True, printBackground=True))
    text = pdf_drawn_text(folder, "limit")
    path = printed_path(text)
    check.expect("M = 1003, the limit met: one A4 page", (pages, size, inked, slot), (1, "A4", [True], None))
    check.expect("M = 1003, the limit met: the first locations, how many more, and the last, slot %d" % probes[-1],
                 path and (path[0], all(s == probes[o - 1] for o, s in path[1]), len(path[1]) + path[2] + 1, path[3:]),
                 (home, True, 999, (999, probes[-1])))
    check.expect("M = 1003, the limit met: the last location said to be free",
                 probes[-1] not in ring and "slot %d, was looked at (it is free" % probes[-1] in text, True)
    # The step's lines: the first probes and the last, and how many between.
    shown = re.findall(r"Possible probe location = (\d+)", text)
    between = re.search(r"\[\u2026 ([\d,]+) more probe locations", text)
    check.expect("M = 1003, the limit met: the step's lines, the first and last probes and the count between",
                 [dialogue_model.probing(1).decode().strip() in text, dialogue_model.probing(999).decode().strip() in text,
                  shown[:1] + shown[-1:] == [str(probes[0]), str(probes[-1])],
                  bool(between) and len(shown) + int(between.group(1).replace(",", "")) == len(probes),
                  dialogue_model.abort(last_word).decode().split("\n")[1].strip() in text],
                 [True, True, True, True, True])
    # A short walk's lines whole: act in M = 10, home 7, then 2.
    browser.open("file://%s?short#step=2" % small)
    pdf_facts(folder, "lines-2", browser.print_pdf(preferCSSPageSize=True, printBackground=True))
    text = pdf_drawn_text(folder, "lines-2")
    check.expect("step 2 of cat act cat tac: its lines printed",
                 [line.decode().strip() in text for line in (dialogue_model.hashed(7), dialogue_model.collision(b"act", b"cat"),
                                                             dialogue_model.probing(1), dialogue_model.probe_location(2),
                                                             dialogue_model.probe_stored(b"act", 2))], [True] * 5)

    # The legend as it prints: every swatch on its label's line, just before it.
    browser.viewport(718, 1000)
    browser.emulate_media("print")
    try:
        browser.open("file://%s?legend#step=2" % small)
        pairs = browser.evaluate(LEGEND_PAIRS)
    finally:
        browser.emulate_media("")
        browser.reset_viewport()
    # Beside: on its label's line, within half an em of it.
    check.expect("the printed legend: each swatch beside its label", [p[0] for p in pairs if not (p[1] and 0 <= p[2] <= 0.5)], [])
    check.expect("the printed legend: every label", len(pairs), 7)

    # The handout of a table of 200 slots: twelve words homed at 0, the last
    # walking 0, 5, ..., 55, and words at homes of their own.
    words = words_homed(200, 12, lambda h: h == 0) + words_homed(200, 6, lambda h: h in (7, 100, 101, 150, 198, 199))
    handout = page_for(folder, "print-handout-200", transcript_of(b"200\n" + b" ".join(words) + b"\n"))
    browser.open("file://" + handout)
    browser.click("#handout-switch")
    rows = browser.evaluate(HANDOUT_ROWS)
    pages, size, _, _ = pdf_facts(folder, "handout-200", browser.print_pdf(preferCSSPageSize=True, printBackground=True))
    steps_on = [len(re.findall(r"Step \d+ of %d:" % len(words), subprocess.run(
        ["pdftotext", "-f", str(k), "-l", str(k), os.path.join(folder, "handout-200.pdf"), "-"],
        stdout=subprocess.PIPE, check=True).stdout.decode())) for k in range(1, pages + 1)]
    check.expect("the handout of M = 200 on A4, a step or more on every page, each step once",
                 (size, min(steps_on) > 0, sum(steps_on), len(rows)), ("A4", True, len(words), len(words)))
    wrong = []
    for step, (row, (home, probes, stored)) in enumerate(zip(rows, walks(200, words)), 1):
        walk = [home] + probes
        printed = [s for s in row if s >= 0]
        covered, gaps, fits = set(printed), False, True
        for k in range(1, len(row)):
            if row[k] >= 0 and row[k - 1] >= 0:
                fits = fits and row[k] == row[k - 1] + 1
            elif row[k] < 0:
                gaps = True
                a, b = row[k - 1], row[k + 1] if k + 1 < len(row) else -1
                fits = fits and a >= 0 and b > a and -row[k] == b - a - 1
                covered.update(range(a + 1, max(a + 1, b)))
        around = gaps or any(s not in walk for s in printed)
        if not (fits and set(walk) <= covered and home in printed and stored in printed and around):
            wrong.append((step, row))
    check.expect("the handout of M = 200: each step's walk among the slots around it, what is left out counted", wrong, [])


def check_print(check, folder, browser):
    small = page_for(folder, "print-small", transcript_of(b"10\ncat act cat tac\n"))
    large = page_for(folder, "print-large", transcript_of(b"200003\ncat act tac dog\n"))
    # The step of a walk, the abort with its 1000 locations, a large table's map and window.
    for name, page, step in (("small", small, 2), ("small", small, 4), ("large", large, 2)):
        browser.open("file://%s?%d#step=%d" % (page, step, step))
        pages, size, text, inked = pdf_facts(folder, "step-%s-%d" % (name, step),
                                             browser.print_pdf(preferCSSPageSize=True, printBackground=True))
        what = "step %d of the %s session" % (step, name)
        check.expect(what + " prints on one A4 page", (pages, size, inked), (1, "A4", [True]))
        for shown in ("Step %d of 4" % step, "The table", "Load factor", "Figures", "Longest walk", "multiple of 5"):
            check.expect("the printed %s holds %r" % (what, shown), shown in text, True)
        for control in ("Play", "Predict mode", "Speed", "Print"):
            check.expect("no %r control printed for %s" % (control, what), control in text, False)

    # Tables too large to print whole: each step still on one page, its
    # walk's slots among those printed, the word in the one it went to.
    words = lambda n: [b"w%d" % k for k in range(n)]
    cases = [("M = 100, 17 words", [(100, words(17))], 17),
             ("M = 400, 300 words", [(400, words(300))], 300),
             ("M = 1000, 300 words", [(1000, words(300))], 300),
             ("M = 1000, 300 words, a walk in the middle", [(1000, words(300))], 123),
             ("M = 1,024, 900 words", [(1024, words(900))], 900),
             ("M = 1,000,003, 7 words", [(1000003, b"cat act tac dog god odg home".split())], 7),
             # Eight words whose home slot is 0: the eighth walks past seven.
             ("M = 60, a walk past seven", [(60, words_homed(60, 8, lambda home: home == 0))], 8),
             # The 201st word homed in the chain of slot 0, its 200 slots taken, aborts.
             ("an abort in M = 1000", [(1000, words_homed(1000, 201, lambda home: home % 5 == 0))], 201),
             ("side by side, M = 100 and M = 400", [(100, words(17)), (400, words(30))], 17),
             ("side by side, M = 1000 and M = 1,000,003", [(1000, words(300)), (1000003, words(7))], 300),
             # A map and a long walk beside a small table's abort.
             ("side by side, M = 2,003 and M = 30", [(2003, words(1900)), (30, words(40))], 1900)]
    for k, (name, sessions, step) in enumerate(cases):
        transcripts = [transcript_of(b"%d\n" % M + b" ".join(w) + b"\n") for M, w in sessions]
        page = page_for(folder, "print-%d" % k, *transcripts)
        browser.open("file://%s#step=%d" % (page, step))
        pages, size, text, inked = pdf_facts(folder, "large-%d" % k,
                                             browser.print_pdf(preferCSSPageSize=True, printBackground=True))
        check.expect(name + ": step %d prints on one A4 page" % step, (pages, size, inked), (1, "A4", [True]))
        for M, w in sessions:
            rules = walks(M, w)
            home, probes, stored = rules[min(step, len(rules)) - 1]
            found = re.findall(r"\d[\d,]*", text)
            check.expect(name + ": M = %d, the walk's home slot and its end printed" % M,
                         [str(home) in found, str(stored if stored is not None else probes[-1]) in found], [True, True])


    # The handout: every step of a session of 40 steps, a few to a page.
    words = [b"w%02d" % k for k in range(40)]
    handout = page_for(folder, "print-handout", transcript_of(b"101\n" + b" ".join(words) + b"\n"))
    browser.open("file://" + handout)
    browser.click("#handout-switch")
    pages, size, text, inked = pdf_facts(folder, "handout", browser.print_pdf(preferCSSPageSize=True, printBackground=True))
    check.expect("the handout on A4, a few steps to a page", (size, 3 <= 40 / pages <= 10, all(inked)), ("A4", True, True))
    check.expect("every step in the handout, in order",
                 [int(n) for n in re.findall(r"Step (\d+) of 40", text)], list(range(1, 41)))
    rules = walks(101, words)
    home, probes, stored = rules[-1]
    check.expect("the last step told in the handout",
                 ("w39: home slot %d" % home) in text.replace("\u2068", "").replace("\u2069", "") and
                 ("stored at %d" % stored) in text, True)
    longer = page_for(folder, "print-long", transcript_of(b"101\n" + b" ".join(words) + b" w40\n"))
    browser.open("file://" + longer)
    check.expect("no handout of 41 steps", browser.evaluate("document.getElementById('handout-switch').disabled"), True)

    # The predict-mode record, printed alone.
    browser.open("file://" + small + "?record#step=0")
    browser.click("#practice-switch")
    browser.type("7")
    browser.press("Enter")
    browser.evaluate("document.body.classList.add('print-record')")
    pages, size, text, inked = pdf_facts(folder, "record", browser.print_pdf(preferCSSPageSize=True, printBackground=True))
    check.expect("the record prints alone, on one page",
                 (pages, "hashprobe predict mode: a record" in text, "home slot: 7 - right" in text, "The table" in text),
                 (1, True, True, False))

    check_print_in_full(check, folder, browser, small)


def tables_after(M, words):
    """The table after each step by the rules, {slot: word}, step 0 first."""
    states, keys = [{}], {}
    for word, (home, probes, stored) in zip(words, walks(M, words)):
        if stored is not None:
            keys.setdefault(stored, word.decode())
        states.append(dict(keys))
    return states


def walk_clusters(M, table):
    """The clusters of taken slots along the walk order (the chains c, c + 5,
    c + 10, ... mod M, each a ring): how many, and the longest one's length."""
    runs = []
    for chain in dialogue_model.walk_order(M):
        ring = [slot in table for slot in chain]
        if all(ring):
            runs.append(len(ring))
            continue
        free = ring.index(False)
        run = 0
        for taken in ring[free:] + ring[:free] + [False]:
            if taken:
                run += 1
            elif run:
                runs.append(run)
                run = 0
    return len(runs), max(runs, default=0)


def check_side_by_side(check, folder, browser, axe):
    """Sessions of different lengths and sizes stepped together: step k of
    each, the shorter one at its end; its table, its lit path, its line on
    the chart and its figures."""
    first_words = b"cat act cat tac dog god five".split()
    cases = [(100, first_words, 101, b"cat act tac".split()),
             (11, b"cat act".split(), 200003, b"cat act tac dog".split())]
    for M1, words1, M2, words2 in cases:
        page = page_for(folder, "pair-%d-%d" % (M1, M2), transcript_of(b"%d\n" % M1 + b" ".join(words1) + b"\n"),
                        transcript_of(b"%d\n" % M2 + b" ".join(words2) + b"\n"))
        name = "M = %d and M = %d" % (M1, M2)
        walks1, walks2 = walks(M1, words1), walks(M2, words2)
        steps1, steps2 = len(walks1), len(walks2)
        last = max(steps1, steps2)
        tables1, tables2 = tables_after(M1, words1), tables_after(M2, words2)
        browser.open("file://" + page + "#step=0")
        if axe is not None:
            check.expect(name + ": no serious or critical axe violations", serious_violations(browser, axe), [])
        check.expect(name + ": the controls go to the longer session's end",
                     browser.evaluate("document.getElementById('slider').max"), str(last))
        for k in range(last + 1):
            if k:
                browser.press("ArrowRight")
            got = browser.evaluate("""(() => {
              const words = (id) => Object.fromEntries([...document.querySelectorAll('#' + id + ' .cell')]
                .filter((c) => c.classList.contains('taken')).map((c) => [c.dataset.slot, c.querySelector('.word').textContent]));
              const lit = (id) => Object.fromEntries([...document.querySelectorAll('#' + id + ' .cell[data-order]')]
                .map((c) => [c.dataset.slot, c.dataset.order]));
              return [document.body.dataset.step, words('cells'), words('cells-2'), lit('cells-2'),
                      document.getElementById('second-step').textContent]; })()""")
            own2 = min(k, steps2)
            want_lit = {}
            if own2:
                home, probes, stored = walks2[own2 - 1]
                for order, slot in enumerate([home] + probes):
                    want_lit.setdefault(str(slot), []).append(str(order))
                want_lit = {slot: " ".join(orders) for slot, orders in want_lit.items()}
            shown2 = {str(slot): word for slot, word in tables2[own2].items()}
            if M2 > 1024:  # a window of slots around the step
                shown2 = {slot: word for slot, word in shown2.items() if slot in got[2]}
                want_lit = {slot: order for slot, order in want_lit.items() if slot in got[3]}
            check.expect("%s, step %d: both tables at their own step" % (name, k), got[:4],
                         [str(k), {str(slot): word for slot, word in tables1[min(k, steps1)].items()}, shown2, want_lit])
            if k > steps2:
                check.expect("%s, step %d: the shorter session says it ended" % (name, k),
                             "ended at step %d" % steps2 in got[4], True)
            # The live region: past the first session's end, that it ended, not its last step again.
            live = browser.evaluate("document.getElementById('step-said').textContent")
            first_part = live.split(" Second table: ")[0]
            if k > steps1:
                check.expect("%s, step %d: the live region says the first session ended" % (name, k),
                             (first_part, live.count("ended at step")),
                             ("Step %d: the first table ended at step %d, shown as it ended." % (k, steps1), 1 + (k > steps2)))
        # The sentences of the walk view and of the walks' cost name the table they are of.
        # A session is named by its transcript's path as given: page_for's name-0.txt and name-1.txt.
        first_name = page[:-len(".html")] + "-0.txt"
        sentences = browser.evaluate("""[document.getElementById('cost-verdict').textContent,
          document.getElementById('cost-load').textContent, document.getElementById('walk-intro').textContent,
          ...[...document.querySelectorAll('#walk-figures li')].map((li) => li.textContent)]""")
        check.expect(name + ": each sentence on walks names the first table",
                     [text for text in sentences if not text.startswith("The first table, %s: " % first_name)], [])
        verdict = sentences[0]
        check.expect(name + ": the verdict on walks tells the second table's too",
                     verdict.count("The second table, %s-1.txt: Walks were" % page[:-len(".html")]), 1)
        # Predict mode is off here, and the page says why.
        why = browser.evaluate("""(() => { const button = document.getElementById('practice-switch');
          const note = document.getElementById(button.getAttribute('aria-describedby') || '-');
          return [button.disabled, note ? note.textContent : '', note ? getComputedStyle(note).display !== 'none' : false]; })()""")
        check.expect(name + ": predict mode off, the reason shown beside its switch",
                     (why[0], "two sessions" in why[1], why[2]), (True, True, True))
        browser.press("Home")
        check.expect(name + ": Home takes both back", browser.evaluate(
            "[document.body.dataset.step, document.querySelectorAll('#cells-2 .cell[data-order]').length]"), ["0", 0])
        chart = browser.evaluate("""(() => { const line = document.querySelector('#chart .second-load');
          return line ? line.getAttribute('points').split(' ').length : 0; })()""")
        check.expect(name + ": the second load factor line, a point a step", chart, steps2 + 1)
        stores2 = sum(1 for _, _, stored in walks2 if stored is not None)
        cost = browser.evaluate("[...document.querySelectorAll('#cost-chart .second-mean')]"
                                ".map((line) => line.getAttribute('points').split(' ').length)")
        check.expect(name + ": the second session's mean walk on the walk-length chart, a point a store", cost, [stores2])
        figures = browser.evaluate("""Object.fromEntries([...document.querySelectorAll('#figures-both tbody tr')]
          .map((r) => [r.cells[0].textContent, [r.cells[1].textContent, r.cells[2].textContent]]))""")
        stores = lambda w: sum(1 for _, _, stored in w if stored is not None)
        clusters = [walk_clusters(M, tables[-1]) for M, tables in ((M1, tables1), (M2, tables2))]
        longest = figures.get("Longest cluster along the walk") or ["", ""]
        check.expect(name + ": the clusters along the walk in two columns",
                     [figures.get("Clusters along the walk"), [cell.split(" (")[0] for cell in longest]],
                     [[str(count) for count, _ in clusters], [format(length, ",") for _, length in clusters]])
        check.expect(name + ": the figures in two columns",
                     [figures.get(f) for f in ("Table size M", "Words read (steps)", "Stores", "Longest walk")],
                     [[format(M1, ","), format(M2, ",")], [str(steps1), str(steps2)],
                      [str(stores(walks1)), str(stores(walks2))],
                      ["%d probe%s" % (max(len(p) for _, p, _ in w), "" if max(len(p) for _, p, _ in w) == 1 else "s")
                       for w in (walks1, walks2)]])
        # A share below 0.1% in two significant digits, never 0.0% for a taken slot.
        share = lambda n, M: ("%.1f" % (100 * n / M) if 100 * n / M >= 0.1 else "%.2g" % (100 * n / M)) + "%"
        check.expect(name + ": the slots taken at the end in two columns, each share written alike",
                     figures.get("Slots taken at the end"),
                     ["%d (%s)" % (len(tables[-1]), share(len(tables[-1]), M)) for M, tables in ((M1, tables1), (M2, tables2))])


def check_second_told_as_first(check, folder, browser):
    """The second session of a page of two is replayed and told by the same
    rules as the first: a session beside itself says, at every step, the
    sentence the first says, a walk back to the word's own slot and a long
    word among them; and a long word of the second table opens whole as
    itself, not as the first session's word of that number."""
    long_word = b"x" * 60
    transcript = transcript_of(b"10\n" + long_word + b" cat act act tac\n")
    page = page_for(folder, "told-twice", transcript, transcript)
    steps = len(walks(10, [long_word] + b"cat act act tac".split()))
    told = []
    for step in range(steps + 1):
        browser.open("file://" + page + "#step=%d" % step)
        told.append(browser.evaluate("""[document.getElementById('step-said').textContent,
                                         document.getElementById('second-step').textContent]"""))
    first = [said.split(" Second table: ")[0] for said, _ in told]
    check.expect("a session beside itself: the live region says the same sentence twice",
                 [said for said, _ in told], [sentence + " Second table: " + sentence for sentence in first])
    check.expect("a session beside itself: the second table's step says the first's sentence",
                 [line for _, line in told][1:], ["Step %d of %d: %s" % (k, steps, first[k]) for k in range(1, steps + 1)])
    check.expect("the second table's walk back to the word's own slot",
                 told[4][1].replace("\u2068", "").replace("\u2069", ""),
                 "Step 4 of 5: act: home slot 7, taken by cat; probe 1 at slot 2 holds the word already; "
                 "stored at 2; load factor 0.4")

    page = page_for(folder, "long-second", transcript_of(b"10\ncat\n"), transcript_of(b"10\n" + long_word + b"\n"))
    browser.open("file://" + page + "#step=1")
    check.expect("a long word of the second table opens whole as itself", browser.evaluate(
        """(() => { const word = document.querySelector('#cells-2 .word.long');
          if (!word) return 'no long word in the second table';
          word.click();
          const box = document.getElementById('whole-word');
          return [box.hidden, document.getElementById('whole-word-text').textContent]; })()"""),
                 [False, long_word.decode()])


def check_map_by_keyboard(check, folder, browser):
    """A large table's map reached with Tab and moved over with the arrow
    keys, a pixel of two slots at a time and a row of 1,000 pixels; a
    window picked by a slot's number. The keys move the map, not the step."""
    words = b"cat act tac dog god odg home".split()
    M = 1000003
    page = page_for(folder, "map-keys", transcript_of(b"%d\n" % M + b" ".join(words) + b"\n"))
    stored = walks(M, words)[-1][2]
    browser.open("file://" + page + "#step=7")
    browser.evaluate("document.activeElement && document.activeElement.blur(); window.focus()")
    reached = []
    for _ in range(30):
        browser.press("Tab")
        reached.append(browser.evaluate("document.activeElement.id"))
    check.expect("Tab reaches the map", "map" in reached, True)
    window = """(() => [document.body.dataset.step, document.getElementById('window-title').textContent,
      [...document.querySelectorAll('#cells .cell')].map((c) => Number(c.dataset.slot))])()"""
    browser.evaluate("document.getElementById('map').focus()")
    # A pixel is two slots (1,000,003 slots in at most a million pixels), a row 1,000 pixels.
    pixel = stored // 2
    for key, to in (("ArrowRight", pixel + 1), ("ArrowDown", pixel + 1001), ("ArrowLeft", pixel + 1000), ("ArrowUp", pixel)):
        browser.press(key)
        step, title, slots = browser.evaluate(window)
        check.expect("%s on the map picks the pixel of slots %d and %d" % (key, 2 * to, 2 * to + 1),
                     [step, title.endswith("picked on the map"), 2 * to in slots and 2 * to + 1 in slots], ["7", True, True])
    for typed, want in (("512994", 512994), ("1,000,002", 1000002)):
        got = browser.evaluate("""(() => { const field = document.getElementById('map-slot');
          if (!field) return null; field.value = %s; field.form.requestSubmit();
          return [...document.querySelectorAll('#cells .cell')].map((c) => Number(c.dataset.slot)); })()""" % json.dumps(typed))
        check.expect("slot %s typed shows the slots around it" % typed, got is not None and want in got, True)
    got = browser.evaluate("""(() => { const field = document.getElementById('map-slot');
      if (!field) return null; field.value = '1000003'; field.form.requestSubmit();
      return document.getElementById('map-caption').textContent; })()""")
    check.expect("a slot past the table's end is refused", got, "A slot is a number from 0 to 1,000,002.")


def strip_said(M, words, step):
    """What a screen reader reads of each cell of the walk order after step,
    by the rules: slot -> text."""
    table = tables_after(M, words)[step]
    path, end, abort = [], None, False
    if step:
        home, probes, stored = walks(M, words)[step - 1]
        path, abort = [home] + probes, stored is None
    said = {}
    for chain in dialogue_model.walk_order(M):
        for position, slot in enumerate(chain):
            if slot in table:
                text = "slot %d: %s" % (slot, table[slot])
            else:
                run = 0  # the taken slots just before it along the chain
                while run < len(chain) and chain[(position - run - 1) % len(chain)] in table:
                    run += 1
                draws = 1 + min(run, dialogue_model.COLLISION_LIMIT - 2)
                text = "slot %d: free, %d %s" % (slot, draws, "home slot ends its walk here" if draws == 1
                                                 else "home slots end their walk here")
            orders = [k for k, visited in enumerate(path) if visited == slot]
            if orders:
                text += ("; walk steps %d\u2026%d" % (orders[0], orders[-1]) if len(orders) > 1
                         else "; home" if orders == [0] else "; probe %d" % orders[0])
                if slot == path[-1]:
                    text += ", abort" if abort else ", stored"
            said[str(slot)] = text
    return said


def check_walk_strip_said(check, folder, browser):
    """The walk order read aloud: which number is the slot, which the count
    of home slots a free slot draws, which the probe."""
    cases = [(7, b"cat act tac dog god odg".split()), (10, b"cat act cat tac".split())]
    for M, words in cases:
        page = page_for(folder, "strip-%d" % M, transcript_of(b"%d\n" % M + b" ".join(words) + b"\n"))
        for step in range(len(words) + 1):
            browser.open("file://%s?%d#step=%d" % (page, step, step))
            got = browser.evaluate("""Object.fromEntries([...document.querySelectorAll('#walk-rows .wcell')].map(
              (c) => [c.dataset.slot, c.textContent.replace(/[\\u2068\\u2069]/g, '')]))""")
            check.expect("M = %d, step %d: the walk order as a screen reader reads it" % (M, step), got,
                         strip_said(M, words, step))


OVERLAPS = """(() => {
  // The boxes of an element's text, clipped to the box that holds it.
  const textBoxes = (element, clip) => {
    if (!element) return [];
    const range = document.createRange();
    range.selectNodeContents(element);
    const c = clip.getBoundingClientRect();
    return [...range.getClientRects()].map((r) => ({ left: Math.max(r.left, c.left), right: Math.min(r.right, c.right),
                                                    top: Math.max(r.top, c.top), bottom: Math.min(r.bottom, c.bottom) }));
  };
  const meet = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
                         Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
  const found = [];
  for (const [cells, badge, texts] of [['#cells .cell, #print-cells .cell', '.badge', ['.slot', '.held']],
                                       ['#walk-rows .wcell', '.wbadge', ['.slot', '.word', '.draws']]]) {
    for (const cell of document.querySelectorAll(cells)) {
      const mark = cell.querySelector(badge);
      if (!mark || getComputedStyle(mark).display === 'none' || !cell.getClientRects().length) continue;
      const box = mark.getBoundingClientRect();
      for (const selector of texts) {
        const element = cell.querySelector(selector);
        if (textBoxes(element, element ? element : cell).some((r) => meet(r, box))) {
          found.push(cell.dataset.slot + ' ' + mark.textContent + ' over ' + selector);
        }
      }
    }
  }
  return found; })()"""


def check_badges_clear(check, folder, browser):
    """A walk's badge never covers the slot's number or its word, in the
    table, in the walk order and printed, at a desktop's width and a phone's."""
    # A word whose home slot holds "app": the home badge on app's cell.
    def onto(last):
        base = b"cat act tac dog god odg".split() + [last]
        slot = walks(11, base)[-1][2]
        return b" ".join(base + [next(w for w in words_homed(11, 50, lambda home: home == slot) if w not in base)])
    cases = [("app", 11, onto(b"app"), 8, 1280, "screen"),
             ("probe", 11, onto(b"probe"), 8, 1280, "screen"),
             ("go", 7, b"cat act tac dog god odg go", 7, 390, "screen"),
             ("tac in slot 512994", 1000003, b"cat act tac dog god odg home", 3, 1280, "print"),
             ("a walk in M = 400", 400, b" ".join(b"w%d" % k for k in range(300)), 300, 1280, "print")]
    for k, (name, M, words, step, width, media) in enumerate(cases):
        page = page_for(folder, "badges-%d" % k, transcript_of(b"%d\n" % M + words + b"\n"))
        browser.viewport(width, 900)
        browser.emulate_media(media)
        try:
            browser.open("file://%s?%s#step=%d" % (page, media, step))
            if media == "print":  # as the page goes to print
                browser.evaluate("window.dispatchEvent(new Event('beforeprint'))")
            check.expect("%s, %s at %d px: no badge over a slot's number or word" % (name, media, width),
                         browser.evaluate(OVERLAPS), [])
        finally:
            browser.emulate_media("")
            browser.viewport(1200, 900)


def check_fold_table(check, folder, browser):
    """The fold table shows a joiner as its escape, never raw, and says it
    scrolls when the window is too narrow for its columns."""
    word = "a\u200db".encode()
    page = page_for(folder, "fold-joiner", transcript_of(b"10\n" + word + b"\n"))
    for width in (1280, 390):
        browser.viewport(width, 900)
        try:
            browser.open("file://%s?%d#step=1" % (page, width))
            got = browser.evaluate("""new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
              const box = document.getElementById('fold-box'), cue = document.getElementById('fold-scroll');
              done([box.scrollWidth > box.clientWidth, Boolean(cue) && getComputedStyle(cue).display !== 'none',
                    [...document.querySelectorAll('#fold-rows td.character')].map((c) => c.textContent)]); })))""", wait=True)
        finally:
            browser.viewport(1200, 900)
        check.expect("at %d px the fold table says it scrolls when it does" % width, got[1], got[0])
        if width == 390:
            check.expect("at 390 px the fold table is wider than the window", got[0], True)
        check.expect("at %d px the joiner's byte shows its escape" % width, got[2],
                     ["a", "U+200D \\u200D, byte 1 of 3", "\u2190 (same character)", "\u2190 (same character)", "b"])


def walk_positions(M, words):
    """Each step's walk as the page steps along it, by the rules: for step
    1 on, for each position (its home slot, each probe location, its end) the
    slot it stands on, the line of the program that says it, and the
    caption of what happens there."""
    steps, table = [], {}
    for step in dialogue_model.steps(M, words):
        word = step.word.decode()
        holds = lambda slot: ("is free" if slot not in table else
                              "holds %s already" % word if table[slot] == word else "holds %s" % table[slot])
        count = len(step.probes)
        positions = [(step.home, "Enter a key word to insert: " + dialogue_model.hashed(step.home).decode().strip(),
                      "Home slot %d %s%s" % (step.home, holds(step.home),
                                             ": a collision." if table.get(step.home, word) != word else "."))]
        for c, slot in enumerate(step.probes, 1):
            aborting = step.slot is None and c == count
            positions.append((slot, dialogue_model.probe_location(slot).decode().strip(),
                              "Probe %d of %d: slot %d %s." % (c, count, slot, "is not looked at: this is the 1,000th collision"
                                                               if aborting else holds(slot))))
        if step.slot is None:
            positions.append((step.probes[-1], "*** Abort infinite loop in hash table after 1000 collisions.  ",
                              "The 1,000th collision: %s is not saved, and the program ends." % word))
        else:
            # A taken home slot is a collision to the program, even when it holds the word itself.
            line = (dialogue_model.probe_stored if step.held else dialogue_model.stored)(step.word, step.slot).decode().strip()
            positions.append((step.slot, line, "Slot %d holds %s already: it is stored there again." % (step.slot, word)
                              if table.get(step.slot) == word else "Slot %d is free: %s is stored there." % (step.slot, word)))
            table.setdefault(step.slot, word)
        steps.append(positions)
    return steps


# Where the page says the walk stands: [step, position, the cell marked
# aria-current=location, the line marked aria-current=step, the caption,
# the slots lit on the walk], read once the page has drawn.
WALK_STANDS = """new Promise((done) => requestAnimationFrame(() => {
  const cell = document.querySelector('#cells [aria-current]'), line = document.querySelector('#transcript [aria-current]');
  const plain = (text) => text.replace(/[\u2068\u2069]/g, '');
  done([Number(document.body.dataset.step), Number(document.body.dataset.position),
        cell && cell.getAttribute('aria-current') === 'location' ? Number(cell.dataset.slot) : null,
        line && line.getAttribute('aria-current') === 'step' ? plain(line.textContent) : null,
        plain(document.getElementById('step-at').textContent),
        [...document.querySelectorAll('#cells .cell.home, #cells .cell.probe, #cells .cell.stored, #cells .cell.abort')].length]);
}))"""


def check_walk_positions(check, folder, browser):
    """Steps along walks a slot at a time, by the keys , and . and by the
    Previous and Next probe buttons: a stored walk, a word met again at home
    and on a walk, and an abort; at each position the slot the walk stands on
    marked in the cells, its line in the step's lines, what happens there in
    words; on past a step's end to the next one's home slot, back from a home
    slot to the step before's end."""
    M, words = 10, [b"cat", b"act", b"cat", b"act", b"tac"]
    walks = walk_positions(M, words)
    page = page_for(folder, "positions", transcript_of(b"10\n" + b" ".join(words) + b"\n"))
    browser.open("file://%s#step=0" % page)
    # The stored walks whole, and the abort's first positions.
    want = [[step, position, slot, line, caption] for step, walk in enumerate(walks, 1)
            for position, (slot, line, caption) in enumerate(walk if step < 5 else walk[:3])]
    seen = []
    for k in range(len(want)):
        if k % 2:
            browser.press(".")
        else:
            browser.evaluate("document.getElementById('next-probe').click()")
        seen.append(browser.evaluate(WALK_STANDS, wait=True)[:5])
    check.expect("on along every walk, from step 0", seen, want)
    back = []
    for k in range(len(want)):
        back.append(browser.evaluate(WALK_STANDS, wait=True)[:5])
        if k % 2:
            browser.press(",")
        else:
            browser.evaluate("document.getElementById('prev-probe').click()")
    check.expect("back along every walk", back, want[::-1])
    check.expect("back from step 1's home slot: the start",
                 browser.evaluate("[document.body.dataset.step, document.getElementById('prev-probe').disabled]"), ["0", True])
    # The abort's end, and its last probe location, never looked at.
    browser.press("End")
    end = [browser.evaluate(WALK_STANDS, wait=True)[:5]]
    browser.press(",")
    end.append(browser.evaluate(WALK_STANDS, wait=True)[:5])
    last = len(walks[4]) - 1
    check.expect("the abort's end, and one back", end,
                 [[5, last, walks[4][last][0], walks[4][last][1], walks[4][last][2]],
                  [5, last - 1, walks[4][last - 1][0], walks[4][last - 1][1], walks[4][last - 1][2]]])
    browser.press("End")
    check.expect("Next probe at the last end goes nowhere",
                 browser.evaluate("document.getElementById('next-probe').disabled"), True)
    # Short of its end the table is the one the step found, the walk lit to where it stands.
    browser.open("file://%s#step=2" % page)
    browser.press(",")
    browser.press(",")
    at = browser.evaluate(WALK_STANDS, wait=True)
    cells = browser.evaluate("[...document.querySelectorAll('#cells .cell')].map((c) => c.querySelector('.word').textContent.trim())")
    check.expect("act's home slot: the table before act, its home slot lit alone",
                 [at[1], at[2], at[5], cells[2]], [0, 7, 1, ""])
    said = browser.evaluate("document.getElementById('step-said').textContent").replace("\u2068", "").replace("\u2069", "")
    check.expect("the live region says where the walk stands", said, walks[1][0][2])
    # On paper the walk is whole, and the learner's place is kept for after.
    lit = "[...document.querySelectorAll('#cells .cell.stored')].map((c) => Number(c.dataset.slot))"
    browser.evaluate("window.dispatchEvent(new Event('beforeprint'))")
    printed = browser.evaluate(lit)
    browser.evaluate("window.dispatchEvent(new Event('afterprint'))")
    check.expect("printing: the whole walk, then back to where it stood",
                 [printed, browser.evaluate(lit), browser.evaluate(WALK_STANDS, wait=True)[1]], [[walks[1][-1][0]], [], 0])


def play_seen(browser, start, speed, then=""):
    """The (step, position) of every drawing while Play plays from step
    start at speed, until it stops."""
    browser.evaluate(then + "window.seen = []; hashprobeApp.onDraw((v) => seen.push([v.at, v.positions ? v.position : -1]));"
                     "document.getElementById('speed').value = '%s';" % speed +
                     "hashprobeApp.go(%d); document.getElementById('play').click()" % start)
    browser.evaluate("""new Promise((done) => { const wait = () => hashprobeApp.view().playing ? setTimeout(wait, 50) : done(true);
                        wait(); })""", wait=True)
    seen = browser.evaluate("seen")
    return [tuple(s) for k, s in enumerate(seen) if k == 0 or s != seen[k - 1]]


def check_play_walks(check, folder, browser):
    """Play passes through every position of each walk in turn, then on to
    the next step; an abort's 1001 positions take no more than a couple of
    seconds; set to play step by step, it goes by whole steps."""
    M, words = 10, [b"cat", b"act", b"tac"]
    walks = walk_positions(M, words)
    page = page_for(folder, "play", transcript_of(b"10\n" + b" ".join(words) + b"\n"))
    browser.open("file://%s#step=0" % page)
    seen = play_seen(browser, 0, 20)
    stored = [(step, position) for step, walk in enumerate(walks[:2], 1) for position in range(len(walk))]
    check.expect("Play, slot by slot: every position of each stored walk, in order",
                 [s for s in seen if s[0] in (1, 2)], stored)
    aborting = [s for s in seen if s[0] == 3]
    check.expect("Play, slot by slot: the abort's walk from its home slot to its end, in order, in bounded moves",
                 [aborting[0], aborting[-1], aborting == sorted(aborting), 10 <= len(aborting) <= 200],
                 [(3, 0), (3, len(walks[2]) - 1), True, True])
    seen = play_seen(browser, 0, 20, "const by = document.getElementById('play-by'); by.value = 'step';"
                     "by.dispatchEvent(new Event('change'));")
    check.expect("Play, step by step: whole steps", seen, [(0, -1)] + [(step, len(walk) - 1) for step, walk in enumerate(walks, 1)])


def check_reduced_motion(check, folder, browser):
    """Under prefers-reduced-motion nothing moves by itself slot by slot:
    Play goes by whole steps, and the learner still steps along a walk."""
    M, words = 10, [b"cat", b"act", b"tac"]
    walks = walk_positions(M, words)
    page = page_for(folder, "reduced", transcript_of(b"10\n" + b" ".join(words) + b"\n"))
    try:
        browser.emulate_reduced_motion(True)
    except browser_engines.Unsupported as why:
        print("left out: reduced motion, for %s" % why)
        return
    try:
        browser.open("file://%s#step=0" % page)
        seen = play_seen(browser, 0, 20)
        check.expect("reduced motion: Play goes by whole steps", seen,
                     [(0, -1)] + [(step, len(walk) - 1) for step, walk in enumerate(walks, 1)])
        browser.evaluate("hashprobeApp.go(2)")
        browser.press(",")
        check.expect("reduced motion: the learner steps along the walk", browser.evaluate(WALK_STANDS, wait=True)[:3],
                     [2, 1, walks[1][1][0]])
    finally:
        browser.emulate_reduced_motion(False)


def check_map_window_follows(check, folder, browser):
    """On a table too large for a cell a slot, the window of slots under the
    map follows the walk as the learner steps along it, the slot it stands
    on marked there."""
    M = 5003
    first = dialogue_model.words_with_slots([100], M)[0]
    # Words that all fold to slot 100: the last one's walk passes the others.
    more = [w for w in (b"w%d" % k for k in range(200000)) if dialogue_model.my_hash(w, M) == 100 and w != first][:3]
    words = [first] + more
    walks = walk_positions(M, words)
    page = page_for(folder, "map-walk", transcript_of(b"%d\n" % M + b" ".join(words) + b"\n"))
    browser.open("file://%s#step=%d" % (page, len(words)))
    seen = []
    for _ in walks[-1][1:]:
        browser.press(",")
    for _ in walks[-1]:
        seen.append(browser.evaluate(WALK_STANDS, wait=True)[2])
        browser.press(".")
    check.expect("the window follows the walk, its slot marked", seen, [slot for slot, _, _ in walks[-1]])


# The checks by part; those that take axe-core's script are called with it.
PARTS = {
    "predict": [check_live_region, check_predict, check_predict_keeps_outcome, check_no_route_past, check_predict_in_sight,
                check_abort_typed],
    "positions": [check_walk_positions, check_play_walks, check_reduced_motion, check_map_window_follows],
    "print": [check_print],
    "access": [check_map_by_keyboard, check_walk_strip_said, check_badges_clear, check_fold_table,
               check_side_by_side, check_second_told_as_first, check_accessibility, check_axe_every_rule],
}
WITH_AXE = {check_side_by_side, check_accessibility, check_axe_every_rule}


# What an engine leaves out, and why (browser_parts.py).
#
# Printing to PDF and print media are Chromium's alone, DevTools being the
# only one of the three protocols that prints: the print part, and the
# printed cases of the badges' check (print media) in the access part. The
# access part's axe-core reports are run in Chromium alone too, where the
# page was first checked, and its other checks with them.
PRINTS = "printing to PDF and print media are Chromium's alone (DevTools)"
ACCESS = "axe-core's report and print media are Chromium's alone here"
LEFT_OUT = {
    "print": {"firefox": PRINTS, "webkit": PRINTS},
    "access": {"firefox": ACCESS, "webkit": ACCESS},
}


def run_checks(check, chosen):
    """The parts' checks in two browsers side by side; those of WITH_AXE
    with axe-core's script, left out where there is none."""
    chosen = [run for _, runs in chosen for run in runs]
    host_tools.require("pdfinfo", "pdftotext", "pdftoppm", why="poppler-utils, to read the printed pages")
    axe = browser_engines.axe_script(AXE_FOLDER)
    if axe is None:
        if host_tools.in_ci():
            host_tools.unavailable("no axe-core in %s, and npm could not install it" % AXE_FOLDER)
        print("left out: axe-core's reports: no axe-core in %s, and npm could not install it" % AXE_FOLDER)
        chosen = [run for run in chosen if run not in (check_accessibility, check_axe_every_rule)]

    def lane(runs, folder):
        """Runs checks in turn in a browser of their own."""
        browser = browser_engines.launch(OPTIONS.engine)
        try:
            for run in runs:
                if run in WITH_AXE:
                    run(check, folder, browser, axe)
                else:
                    run(check, folder, browser)
        finally:
            browser.close()

    # Two browsers, each taking every other check: a check mostly waits on
    # its browser, so two go nearly twice as fast.
    with tempfile.TemporaryDirectory() as folder:
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            lanes = [pool.submit(lane, chosen[k::2], folder) for k in range(2)]
            for done in lanes:
                done.result()


sys.exit(browser_parts.run(OPTIONS, PARTS, LEFT_OUT, run_checks))
