"""Runs hashprobe.html, the browser page of the WebAssembly build, in a
browser driven through browser_engines.py (HASHPROBE_ENGINE: chromium when
unset, firefox, webkit), as a learner would use it: typing a
size and words, replaying an #input= address, ending the input with Ctrl-D,
the abort, hostile words, and a table of 2147483647 slots while the page
stays responsive; the pane at its end after long output, the keyboard and
the focus, a long link, and a transcript past what the page keeps. What the
pane shows of the program's output is read back as bytes and compared with
the dialogue model's transcript.

  web_page_test.py PATH/TO/hashprobe.html [--part NAME | CHECK-NAME...]
  web_page_test.py --list-parts

The checks come in parts of about equal length, which CTest runs side by
side (see PARTS; browser_parts.py runs them); without a part or names, all
of them run, part by part, less what the engine leaves out (LEFT_OUT).

Without the engine's browser the test is skipped (status 77), except in CI.
"""
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata
import urllib.parse

import browser_engines
import browser_parts
import dialogue_model
import host_tools

HERE = os.path.dirname(os.path.abspath(__file__))
OPTIONS = browser_parts.command_line(__doc__, ["page"])
PAGE = os.path.abspath(OPTIONS.page)
ENGINE = OPTIONS.engine

# The program's output as the pane shows it, as a string of byte values:
# text as UTF-8, each escape as what it stands for (a byte or a character);
# echoed input, the page's own notes and standard error left out; an elided
# run as <<KIND COUNT>>, where a long line's element (.long) says one stands
# in its text (data-elided: [at, length, kind, count]), and only where that
# text is the mark's own. With SHOWN, the escapes as the learner reads them.
PANE_WALK = r"""((shown) => {
  const encoder = new TextEncoder();
  const out = [];
  const text = (data) => { for (const b of encoder.encode(data)) out.push(String.fromCharCode(b)); };
  const markText = (kind, count) => '[\u2026 ' + count.toLocaleString('en') +
    (kind === 'free' ? ' free slots, each ", " \u2026]' : ' more bytes \u2026]');
  const walk = (node) => {
    for (const child of node.childNodes) {
      if (child.nodeType === 3) { text(child.data); continue; }
      const d = child.dataset;
      if (d.byte !== undefined || d.text !== undefined) {
        if (shown) text(child.textContent);
        else if (d.byte !== undefined) out.push(String.fromCharCode(Number(d.byte)));
        else text(d.text);
      } else if (child.classList.contains('long')) long(child);
      else if (!['echo', 'note', 'stderr'].some((name) => child.classList.contains(name))) walk(child);
    }
  };
  // A long line: its text nodes with the marks cut out of them, the rest as anywhere.
  const long = (line) => {
    const marks = JSON.parse(line.dataset.elided || '[]');
    let at = 0, k = 0;
    for (const child of line.childNodes) {
      if (child.nodeType !== 3) { walk({ childNodes: [child] }); at += child.textContent.length; continue; }
      const data = child.data;
      let from = 0;
      for (; k < marks.length && marks[k][0] < at + data.length; ++k) {
        const [start, length, kind, count] = marks[k];
        const mark = data.slice(start - at, start - at + length);
        text(data.slice(from, start - at));
        if (mark === markText(kind, count)) out.push('<<' + kind + ' ' + count + '>>'); else text(mark);
        from = start - at + length;
      }
      text(data.slice(from));
      at += data.length;
    }
  };
  walk(document.getElementById('pane'));
  walk(document.getElementById('prompt-tail'));
  return out.join('');
})"""
PANE_BYTES = PANE_WALK + "(false)"
PANE_SHOWN = PANE_WALK + "(true)"


def address(data):
    return "file://" + PAGE + "#input=" + urllib.parse.quote_from_bytes(data, safe="")


class Page:
    def __init__(self, browser):
        self.browser = browser

    def open(self, url):
        # By way of a blank page, so that an address differing only after
        # its # loads the page afresh.
        self.browser.reopen(url)

    def value(self, expression):
        return self.browser.evaluate(expression)

    def pane(self):
        return self.value(PANE_BYTES).encode("latin-1")

    def pane_shown(self):
        """The program's output as the pane shows it, escapes as they read, in UTF-8."""
        return self.value(PANE_SHOWN).encode("latin-1")

    def waits(self):
        return int(self.value("document.body.dataset.waits || '0'"))

    def state(self):
        return self.value("document.body.dataset.state")

    def wait_for(self, condition, seconds=60):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if condition():
                return True
            time.sleep(0.02)
        return False

    def wait_for_input(self, waits_before, seconds=60):
        """Until the program waits for input again, or ends, or (predict
        mode) the page holds its lines back, telling neither."""
        return self.wait_for(lambda: self.waits() > waits_before or self.state() in ("ended", "held"), seconds)

    def type_line(self, text):
        before = self.waits()
        self.browser.insert_text(text)
        self.browser.press("Enter")
        return self.wait_for_input(before)

    def ctrl_d(self):
        self.browser.press("d", ("Control",))
        return self.wait_for(lambda: self.state() == "ended")

    def ending(self):
        return self.value("document.body.dataset.status")

    def view_value(self, expression):
        """expression evaluated in the view, hashprobe-view's page: every
        check reads the view through here. The view is a sandboxed frame's
        document; None while the frame is between two views (asked again,
        it will have one)."""
        return self.browser.frame_evaluate("about:srcdoc", expression)

    def save(self, button="save", name="hashprobe-transcript.txt"):
        """Save transcript pressed, or another save button that downloads the
        file name: the bytes saved, once the download is whole."""
        self.browser.expect_download()
        self.value("delete document.body.dataset.saved; document.getElementById(%s).click()" % json.dumps(button))
        self.wait_for(lambda: self.value("document.body.dataset.saved") is not None, 60)
        return self.browser.downloaded(name, int(self.value("document.body.dataset.saved")))

    def choose_file(self, path):
        """path chosen in the page's file input, as a words file."""
        self.browser.set_files("#file", [path])

    def view_of(self, size):
        """Waits until the view has read the first size bytes of the program's
        output, the last word's walk played to its end; its step."""
        self.wait_for(lambda: self.view_value("window.hashprobeApp ? hashprobeApp.page.session.bytes : -1") == size
                      and self.view_value("hashprobeApp.view().walking") is False)
        return self.view_value("document.body.dataset.step")

    def view_steps(self, steps, seconds=60):
        """Waits until the view holds this many steps, the last one's walk
        played to its end (each new word's walk plays, slot by slot, as it
        comes); whether it does."""
        if self.wait_for(lambda: self.view_value("window.hashprobeApp ? hashprobeApp.page.session.stepCount : -1") == steps
                         and self.view_value("hashprobeApp.view().walking") is False, seconds):
            return True
        # Why not, for whoever reads a failed run.
        print("the view, not at %d steps: %s; the page: %s, its view note %r" % (
            steps, self.view_value("JSON.stringify([document.readyState, document.body && document.body.dataset,"
                                   " window.hashprobeApp ? hashprobeApp.page.session.stepCount : 'no app'])"),
            self.value("JSON.stringify(document.body.dataset)"), self.value("document.getElementById('view-note').textContent")))
        return False


def model(data):
    chunks, status = dialogue_model.transcript(data)
    return b"".join(chunks), status


# What the pane says at the program's end, by its status, the collision
# limit the dialogue's own.
ENDING_NOTES = {
    0: "[hashprobe ended with status 0: the input ended at a key-word prompt]",
    1: "[hashprobe ended with status 1: an insertion met %d collisions and the program stopped]"
       % dialogue_model.COLLISION_LIMIT,
    2: "[hashprobe ended with status 2: no table was made, or reading, writing or memory failed]",
}
ENDING_NOTE = "[...document.querySelectorAll('#pane .note.ending')].map(e => e.textContent)"


def check_typing(check, page):
    """A size and words typed line by line: after each line the pane shows
    what the program wrote so far, then Ctrl-D ends it with status 0."""
    page.open("file://" + PAGE)
    check.expect("typing: the first prompt", page.wait_for(lambda: page.waits() >= 1), True)
    want, _ = model(b"")
    check.expect("typing: banner and size prompt", page.pane(), want[:-len(dialogue_model.NO_SIZE) - 1])
    typed = b""
    for line in ["11", "cat", "act dog", "bird"]:
        typed += line.encode() + b"\n"
        page.type_line(line)
        want, _ = model(typed)
        check.expect("typing %r: the pane" % line, page.pane(), want[:-1])  # the end's line break is still to come
    listings = lambda text: [line for line in text.split(b"\n") if line.count(b", ") == 11][-1:]
    check.expect("typing: the table after four words", listings(page.pane()), listings(model(typed)[0]))
    # The view: hashprobe-view's page for the session so far, at its last
    # step: the table's words slot by slot, the stored word's cell lit.
    check.expect("the view: at the last step", page.view_of(len(want) - 1), "4")
    cells = page.view_value("[...document.querySelectorAll('#cells .cell')].map(c => c.querySelector('.word').textContent.trim())")
    check.expect("the view: the table", [word.encode() for word in cells], listings(want)[0].split(b", ")[:11])
    check.expect("the view: the stored slot lit", page.view_value("document.querySelector('#cells .cell.stored').dataset.slot"),
                 str(dialogue_model.my_hash(b"bird", 11)))
    check.expect("typing: echoed", page.value("[...document.querySelectorAll('#pane .echo')].map(e => e.textContent).join('')"),
                 "11\ncat\nact dog\nbird\n")
    check.expect("Ctrl-D: the program ends", page.ctrl_d(), True)
    want, status = model(typed)
    check.expect("Ctrl-D: the whole transcript", page.pane(), want)
    check.expect("Ctrl-D: status", page.ending(), str(status))
    check.expect("Ctrl-D: the pane says so", "ended with status 0" in page.value("document.getElementById('pane').textContent"), True)
    page.value("document.getElementById('new-session').click()")
    page.wait_for(lambda: page.waits() >= 1)
    want, _ = model(b"")
    check.expect("a new session starts afresh", page.pane(), want[:-len(dialogue_model.NO_SIZE) - 1])


def check_endings(check, page):
    """Ctrl-D sends a line typed but not entered, then ends the input, as a
    terminal does; an input that ends before any table size ends with 2."""
    for name, address_bytes, typed in [("a word typed, then Ctrl-D", b"3\ncat ", "dog"),
                                        ("no table size", b"x\n", "")]:
        page.open(address(address_bytes))
        page.wait_for(lambda: page.waits() >= 1)
        if typed:
            page.browser.insert_text(typed)
        check.expect("%s: the program ends" % name, page.ctrl_d(), True)
        want, status = model(address_bytes + typed.encode())
        check.expect("%s: the pane" % name, page.pane(), want)
        check.expect("%s: status" % name, page.ending(), str(status))
        check.expect("%s: the pane says what it means" % name, page.value(ENDING_NOTE), [ENDING_NOTES[status]])
        check.expect("%s: the input closed" % name, page.value("document.getElementById('line').disabled"), True)


def check_replay(check, page):
    """#input= runs on its bytes as if typed, then waits for more."""
    cases = [
        ("high and control bytes", b"7\ncat \xc3\xa9t\xc3\xa9 \xff\x01 cat\n"),
        ("bad sizes first", b"0\n-3\nabc\n5\nx y z\n"),
        ("no line break at the end", b"3\na b"),
    ]
    for name, data in cases:
        page.open(address(data))
        page.wait_for(lambda: page.waits() >= 1)
        want, _ = model(data)
        # The input so far is used up and the program waits at a prompt:
        # all of the model's transcript but what the end of input writes.
        got = page.pane()
        check.expect("#input=, %s: the pane" % name, got, want[:len(got)])
        check.expect("#input=, %s: waiting at the prompt" % name,
                     (page.state(), got.endswith(dialogue_model.KEY_PROMPT)), ("waiting", True))
    page.open(address(b"10\ncat act tac\n"))
    check.expect("the abort: the program ends", page.wait_for(lambda: page.state() == "ended"), True)
    want, status = model(b"10\ncat act tac\n")
    check.expect("the abort: the pane", page.pane(), want)
    check.expect("the abort: status 1", (page.ending(), status), ("1", 1))
    check.expect("the abort: the pane says what it means", page.value(ENDING_NOTE), [ENDING_NOTES[1]])


def check_paste_and_save(check, page):
    """Words pasted go in as typed; Save transcript saves exactly the bytes
    written, which is the model's transcript so far; a words file goes in
    as typed too."""
    page.open("file://" + PAGE)
    page.wait_for(lambda: page.waits() >= 1)
    words = b" ".join(b"w%d" % n for n in range(300))
    before = page.waits()
    page.value("document.getElementById('paste').value = '997\\n%s'; document.getElementById('send-paste').click()"
               % words.decode())
    page.wait_for_input(before)
    want, _ = model(b"997\n" + words + b"\n")
    check.expect("pasted words: the pane", page.pane(), want[:-1])
    check.expect("saved transcript", page.save(), want[:-1])
    with tempfile.TemporaryDirectory() as folder:
        # A words file chosen (as one dropped) goes in as typed, bytes as they are.
        words_file = os.path.join(folder, "words.txt")
        more = b"w1 \xff\xfe tail\n"
        with open(words_file, "wb") as file:
            file.write(more)
        before = page.waits()
        page.choose_file(words_file)
        page.wait_for_input(before)
        want, _ = model(b"997\n" + words + b"\n" + more)
        check.expect("a words file: the pane", page.pane(), want[:-1])


def check_hostile(check, page):
    """A word that looks like markup stays text, and a word's control and
    non-UTF-8 bytes show as \\xNN."""
    word = b"<img/src=x/onerror=document.body.dataset.owned=1></pre><script>document.body.dataset.owned=2</script>"
    data = b"11\n" + word + b" \x07\xfe\n"
    page.open(address(data))
    page.wait_for(lambda: page.waits() >= 1)
    want, _ = model(data)
    check.expect("hostile: the pane", page.pane(), want[:-1])
    check.expect("hostile: no element made", page.value(
        "document.querySelectorAll('#pane img, #pane script, #prompt-tail img').length + ':' + (document.body.dataset.owned || '')"), "0:")
    page.view_of(len(want) - 1)
    check.expect("hostile: nothing made in the view", page.view_value(
        "document.querySelectorAll('img, script[src]').length + ':' + (document.body.dataset.owned || '')"), "0:")
    check.expect("hostile: the word in the view", page.view_value(
        "[...document.querySelectorAll('#cells .cell .word')].map(e => e.textContent).join('|').includes('<img/src=x')"), True)
    check.expect("hostile: bytes shown as \\xNN", page.value(
        "[...document.querySelectorAll('#pane .byte')].slice(0, 2).map(e => e.textContent).join(' ')"), "\\x07 \\xFE")


# What the viewer shows of a word's text, by its rule: a byte that is not
# part of valid UTF-8, a C0 control and DEL as \xNN; a C1 control, a format
# character, a space other than the blank and a Hangul filler as \uNNNN
# (\u{NNNNN} past U+FFFF); a backslash doubled. The line break stays a line break.
SHOWN_AS_ESCAPE = set("\u00a0\u1680\u2028\u2029\u202f\u205f\u3000\u034f\u115f\u1160\u3164\uffa0") | \
    set(chr(c) for c in range(0x2000, 0x200b))


def shown(data):
    out = []
    for c in data.decode("utf-8", "surrogateescape"):
        code = ord(c)
        if c == "\n":
            out.append(c)
        elif c == "\\":
            out.append("\\\\")
        elif 0xdc80 <= code <= 0xdcff:
            out.append("\\x%02X" % (code - 0xdc00))
        elif code < 0x20 or code == 0x7f:
            out.append("\\x%02X" % code)
        elif 0x80 <= code <= 0x9f or unicodedata.category(c) == "Cf" or c in SHOWN_AS_ESCAPE:
            out.append("\\u%04X" % code if code <= 0xffff else "\\u{%05X}" % code)
        else:
            out.append(c)
    return "".join(out).encode()


def check_hostile_text(check, page):
    """Words whose characters would turn the text around them, hide, or pass
    for a blank or for an escape show in the pane as the viewer shows them:
    the pane reads as the transcript with those escapes, and is those bytes."""
    words = ["\u202eabc", "cat\u200b", "cat", "\u2066x\u2069", "\u200fr\u200e", "a\u0085b", "soft\u00adhy",
             "\ufeffbom", "two\u3000words", "no\u00a0break", "line\u2028sep", "para\u2029sep", "\u2060join",
             "\u061cmark", "tag\U000e0041", "fill\u3164er", "e\u0301"]
    # A byte that is no UTF-8 before U+FEFF: the pane decodes the text after
    # it on its own, and must keep the U+FEFF at its start.
    data = b"37\n" + " ".join(words).encode() + b" \xff\xef\xbb\xbfafter \\xFF back\\slash \\\\\n"
    page.open(address(data))
    page.wait_for(lambda: page.waits() >= 1)
    want, _ = model(data)
    check.expect("hostile text: the pane's bytes", page.pane(), want[:-1])
    check.expect("hostile text: the pane as it reads", page.pane_shown(), shown(want[:-1]))
    check.expect("hostile text: nothing that hides or turns text left in the pane", page.value(
        r"/[\p{Cf}\u0085\u00a0\u2028\u2029\u3000\u3164]/u.test(document.getElementById('terminal').textContent)"), False)
    # Words of a right-to-left script in slots side by side: the listing
    # reads them in the order of their slots, left to right, as the viewer
    # does, and the text around them stays where it was.
    M = 7
    letters = [chr(c) for c in range(0x5d0, 0x5eb)]
    by_home = {}
    for word in (a + b for a in letters for b in letters):
        by_home.setdefault(dialogue_model.my_hash(word.encode(), M), word)
    for first_slot in (2, 5):
        pair = [by_home[first_slot], by_home[first_slot + 1]]
        data = b"%d\n%s cat\n" % (M, " ".join(pair).encode())
        page.open(address(data))
        page.wait_for(lambda: page.waits() >= 1)
        want, _ = model(data)
        check.expect("right to left, slots %d and %d: the pane's bytes" % (first_slot, first_slot + 1), page.pane(), want[:-1])
        # Where each of the words and of "cat" stands in the last listing,
        # left to right, once drawn: WebKit gives a block of the pane that
        # has not yet been drawn (content-visibility) no boxes.
        lefts = page.browser.evaluate(r"""((words) => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done((() => {
          const nodes = [], walker = document.createTreeWalker(document.getElementById('pane'), NodeFilter.SHOW_TEXT);
          for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
          return words.map((word) => {
            for (let k = nodes.length - 1; k >= 0; --k) {
              const at = nodes[k].data.lastIndexOf(word);
              if (at < 0) continue;
              const range = document.createRange();
              range.setStart(nodes[k], at);
              range.setEnd(nodes[k], at + word.length);
              return Math.round(range.getBoundingClientRect().left);
            }
            return null;
          });
        })())))))(%s)""" % json.dumps(pair + ["cat, "]), wait=True)
        listing = [line for line in want.split(b"\n") if line.count(b", ") == M][-1]
        order = sorted(pair + ["cat"], key=lambda word: listing.index(word.encode()))
        check.expect("right to left, slots %d and %d: the listing in the order of its slots" % (first_slot, first_slot + 1),
                     sorted(pair + ["cat"], key=lambda word: lefts[(pair + ["cat"]).index(word)]), order)


def at_end_of_pane(page):
    """Whether the pane is scrolled to its end, its last line in sight: the
    note that the program ended, or the input line."""
    return page.value(r"""(() => {
      const box = document.getElementById('terminal');
      const last = document.body.dataset.state === 'ended'
        ? [...document.querySelectorAll('#pane .note.ending')].pop() : document.getElementById('input-line');
      const b = box.getBoundingClientRect(), r = last.getBoundingClientRect();
      return box.scrollHeight - box.scrollTop - box.clientHeight <= 2 && r.top >= b.top - 1 && r.bottom <= b.bottom + 1;
    })()""")


def send_words(page, text):
    before = page.waits()
    page.value("document.getElementById('paste').value = %s; document.getElementById('send-paste').click()"
               % json.dumps(text))
    return page.wait_for_input(before)


def check_pane_follows(check, page):
    """After any output the pane shows its last line, however long the output
    before it, unless the learner has scrolled up to read: then it stays."""
    many = " ".join("w%d" % n for n in range(300))
    cases = [("an abort in 1 slot", b"1\ncat\ndog\n", None),
             ("300 words sent into 97 slots", b"97\n", many),
             ("61 words filling 61 slots", b"61\n" + " ".join("v%d" % n for n in range(61)).encode() + b"\n", None),
             ("2000 words into 4001 slots, waiting", b"4001\n", " ".join("u%d" % n for n in range(2000)))]
    try:
        for width in (1280, 390):
            page.browser.viewport(width, 800)
            for name, data, sent in cases:
                page.open(address(data))
                page.wait_for_input(0)
                if sent:
                    send_words(page, sent)
                time.sleep(0.5)
                check.expect("the pane follows, %d px wide, %s: at its end" % (width, name),
                             page.wait_for(lambda: at_end_of_pane(page), 5), True)
    finally:
        page.browser.reset_viewport()
    # Scrolled up to read, the pane stays there while output comes.
    page.open(address(b"97\n" + " ".join("w%d" % n for n in range(40)).encode() + b"\n"))
    page.wait_for_input(0)
    page.wait_for(lambda: at_end_of_pane(page), 5)
    x, y = page.value("(() => { const r = document.getElementById('terminal').getBoundingClientRect();"
                      " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    page.browser.wheel(x, y, -1500)
    top = lambda: page.value("document.getElementById('terminal').scrollTop")
    page.wait_for(lambda: not at_end_of_pane(page), 5)
    before = top()
    send_words(page, " ".join("x%d" % n for n in range(20)))
    time.sleep(0.5)
    check.expect("scrolled up: the pane stays where the learner is", (abs(top() - before) <= 2, at_end_of_pane(page)),
                 (True, False))
    page.type_line("y")
    check.expect("scrolled up, then a line typed: the pane at its end again", page.wait_for(lambda: at_end_of_pane(page), 5),
                 True)


def check_pane_follows_full(check, page):
    """A pane full of long listing lines, which lets go of as many lines as
    each word brings: it follows each word typed to its end, its height the
    same or not; scrolled up to read, it stays up while words come."""
    page.open(address(b"20011\n"))
    page.wait_for_input(0)
    send_words(page, " ".join("p%04d" % n for n in range(1100)))
    check.expect("a full pane: lines let go, long lines in it",
                 page.value("[Boolean(document.querySelector('#pane .note.dropped')),"
                            " document.querySelectorAll('#pane span.long').length > 100]"), [True, True])
    for word in ("cat", "dog", "emu"):
        page.type_line(word)
        check.expect("a full pane, %s typed: at its end" % word, page.wait_for(lambda: at_end_of_pane(page), 5), True)
    x, y = page.value("(() => { const r = document.getElementById('terminal').getBoundingClientRect();"
                      " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    page.browser.wheel(x, y, -1500)
    page.wait_for(lambda: not at_end_of_pane(page), 5)
    send_words(page, "gnu yak")
    time.sleep(0.5)
    check.expect("a full pane, scrolled up: it stays up while words come", at_end_of_pane(page), False)
    page.type_line("owl")
    check.expect("a full pane, scrolled up, then a line typed: at its end again",
                 page.wait_for(lambda: at_end_of_pane(page), 5), True)


def check_focus_after_end(check, page):
    """When the program ends, the focus stays where typing on cannot start a
    new session: lines typed after the end change nothing."""
    for name, data, typed in [("a word typed after the abort", b"1\ncat\n", ["dog", "emu", " ", "fox"]),
                              ("Ctrl-D, then a line", b"3\ncat\n", None)]:
        page.open(address(data))
        page.wait_for_input(0)
        if typed:
            page.type_line(typed[0])
            after = typed[1:]
            data += typed[0].encode() + b"\n"
        else:
            page.ctrl_d()
            after = ["dog", "emu"]
        page.wait_for(lambda: page.state() == "ended")
        want, status = model(data)
        waits = page.waits()
        for text in after:
            page.browser.insert_text(text)
            page.browser.press("Enter")  # with its text, as a key that presses a focused button
        time.sleep(1)
        check.expect("%s: the session stays, ended" % name, (page.state(), page.ending(), page.waits()),
                     ("ended", str(status), waits))
        check.expect("%s: the pane stays" % name, page.pane(), want)


def check_address_first(check, page):
    """A line typed while the page starts comes after the address's bytes:
    here as soon as the page's script has run, before the program has."""
    typing = page.browser.add_init_script(r"""
      document.addEventListener('DOMContentLoaded', () => {
        const typed = decodeURIComponent((/[?&]typed=([^#]*)/.exec(location.search) || [])[1] || '');
        const line = document.getElementById('line');
        if (!typed || !line) return;
        line.value = typed;
        line.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      });""")
    for data, typed in [(b"10\ncat\n", "dog"), (b"7\n", "x y"), (b"5\nab ", "cd")]:
        page.open("file://" + PAGE + "?typed=" + urllib.parse.quote(typed) + "#input=" +
                  urllib.parse.quote_from_bytes(data, safe=""))
        page.wait_for(lambda: page.waits() >= 1)
        want, _ = model(data + typed.encode() + b"\n")
        page.wait_for(lambda: page.pane() == want[:-1], 10)
        check.expect("#input=%r, %r typed at once: the pane" % (data, typed), page.pane(), want[:-1])
    page.browser.remove_init_script(typing)


def check_words_end(check, page):
    """Words sent at once, pasted, chosen as a file or dropped, end their last
    word: the next word typed does not join it."""
    def paste(text):
        page.value("document.getElementById('paste').value = %s; document.getElementById('send-paste').click()"
                   % json.dumps(text.decode()))

    def choose(data):
        with tempfile.NamedTemporaryFile(suffix=".txt", delete=False) as file:
            file.write(data)
        page.choose_file(file.name)

    def drop(data):
        page.value("(() => { const d = new DataTransfer(); d.items.add(new File([new Uint8Array(%s)], 'words.txt'));"
                   " document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: d, bubbles: true, cancelable: true })); })()"
                   % list(data))

    cases = [("a words file", choose, b"a b c"), ("a dropped file", drop, b"a b c"),
             ("a dropped file, bytes not UTF-8 last", drop, b"a b \xff"),
             ("pasted words ending in a no-break space", paste, "a b c\u00a0".encode()),
             ("a words file ending in a line break", choose, b"a b c\n")]
    for name, how, data in cases:
        page.open(address(b"11\n"))
        page.wait_for_input(0)
        before = page.waits()
        how(data)
        page.wait_for_input(before)
        page.type_line("dog")
        sent = data if data[-1:] in (b" ", b"\n") else data + b"\n"
        want, _ = model(b"11\n" + sent + b"dog\n")
        check.expect("%s, then dog typed: the pane" % name, page.pane(), want[:-1])


# The pane's note on earlier lines let go, and where they are kept.
DROPPED_NOTE = re.compile(r"\[\u2026 ([\d,]+) earlier lines? of the program\u2019s output (?:is|are) not shown here; (.*) \u2026\]$")


def check_lines_let_go(check, page):
    """A long output keeps its last lines in the pane, and says exactly how
    many earlier lines are not shown and which of them Save transcript has;
    past what the page keeps of a transcript, the notes say what was kept."""
    cases = [("3 words typed, then 2000 sent", b"4001", ["cat", "dog", "emu"], " ".join("w%d" % n for n in range(2000))),
             ("past 64 MiB: one word again and again", b"350", [], "a " * 90000)]
    for name, size, typed, sent in cases:
        page.open("file://" + PAGE)
        page.wait_for_input(0)
        data = size + b"\n"
        page.type_line(size.decode())
        for word in typed:
            page.type_line(word)
            data += word.encode() + b"\n"
        send_words(page, sent)
        data += sent.encode() + (b"" if sent.endswith(" ") else b"\n")
        page.wait_for(lambda: page.state() == "waiting", 120)
        want, _ = model(data)
        want = want[:-1]  # waiting at the prompt
        note = DROPPED_NOTE.match(page.value("(document.querySelector('#pane .note.dropped') || {}).textContent || ''"))
        check.expect("%s: lines let go are told" % name, note is not None, True)
        if note is None:
            continue
        let_go = int(note.group(1).replace(",", ""))
        lines = want.splitlines(keepends=True)
        check.expect("%s: the pane shows the lines after those let go" % name, page.pane(),
                     b"".join(pane_line(line) for line in lines[let_go:]))
        saved = page.save()
        check.expect("%s: the saved transcript is the transcript's start" % name, saved == want[:len(saved)], True)
        saved_note = page.value("document.getElementById('saved-note').textContent")
        view_note = page.value("document.getElementById('view-note').textContent")
        if len(saved) == len(want):
            check.expect("%s: where the lines let go are" % name, note.group(2), "Save transcript has them")
            continue
        whole = saved.count(b"\n")
        check.expect("%s: where the lines let go are" % name, note.group(2),
                     "Save transcript has only the first %s of them whole, as the page keeps at most 64 MiB of a transcript;"
                     " the other %s are not in it, but Save page and Save input keep the whole session"
                     % (format(whole, ","), format(let_go - whole, ",")))
        check.expect("%s: the saved transcript, cut at 64 MiB" % name, len(saved) <= 64 << 20, True)
        check.expect("%s: the save's note" % name, saved_note,
                     "Saved the first %s of the %s bytes written: the page keeps at most 64 MiB of a transcript, and the"
                     " write that would have gone past that was not kept, nor any after it. hashprobe-view reads it as a"
                     " transcript cut short." % (format(len(saved), ","), format(len(want), ",")))
        # The view is not held to what the page keeps: it has every step.
        check.expect("%s: the view has every step" % name, page.view_steps(len(sent.split()) + len(typed), 120), True)


def check_keyboard(check, page):
    """The pane scrolls from the keyboard, from the input line and from the
    pane itself, which Shift+Tab reaches; focus shows on both."""
    page.open(address(b"97\n" + " ".join("w%d" % n for n in range(60)).encode() + b"\n"))
    page.wait_for_input(0)
    page.wait_for(lambda: at_end_of_pane(page), 5)
    # As in a window with the focus, where focus is shown.
    page.browser.emulate_focus(True)
    top = lambda: page.value("document.getElementById('terminal').scrollTop")

    def rendered():
        """Once the page has been drawn twice: what a key or a focus asked
        of the browser is done by then (WebKitGTK under Xvfb may go most of a
        second between frames, where a window on a screen goes 16 ms, and
        does what a focus asks, bringing the focused field into sight, only
        at the next one: a key sent sooner is done first; the page itself
        focuses the input line without scrolling to it)."""
        page.browser.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))",
                              wait=True)

    def settled_top(last):
        """The pane's scroll position once it has moved from last and stopped (smooth scrolling)."""
        rendered()
        page.wait_for(lambda: top() != last, 2)
        seen = [None, top()]
        while seen[-1] != seen[-2]:
            time.sleep(0.15)
            seen.append(top())
        return seen[-1]
    outline = lambda: page.value("(() => { const s = getComputedStyle(document.activeElement);"
                                 " return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0; })()")
    for where in ("the pane", "the input line"):
        if where == "the pane":
            page.browser.press("Tab", ("Shift",))
            check.expect("keyboard: Shift+Tab from the input line reaches the pane", page.value("document.activeElement.id"),
                         "terminal")
        else:
            page.browser.press("Tab")
            check.expect("keyboard: Tab from the pane reaches the input line", page.value("document.activeElement.id"),
                         "line")
        if page.value("document.hasFocus()"):
            check.expect("keyboard: focus shows on %s" % where, outline(), True)
        else:
            # Firefox under automation never has the window's focus, and then
            # neither draws its caret nor matches :focus-visible: whether the
            # focus outline shows is checked in Chromium (with focus
            # emulation) and WebKitGTK only. The pane draws a caret of its
            # own (a block after the typed text, solid while the input line
            # has the focus), checked in all three (check_caret).
            print("left out in %s: whether focus shows, the window having no focus" % ENGINE)
        rendered()
        tops = [top()]
        for key in ["PageUp", "PageUp", "PageDown", "PageDown"]:
            page.browser.press(key)
            tops.append(settled_top(tops[-1]))
        # Back at the end, the input line in sight: where it stood. (Not
        # by the same scrollTop: lines out of sight are laid out, their
        # height known, only once scrolled to.)
        check.expect("keyboard, from %s: PageUp twice goes up twice, PageDown twice comes back (%s)" % (where, tops),
                     (tops[0] > tops[1] > tops[2], tops[2] < tops[3] < tops[4], at_end_of_pane(page)),
                     (True, True, True))
    # A click in the pane, paged up from the pane itself, gives the input
    # line the focus and leaves the pane where it was read.
    page.browser.press("Tab", ("Shift",))
    page.browser.press("PageUp")
    paged = settled_top(top())
    middle = page.value("(() => { const r = document.getElementById('terminal').getBoundingClientRect();"
                        " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    page.browser.click_at(*middle)
    page.wait_for(lambda: page.value("document.activeElement.id") == "line", 5)
    rendered()
    check.expect("keyboard: a click in the paged-up pane gives the input line the focus, the pane kept where it was",
                 (page.value("document.activeElement.id"), abs(top() - paged) <= 2), ("line", True))
    page.browser.emulate_focus(False)


def check_prompt_layout(check, page):
    """At a wide and a narrow window, the input line stands after a prompt's
    last line, never beside the middle of a wrapped one."""
    layout = r"""(() => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById('prompt-tail'));
      const rects = [...range.getClientRects()].filter((r) => r.width > 0);
      const input = document.getElementById('line').getBoundingClientRect();
      const last = rects[rects.length - 1];
      const above = rects.every((r) => r === last || r.bottom <= input.top + 1);
      return above && (input.top >= last.bottom - 1 || input.left >= last.right - 1);
    })()"""
    try:
        for width in (1280, 390):
            page.browser.viewport(width, 900)
            for name, data in [("the size prompt", b""), ("the word prompt", b"10\n")]:
                page.open(address(data) if data else "file://" + PAGE)
                page.wait_for_input(0)
                check.expect("%d px wide, %s: the input after it" % (width, name), page.value(layout), True)
                page.browser.insert_text("10")
                check.expect("%d px wide, %s, 10 typed: the input after it" % (width, name), page.value(layout), True)
    finally:
        page.browser.reset_viewport()


# The pane's rule for a line longer than LINE_LIMIT bytes (see output_feed.js): a
# run of more than FREE_RUN free slots keeps two each side; a stretch of
# other bytes longer than twice TEXT_KEPT keeps TEXT_KEPT at each end.
LINE_LIMIT, FREE_RUN, TEXT_KEPT = 16384, 8, 2048


def pane_line(line):
    """line (with its line break) as the pane shows it."""
    body = line[:-1] if line.endswith(b"\n") else line
    if len(body) <= LINE_LIMIT:
        return line
    out, text, run = [], b"", 0

    def flush_run():
        out.append(b", , <<free %d>>, , " % (run - 4) if run > FREE_RUN else b", " * run)

    def flush_text():
        out.append(text if len(text) <= 2 * TEXT_KEPT else
                   text[:TEXT_KEPT] + b"<<bytes %d>>" % (len(text) - 2 * TEXT_KEPT) + text[-TEXT_KEPT:])

    for k, part in enumerate(re.split(b"(, )", body)):
        if k % 2:  # a separator: a word's own, or a free slot
            if text:
                flush_text()
                out.append(b", ")
                text = b""
            else:
                run += 1
        elif part:
            flush_run()
            run, text = 0, part
    flush_run()
    flush_text()
    return b"".join(out) + line[len(body):]


def check_long_address(check, page):
    """An #input= address of more than a megabyte runs on exactly its bytes:
    percent-encoded bytes, characters as their UTF-8, a % that starts no
    escape as itself."""
    pieces = [("abc", b"abc"), ("%41", b"A"), ("%e2%82%AC", "\u20ac".encode()), ("\u00e9", "\u00e9".encode()),
              ("%zz", b"%zz"), ("\U0001f600", "\U0001f600".encode()), ("%ff", b"\xff"), ("%2C", b","), ("-", b"-")]
    cycles = 1_000_000 // sum(len(text) for text, _ in pieces) + 1
    fragment = ["10%0A"] + [text for text, _ in pieces] * cycles
    word = b"".join(data for _, data in pieces) * cycles
    data = b"10\n" + word + b" cat%0\n"
    fragment += ["%20cat%0%0A"]
    page.open("file://" + PAGE + "#input=" + "".join(fragment))
    check.expect("a link of %d characters: the program waits" % len("".join(fragment)),
                 page.wait_for(lambda: page.waits() >= 1, 120), True)
    want, _ = model(data)
    check.expect("a link of %d characters: the pane" % len("".join(fragment)), page.pane(),
                 b"".join(pane_line(line) for line in want[:-1].splitlines(keepends=True)))


# The pane's nodes, the escapes and isolated words among them, and its lines.
PANE_NODES = r"""(() => {
  const terminal = document.getElementById('terminal');
  const walker = document.createTreeWalker(terminal, NodeFilter.SHOW_ALL);
  let nodes = 0;
  while (walker.nextNode()) ++nodes;
  return [nodes, terminal.querySelectorAll('.byte, .escape, bdi').length, terminal.querySelectorAll('.long').length,
          (terminal.textContent.match(/\n/g) || []).length];
})()"""


def check_long_lines(check, page):
    """Listing lines longer than 16 KiB, hundreds of them from one paste:
    each is drawn as a few nodes, not a node for each word and separator,
    so that the pane's nodes stay within a few for each line it keeps
    (and each escape or isolated word it shows); the pane shows them byte
    for byte, escapes and marks as a short line does, and a word typed
    after the paste comes in as usual."""
    hostile = [b"back\\slash", b"\x01\xff", "\u05e9\u05dc\u05d5\u05dd".encode(), "\u0645\u0631\u062d\u0628\u0627".encode()]
    cases = [("8009 slots, 1000 words pasted", b"8009\n", [b"p%05d" % n for n in range(1000)], True),
             ("8209 slots, words to escape and to isolate among 60", b"8209\n", hostile + [b"h%02d" % n for n in range(60)],
              False)]
    for name, size, words, pasted in cases:
        sent = b" ".join(words) + b"\n"
        if pasted:
            page.open("file://" + PAGE)
            page.wait_for_input(0)
            page.type_line(size.decode().strip())
            send_words(page, sent.decode())
        else:
            page.open(address(size + sent))
        page.wait_for(lambda: page.state() == "waiting", 120)
        page.type_line("typed")
        want = model(size + sent + b"typed\n")[0][:-1]
        note = DROPPED_NOTE.match(page.value("(document.querySelector('#pane .note.dropped') || {}).textContent || ''"))
        lines = want.splitlines(keepends=True)[int(note.group(1).replace(",", "")) if note else 0:]
        nodes, special, long, shown_lines = page.value(PANE_NODES)
        check.expect("long lines, %s: each drawn as a long line" % name,
                     long >= sum(len(line) > LINE_LIMIT + 1 for line in lines) > 0, True)
        check.expect("long lines, %s: %d nodes for %d lines and %d escapes or isolated words" % (name, nodes, shown_lines, special),
                     nodes <= 3 * shown_lines + 3 * special + 50, True)
        expected = b"".join(pane_line(line) for line in lines)
        if pasted:
            # The pane's last lines, the typed word's among them.
            check.expect("long lines, %s: the pane's last 200,000 bytes" % name,
                         page.value(PANE_BYTES + ".slice(-200000)").encode("latin-1"), expected[-200000:])
        else:
            check.expect("long lines, %s: the pane" % name, page.pane(), expected)
            check.expect("long lines, %s: the pane as it reads" % name, page.pane_shown(), shown(expected))


# Counts what the page's thread is given by the worker (strings and bytes,
# read once a message), and the longest it goes without running a timer of
# 50 ms: for a person to read, not to check, as a loaded machine stretches it.
COUNT_FROM_WORKER = r"""(() => {
  const size = (v) => v == null ? 0 : typeof v === 'string' ? v.length
    : ArrayBuffer.isView(v) || v instanceof ArrayBuffer ? v.byteLength
    : typeof v === 'object' ? Object.values(v).reduce((n, x) => n + size(x), 0) : 8;
  const data = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data');
  const counted = new WeakSet();
  window.fromWorker = 0;
  window.writtenSeen = 0;
  Object.defineProperty(MessageEvent.prototype, 'data', { configurable: true, get() {
    const value = data.get.call(this);
    if (this.target instanceof Worker && !counted.has(this)) {
      counted.add(this);
      fromWorker += size(value);
      // The bytes written, as the session read them.
      if (value.type === 'session') writtenSeen = Math.max(writtenSeen, value.bytes);
    }
    return value;
  } });
  let last = performance.now();
  window.longestGap = 0;
  setInterval(() => { const now = performance.now(); longestGap = Math.max(longestGap, now - last); last = now; }, 50);
})()"""


def check_largest_table(check, page):
    """2147483647 slots: each listing of 4 GiB is elided in the pane, each run
    of free slots one mark whatever the words before it, while the page
    goes on answering all along."""
    m = dialogue_model
    M = 2147483647
    # A word of odd length whose home slot is low: the runs after it begin
    # at odd offsets of the listing's line.
    low = min((bytes((a, b, c)) for a in range(97, 123) for b in range(97, 123) for c in range(97, 123)),
              key=lambda word: m.my_hash(word, M))
    home = m.my_hash(low, M)
    run = lambda count: b", , <<free %d>>, , " % (count - 4)
    cases = [
        ("two words", b"\xfd\n\xfe\x00\x00\x80\n",
         m.hashed(2147483646) + m.stored(b"\xfd", 2147483646) + b", , <<free 2147483642>>, , \xfd, \n" +
         m.load_factor(b"4.65661e-10") + m.KEY_PROMPT +
         m.hashed(2147483646) + m.collision(b"\xfe\x00\x00\x80", b"\xfd") + m.START_PROBING + m.probing(1) +
         m.probe_location(4) + m.probe_stored(b"\xfe\x00\x00\x80", 4) +
         b", , , , \xfe\x00\x00\x80, , , <<free 2147483637>>, , \xfd, \n" + m.load_factor(b"9.31323e-10")),
        ("a word of three letters at slot %d" % home, low + b"\n",
         m.hashed(home) + m.stored(low, home) + run(home) + low + b", " + run(M - 1 - home) + b"\n" +
         m.load_factor(b"4.65661e-10")),
    ]
    for name, words, stores in cases:
        page.open(address(b"2147483647\n" + words))
        page.value(COUNT_FROM_WORKER)
        start = time.time()
        while page.state() != "ended" and page.waits() < 1 and time.time() - start < 300:
            time.sleep(0.1)
        check.expect("2147483647 slots, %s: the program waits after them" % name, page.state(), "waiting")
        given, written, gap = page.value("[fromWorker, writtenSeen, longestGap]")
        print("2147483647 slots, %s: %.1f s; the page's thread was given %d of the %d bytes written, and went at most"
              " %.0f ms without running its timer" % (name, time.time() - start, given, written, gap))
        # 4 GiB a listing: the worker keeps it and posts what the pane shows.
        check.expect("2147483647 slots, %s: the page's own thread is given what the pane shows, not the listings"
                     % name, (written > 2 ** 32, given < 2 ** 22), (True, True))
        want = m.BANNER + m.SIZE_PROMPT + m.size_accepted(M) + m.KEY_PROMPT + stores + m.KEY_PROMPT
        check.expect("2147483647 slots, %s: the pane, listings elided" % name, page.pane(), want)
        check.expect("2147483647 slots, %s: the view has every store" % name,
                     page.view_steps(len(words.split(b"\n")) - 1, 30), True)


def check_live_view(check, page):
    """The view follows each store without being made again: one document
    from the first word to the last, its table the program's after each, and
    while the program waits it says so, not that the transcript was cut."""
    page.open("file://" + PAGE)
    page.wait_for_input(0)
    page.type_line("17")
    check.expect("live: the view is there before any word", page.view_steps(0), True)
    page.view_value("window.sameDocument = 'yes'")
    typed = b"17\n"
    for n, word in enumerate(["cat", "act", "tac", "walk"], 1):
        page.type_line(word)
        typed += word.encode() + b"\n"
        check.expect("live: %s in the view" % word, page.view_steps(n), True)
    check.expect("live: the same document all along", page.view_value("window.sameDocument"), "yes")
    want, _ = model(typed)
    listing = [line for line in want.split(b"\n") if line.count(b", ") == 17][-1]
    cells = page.view_value("[...document.querySelectorAll('#cells .cell')].map(c => c.querySelector('.word').textContent.trim())")
    check.expect("live: the table", [word.encode() for word in cells], listing.split(b", ")[:17])
    check.expect("live: at the latest step", page.view_value("document.body.dataset.step"), "4")
    ending = page.view_value("document.getElementById('ending').textContent")
    check.expect("live: waiting is said as waiting", ("waiting for the next word" in ending, "cut short" in ending), (True, False))
    check.expect("Ctrl-D: the program ends", page.ctrl_d(), True)
    page.wait_for(lambda: "input ended" in (page.view_value("document.getElementById('ending').textContent") or ""), 10)
    check.expect("live: the ending told", page.view_value("document.getElementById('ending').textContent"),
                 "The input ended at the prompt for word 5.")


def check_late_frame_load(check, page):
    """The view gets every step even when the frame's load event comes late:
    a load of the empty document that the frame held before, arriving just
    after the view's page was set, as it may on a busy machine. The view
    must not take it as its own and be sent steps before it listens."""
    late_load = page.browser.add_init_script(r"""
      const srcdoc = Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, 'srcdoc');
      Object.defineProperty(HTMLIFrameElement.prototype, 'srcdoc', {
        configurable: true,
        get() { return srcdoc.get.call(this); },
        set(value) { srcdoc.set.call(this, value); if (value) this.dispatchEvent(new Event('load')); },
      });""")
    try:
        for data, steps in [(b"17\ncat act tac walk\n", 4), (b"5\nab\n", 1)]:
            page.open(address(data))
            page.wait_for(lambda: page.waits() >= 1)
            check.expect("a late load event: %r in the view" % data, page.view_steps(steps, 20), True)
        page.value("document.getElementById('new-session').click()")
        page.wait_for_input(0)
        page.type_line("7")
        page.type_line("emu")
        check.expect("a late load event: a new session in the view", page.view_steps(1, 20), True)
    finally:
        page.browser.remove_init_script(late_load)


AXE_REPORT = """(() => { window.axeReport = null;
  axe.run(document, { resultTypes: ['violations'], iframes: false }).then((r) => {
    window.axeReport = JSON.stringify(r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => [v.id, v.impact, v.nodes.slice(0, 5).map((n) => n.target.join(' '))]));
  }); return 1; })()"""


def check_accessibility(check, page):
    """axe-core finds nothing serious in the page or in its view, typing, in
    predict mode or with a challenge open, at a desk's width and a phone's. axe-core comes from
    HASHPROBE_AXE (CI installs it); without it, this check says so and is
    left out."""
    axe = browser_engines.axe_script()
    if axe is None:
        if os.environ.get("CI") == "true":
            check.expect("axe-core at HASHPROBE_AXE, in CI", os.environ.get("HASHPROBE_AXE"), "a folder with axe-core")
        print("left out: check_accessibility: no axe-core (HASHPROBE_AXE)")
        return

    def report(evaluate):
        evaluate(axe)
        evaluate(AXE_REPORT)
        found = []
        page.wait_for(lambda: found.append(evaluate("window.axeReport")) or found[-1], 30)
        return json.loads(found[-1]) if found[-1] else "no report"

    try:
        for width in (1280, 390):
            page.browser.viewport(width, 844)
            for name, mark in [("typing", "#input="), ("predict mode", "#predict&input="),
                               ("a challenge met", "#goal=same-home:2&size=17&input=")]:
                page.open("file://" + PAGE + mark + urllib.parse.quote_from_bytes(b"17\ncat act tac\n", safe=""))
                page.wait_for_input(0)
                page.view_steps(3)
                check.expect("axe, %s at %d px: the page" % (name, width), report(page.value), [])
                check.expect("axe, %s at %d px: the view" % (name, width), report(page.view_value), [])
            # The same words with another size, beside them.
            page.value("document.getElementById('compare-size').value = '10'; document.getElementById('compare-start').click()")
            page.wait_for(lambda: page.view_value("window.hashprobeApp && hashprobeApp.page.second ? hashprobeApp.page.second.stepCount"
                                                  " : -1") == 3, 30)
            page.view_steps(3)
            check.expect("axe, another size at %d px: the page" % width, report(page.value), [])
            check.expect("axe, another size at %d px: the view" % width, report(page.view_value), [])
    finally:
        page.browser.reset_viewport()


def check_place_kept(check, page):
    """A learner who steps back stays there while words are stored, the
    switch to follow the latest step turned off; turned on, it goes there."""
    page.open(address(b"17\ncat act tac walk\n"))
    page.wait_for(lambda: page.waits() >= 1)
    page.view_steps(4)
    page.view_value("document.getElementById('first').click(); document.getElementById('next').click()")
    check.expect("place: stepped back to step 1", page.view_value("document.body.dataset.step"), "1")
    for word, n in [("dog", 5), ("emu", 6)]:
        page.type_line(word)
        page.view_steps(n)
    check.expect("place: still at step 1", page.view_value("document.body.dataset.step"), "1")
    check.expect("place: following is off", page.view_value("document.getElementById('follow-latest').getAttribute('aria-pressed')"),
                 "false")
    page.view_value("document.getElementById('follow-latest').click()")
    check.expect("place: following again, at the latest step", page.view_value("document.body.dataset.step"), "6")
    page.type_line("fox")
    page.view_steps(7)
    check.expect("place: and on with the next word", page.view_value("document.body.dataset.step"), "7")


def check_predict_typed(check, page):
    """#predict opens the view in predict mode: a word typed is held back in
    the pane (its prompt and echo show, not the program's lines for it)
    until the view's questions are answered, the right answers then
    releasing them; a wrong answer is marked, and the record covers it."""
    m = dialogue_model
    page.open("file://" + PAGE + "#predict&input=" + urllib.parse.quote("11\n"))
    page.wait_for(lambda: page.waits() >= 1)
    page.view_steps(0)
    before = page.waits()
    page.browser.insert_text("cat")
    page.browser.press("Enter")
    page.wait_for_input(before)
    page.view_steps(1)
    start = m.BANNER + m.SIZE_PROMPT + m.size_accepted(11) + m.KEY_PROMPT
    check.expect("predict: the lines held back", page.pane(), start)
    check.expect("predict: the echo shown", page.value("[...document.querySelectorAll('#pane .echo, #prompt-tail .echo')]"
                                                        ".map(e => e.textContent).join('')"), "cat\n")
    check.expect("predict: the view asks", page.view_value("document.body.classList.contains('predicting')"), True)
    home = m.my_hash(b"cat", 11)
    # As a learner answers: the slot typed, then the Answer button.
    answer = ("(a) => { const f = document.getElementById('practice-answer'); f.value = a;"
              " document.getElementById('practice-submit').click(); return document.body.classList.contains('predicting'); }")
    page.view_value("(%s)(%s)" % (answer, json.dumps(str((home + 1) % 11))))  # a wrong home slot
    check.expect("predict: still held after one answer", page.pane(), start)
    page.view_value("(%s)('free')" % answer)  # the home slot, free: the word is stored there
    page.wait_for(lambda: len(page.pane()) > len(start), 10)
    want, _ = model(b"11\ncat\n")
    check.expect("predict: the lines released once answered", page.pane(), want[:-1])
    record = page.view_value("document.getElementById('practice-record').textContent")
    check.expect("predict: the record", ("home slot: %d - wrong, it is %d" % ((home + 1) % 11, home) in record,
                                          "at slot %d: free: stored here - right" % home in record), (True, True))


def check_predict_mid_session(check, page):
    """Predict mode switched on during a session asks from the next word
    typed: the words already in the pane count as shown, not asked. Alt+A
    in the input line goes to the question and Escape there comes back;
    New session keeps predict mode as the learner left it."""
    m = dialogue_model
    words = [b"cat", b"act", b"dog", b"eel", b"fox"]
    typed = b"11\n" + b" ".join(words) + b"\n"
    page.open(address(typed))
    page.view_steps(5)
    page.wait_for(lambda: page.state() == "waiting")
    page.view_value("document.getElementById('practice-switch').click()")
    asked = "[document.body.dataset.step, document.body.classList.contains('predicting')]"
    check.expect("switched on after five words: none of them asked", page.view_value(asked), ["5", False])
    shown = page.pane()
    page.value("document.getElementById('line').focus()")
    before = page.waits()
    page.browser.insert_text("gnu")
    page.browser.press("Enter")
    page.wait_for_input(before)
    page.view_steps(6)
    check.expect("the next word typed is asked: step 6", page.view_value(asked), ["6", True])
    check.expect("its lines held, the words before shown", page.pane(), shown)
    check.expect("the input line keeps the focus as the question comes", page.value("document.activeElement.id"), "line")
    for name, route in [("Next", "document.getElementById('next').click()"), ("Last", "document.getElementById('last').click()"),
                        ("End", "document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }))"),
                        ("the slider", "(() => { const s = document.getElementById('slider'); s.max = 9; s.value = 9;"
                                       " s.dispatchEvent(new Event('input', { bubbles: true })); })()")]:
        page.view_value(route)
        check.expect("while step 6 is asked, %s stays there" % name, page.view_value(asked), ["6", True])
    page.browser.press("a", ("Alt",))
    check.expect("Alt+A in the input line: to the question",
                 page.wait_for(lambda: page.view_value("document.activeElement.id") == "practice-answer", 5), True)
    if page.browser.engine == "webkit":
        # WebKitWebDriver sends keys to the top document, not to the frame
        # that has the focus, as a keyboard would: the key is sent there.
        page.view_value("document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))")
    else:
        page.browser.press("Escape")
    check.expect("Escape in the question: back to the input line",
                 page.wait_for(lambda: page.value("document.activeElement.id") == "line", 5), True)
    answer_step(page, list(m.steps(11, words + [b"gnu"]))[5])
    want, _ = model(typed + b"gnu\n")
    check.expect("answered: its lines shown", page.wait_for(lambda: page.pane() == want[:-1], 10), True)
    page.value("document.getElementById('new-session').click()")
    check.expect("New session keeps predict mode on",
                 page.wait_for(lambda: page.view_value("window.hashprobeApp ? hashprobeApp.view().predict : null") is True, 20), True)


def check_predict_lines_let_go(check, page):
    """Predict mode on 2,000 words sent at once: the pane lets go of lines of
    the steps it holds, and its note of the lines let go gives no count,
    which would tell how long the held walks were."""
    page.open("file://" + PAGE + "#predict&input=" + urllib.parse.quote("4001\n"))
    page.wait_for(lambda: page.waits() >= 1 or page.state() == "waiting")
    page.view_steps(0)
    page.value("document.getElementById('paste').value = %s; document.getElementById('send-paste').click()"
               % json.dumps(" ".join("w%d" % n for n in range(2000))))
    page.view_steps(2000, 120)
    note = page.value("(document.querySelector('#pane .note.dropped') || {}).textContent || ''")
    check.expect("predict, 2,000 words held: lines let go are said, with no count", (note != "", re.search(r"\d", note)),
                 (True, None))


def answer_step(page, step):
    """The view's questions on step answered right, as a learner answers:
    its home slot; at each slot the walk stands on, what happens there, and
    after a collision which slot is looked at next, for five probes at
    most, a longer walk then asked where it ends; then on to the next step.
    (Of a word the table does not hold yet: no check types one twice.)"""
    walk, probes = [step.home] + step.probes, len(step.probes)
    asked = min(probes, 5)
    last = "It aborts" if step.slot is None else "free"
    given = [step.home]
    for k in range(asked + 1):
        given.append("taken" if k < probes else last)
        if k < asked:
            given.append(walk[k + 1])
    if probes > asked:
        given.append("It aborts" if step.slot is None else walk[probes])
    answer = ("(a) => { const f = document.getElementById('practice-answer'); f.value = a;"
              " document.getElementById('practice-submit').click(); }")
    for text in given:
        page.view_value("(%s)(%s)" % (answer, json.dumps(str(text))))
    page.view_value("document.getElementById('next').click()")


def check_predict_abort(check, page):
    """Predict mode on words whose last aborts: while a step is asked, the
    pane tells neither that the program ended nor how; each step's answers,
    the model's, release its lines, and the last releases the ending too."""
    data = b"10\ncat act tac dog\n"  # dog is never read: tac aborts
    page.open("file://" + PAGE + "#predict&input=" + urllib.parse.quote_from_bytes(data, safe=""))
    page.view_steps(3)
    words = data.split(b"\n")[1].split()
    told = "[document.body.innerText.includes('ended with status'), document.body.innerText.includes('Ended')]"
    want, status = model(data)
    # A line typed now is taken as it would be were the program waiting.
    page.browser.insert_text("emu")
    page.browser.press("Enter")
    check.expect("predict, abort: a line typed is echoed", page.value(
        "[document.getElementById('line').disabled, [...document.querySelectorAll('#pane .echo, #prompt-tail .echo')]"
        ".map(e => e.textContent).join('')]"), [False, "emu\n"])
    counts = ("[document.getElementById('position').textContent, document.getElementById('step-title').textContent,"
              " document.getElementById('practice-record').textContent.split('\\n').slice(1, 3)]")
    for n, step in enumerate(dialogue_model.steps(10, words), 1):
        check.expect("predict, abort: step %d asked, nothing of the end told" % n, page.value(told), [False, False])
        # How many steps there are would tell it too, the words typed being more.
        check.expect("predict, abort: step %d asked, the steps told of" % n, page.view_value(counts),
                     ["Step %d of %d" % (n, n), "Step %d of %d" % (n, n),
                      ["Session: M = 10; words: " + " ".join(w.decode() for w in words[:n]), "Steps answered: %d of %d" % (n - 1, n)]])
        # What the pane shows ends before the step's lines: at its word's prompt.
        check.expect("predict, abort: step %d asked, its lines held" % n,
                     page.pane().endswith(dialogue_model.KEY_PROMPT) and want.startswith(page.pane()), True)
        answer_step(page, step)
    check.expect("predict, abort: the end told once answered", page.wait_for(lambda: page.state() == "ended", 10), True)
    check.expect("predict, abort: the pane", page.pane(), want)
    check.expect("predict, abort: status 1", (page.ending(), status), ("1", 1))
    check.expect("predict, abort: every answer right", "Score: " in (page.view_value(
        "document.getElementById('practice-record').textContent") or ""), True)


# What the outer page says to a script: its body's data-* attributes (but
# the first prompt's time, a clock's reading), the state's label and the
# note of a transcript saved.
TOLD = """[Object.fromEntries([...document.body.attributes].filter((a) => a.name.startsWith('data-') &&
   a.name !== 'data-first-prompt-ms').map((a) => [a.name, a.value])),
  document.getElementById('status').className, document.getElementById('status').textContent,
  document.getElementById('saved-note').textContent]"""


def check_predict_untold(check, page):
    """While a typed word's lines are held, the outer page reads the same
    whether the word will be stored or will abort: no state, count of
    prompts, length of output or of a saved transcript tells it. Once the
    answers release the lines, it tells the truth: a wait at the next
    prompt for the word stored, the end with status 1 for the abort."""
    m = dialogue_model
    typed = b"10\ncat act\n"
    start = model(typed)[0][:-1]  # to the prompt after act's lines
    # By the fold, in 10 slots: cat and act at home 7, act going on to 2;
    # dog at home 4, free; tac at home 2, its walk 2, 7, 2, ... (a step of
    # 5) meeting only those two until the collision limit.
    cases = [(b"dog", 4, 4, "waiting", 1, None), (b"tac", 2, None, "ended", 0, "1")]
    held = {}
    for word, home, slot, state, waits_added, status in cases:
        steps = list(m.steps(10, [b"cat", b"act", word]))
        check.expect("untold, %s: its step by the rules" % word, (steps[2].home, steps[2].slot), (home, slot))
        page.open("file://" + PAGE + "#predict&input=" + urllib.parse.quote_from_bytes(typed, safe=""))
        page.view_steps(2)
        for step in steps[:2]:
            answer_step(page, step)
        page.wait_for(lambda: page.pane() == start, 10)
        before = page.waits()
        # Typed in the pane's input line, as a learner back from the view types.
        page.value("document.getElementById('line').focus()")
        page.browser.insert_text(word.decode())
        page.browser.press("Enter")
        whole = model(typed + word + b"\n")[0]
        written = len(whole) - 1 if slot is not None else len(whole)  # a stored word's end of input is still to come
        # The program has written all of the word's lines: the view has them.
        page.view_of(written)
        # Saved after the word's lines were written: the page has had all
        # the worker said before, its wait or its end too.
        check.expect("untold, %s: the transcript saved stops where the pane does" % word, page.save(), start)
        # So do the session's page and its input: the steps answered, the
        # output up to the prompt of the word asked.
        saved_page = page.save("save-page", "hashprobe-session.html")
        data = session_data(saved_page)
        check.expect("untold, %s: the page saved, of the steps answered" % word,
                     [data.get(key) for key in ("M", "words", "steps", "ending", "cutInStep", "bytes", "lines")],
                     [10, ["cat", "act"], [0, 7, 0, 1, 7, 1], "cut", True, len(start), start.count(b"\n")])
        saved_input = page.save("save-input", "hashprobe-input.txt")
        check.expect("untold, %s: the input saved, the words answered" % word, saved_input, b"10\ncat\nact\n")
        check.expect("untold, %s: the state" % word, page.state(), "held")
        held[word] = (page.value(TOLD), page.pane(), saved_page)
        answer_step(page, steps[2])
        page.wait_for(lambda: page.state() != "held", 10)
        check.expect("untold, %s: told once answered" % word,
                     (page.state(), page.waits() - before, page.ending(), page.value("document.body.dataset.held"),
                      page.value("document.body.dataset.viewSteps"), page.value("document.body.dataset.viewBytes"),
                      page.pane() == whole[:written]),
                     (state, waits_added, status, None, "3", str(written), True))
    check.expect("untold: the page the same for a word stored and one aborting", held[b"dog"], held[b"tac"])


# Records in the view each print begun (its beforeprint event, which comes
# only where print() is not refused) with the body's classes then.
PRINTS_BEGUN = "window.printsBegun = []; addEventListener('beforeprint', () => printsBegun.push(document.body.className)); true"


def check_print_live(check, page):
    """Print (the step, or the handout) and Print the record, once every
    step is answered, print from the live view as from hashprobe-view's
    page: the frame's print() begins a print, with the step, the handout or
    the record to print. (Headless Chromium never ends a print begun, so
    each is on a page of its own.)"""
    words = [b"cat", b"act", b"tac"]
    data = urllib.parse.quote_from_bytes(b"17\n" + b" ".join(words) + b"\n", safe="")
    print_button = "document.getElementById('print').click()"
    cases = [("Print, the step", "#input=", print_button, []),
             ("Print, the handout", "#input=", "document.getElementById('handout-switch').click();" + print_button,
              ["print-handout"]),
             ("Print the record", "#predict&input=", "document.getElementById('practice-print').click()", ["print-record"])]
    for name, mark, press, chosen in cases:
        page.open("file://" + PAGE + mark + data)
        page.view_steps(len(words))
        if mark.startswith("#predict"):
            for step in dialogue_model.steps(17, words):
                answer_step(page, step)
            check.expect("%s: the record and its button shown" % name, page.view_value(
                "!document.getElementById('practice-print').closest('[hidden]')"), True)
        page.view_value(PRINTS_BEGUN)
        page.view_value(press)
        page.wait_for(lambda: page.view_value("printsBegun.length"), 5)
        begun = page.view_value("printsBegun") or []
        check.expect("%s from the live view: a print begun, of what was chosen" % name,
                     [[kind for kind in ("print-handout", "print-record") if kind in classes.split()] for classes in begun],
                     [chosen])


def session_data(page_bytes):
    """The session's data in a page as hashprobe-view writes it."""
    found = re.search(rb'<script type="application/json" id="session">(.*?)</script>', page_bytes, re.S)
    return json.loads(found.group(1)) if found else {}


def check_save_large(check, page):
    """At 33554432 slots, whose first listing alone passes the 64 MiB that
    the page keeps of a transcript, Save transcript says before it is
    pressed that it would save only the start; Save page saves the
    session's page, which opens offline with every step, and Save input
    the size and the words, one a line, which hashprobe (the page's own
    program, hashprobe.wasm beside it) reads into the same transcript."""
    m = dialogue_model
    M, words = 33554432, [b"cat", b"dog"]
    typed = b"%d\n%s\n" % (M, b" ".join(words))
    # The transcript by the rules, its listings made as runs of free slots.
    steps = list(m.steps(M, words, collections.defaultdict(bytes)))
    want, placed = m.BANNER + m.SIZE_PROMPT + m.size_accepted(M), {}
    for n, step in enumerate(steps, 1):
        placed[step.home] = step.word
        listing, at = b"", 0
        for slot in sorted(placed):
            listing += b", " * (slot - at) + placed[slot] + b", "
            at = slot + 1
        want += (m.KEY_PROMPT + m.hashed(step.home) + m.stored(step.word, step.home) + listing + b", " * (M - at) + b"\n" +
                 m.load_factor(b"%g" % m.float32(n / m.float32(M))))
    want += m.KEY_PROMPT
    check.expect("33554432 slots: no collision among the words", [step.probes for step in steps], [[], []])
    page.open(address(typed))
    page.wait_for(lambda: page.state() == "waiting", 120)
    check.expect("33554432 slots: the view has every step", page.view_steps(2), True)
    cut = page.value("[document.getElementById('save-cut').hidden, document.getElementById('save-cut').textContent]")
    told = re.match(r"Save transcript would save only the first ([\d,]+) of these ([\d,]+) bytes, as this page keeps at most"
                    r" 64 MiB of one\. Save page and Save input keep the whole session\.$", cut[1])
    number = lambda group: int(told.group(group).replace(",", "")) if told else None
    check.expect("33554432 slots: before saving, Save transcript says it would be cut",
                 (cut[0], number(2), told is not None and number(1) < 64 << 20), (False, len(want), True))
    if told and page.browser.engine != "webkit":  # WebKit's driver reads a download through a script: minutes for 64 MiB
        saved = page.save()
        check.expect("33554432 slots: the transcript saved is the start it said", (len(saved), saved == want[:len(saved)]),
                     (number(1), True))
    saved_page = page.save("save-page", "hashprobe-session.html")
    saved_input = page.save("save-input", "hashprobe-input.txt")
    check.expect("33554432 slots: the input saved", saved_input, typed.replace(b" ", b"\n"))
    node = shutil.which("node")
    if node:
        run = subprocess.run([node, os.path.join(HERE, "wasi_run.mjs"), os.path.join(os.path.dirname(PAGE), "hashprobe.wasm")],
                             input=saved_input, capture_output=True)
        check.expect("33554432 slots: the input saved, run, writes the transcript, then the end of input",
                     (run.returncode, len(run.stdout), run.stdout == want + m.INPUT_ENDED), (0, len(want) + 1, True))
    else:
        check.expect("33554432 slots: node to run the input saved, in CI", host_tools.in_ci(), False)
        print("left out: the input saved, run: no node")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "hashprobe-session.html")
        with open(path, "wb") as file:
            file.write(saved_page)
        page.open("file://" + path)
        check.expect("33554432 slots: the page saved opens offline at its last step, every step there, the transcript cut",
                     page.value("[document.body.dataset.live || '', hashprobeApp.page.session.M, hashprobeApp.page.session.stepCount,"
                                " document.body.dataset.step, document.getElementById('ending').className]"),
                     ["", M, 2, "2", "cut"])
        check.expect("33554432 slots: the page saved holds the session", [session_data(saved_page).get(key) for key in
                     ("M", "words", "steps", "bytes")], [M, ["cat", "dog"], [0, steps[0].home, 0, 1, steps[1].home, 0], len(want)])


def check_live_layout(check, page):
    """At 1280 x 800 the table stands beside the pane, its words in sight
    without scrolling; at 390 x 844 the view comes right under the pane."""
    def measure():
        frame = page.value("(() => { const r = document.getElementById('view').getBoundingClientRect();"
                           " return [r.left, r.top, r.bottom]; })()")
        pane = page.value("(() => { const r = document.getElementById('terminal').getBoundingClientRect();"
                          " return [r.right, r.bottom]; })()")
        cells = page.view_value("[...document.querySelectorAll('#cells .cell.taken')].map((c) => c.getBoundingClientRect().bottom)")
        return frame, pane, cells or []
    for width, height in [(1280, 800), (390, 844)]:
        page.browser.viewport(width, height)
        page.open(address(b"17\ncat act tac walk\n"))
        page.wait_for(lambda: page.waits() >= 1)
        page.view_steps(4)
        # Once laid out: the frame's four words drawn.
        page.wait_for(lambda: len(measure()[2]) == 4, 10)
        frame, pane, cells = measure()
        if width == 1280:
            check.expect("layout 1280: the view beside the pane", frame[0] >= pane[0], True)
            check.expect("layout 1280: the table's words in sight",
                         len(cells) == 4 and frame[1] + max(cells) <= min(height, frame[2]), True)
        else:
            check.expect("layout 390: the view right under the pane", 0 <= frame[1] - pane[1] < 150, True)
    page.browser.reset_viewport()


# Whether each of the slots' cells stands in the view's sight: in its frame's
# window, below the sticky controls and inside the cells' own box (to a
# pixel: a box scrolled to its end may stop short of it by a fraction); and
# how far the frame's own document is scrolled.
WALK_IN_SIGHT = """((slots) => {
  const box = document.getElementById('cells');
  if (!box) return null;
  const controls = document.getElementById('controls').getBoundingClientRect(), inside = box.getBoundingClientRect();
  return [scrollY, slots.map((slot) => {
    const cell = box.querySelector('.cell[data-slot="' + slot + '"]');
    if (!cell) return null;
    const r = cell.getBoundingClientRect();
    return r.top >= Math.max(controls.bottom, inside.top) - 1 && r.bottom <= Math.min(innerHeight, inside.bottom) + 1;
  })];
})(%s)"""


# How far the input line's bottom is below the window's bottom, in pixels.
LINE_BOTTOM_FROM_WINDOW_BOTTOM = "document.getElementById('line').getBoundingClientRect().bottom - innerHeight"


def check_live_walk_in_sight(check, page):
    """At 1280 x 800 the live view keeps each store's walk, home slot to
    end, in sight in its frame as it follows, however far down the table,
    at M = 100 and M = 1000; it moves neither the page around the frame
    nor the frame's own document: the cells scroll in their own box. (In
    Firefox the page moves down a line or two as the pane's lines come and
    push the input line, which has the focus, past the window's bottom:
    such a move, of at most two lines, brings that line back into sight. The
    view's own move would be the hundreds of pixels down the frame to the
    walk.)"""
    page.browser.viewport(1280, 800)
    try:
        for M, far, middle, near in ((100, 99, 40, 3), (1000, 999, 500, 7)):
            words = dialogue_model.words_with_slots([far, middle, near], M)
            # A second word with the middle home slot: a walk of a collision, one probe on.
            words.insert(2, next(w for w in (b"w%d" % k for k in range(10 ** 6))
                                 if dialogue_model.my_hash(w, M) == middle and w not in words))
            walks = [[step.home] + step.probes for step in dialogue_model.steps(M, words)]
            page.open("file://" + PAGE)
            page.wait_for_input(0)
            page.type_line(str(M))
            for n, (word, walk) in enumerate(zip(words, walks), 1):
                page.type_line(word.decode())
                outer = page.value("scrollY")
                page.view_steps(n)
                expression = WALK_IN_SIGHT % json.dumps(walk)
                # The view scrolls its box at the frame after it draws.
                page.wait_for(lambda: (page.view_value(expression) or [None, [False]])[1] == [True] * len(walk), 10)
                moved = page.value("scrollY") - outer
                line_in_sight = page.value(LINE_BOTTOM_FROM_WINDOW_BOTTOM) <= 1
                check.expect("M = %d: the walk of %s, slots %s, in the view's sight, the frame's document and the page unmoved"
                             % (M, word.decode(), walk),
                             [page.view_value(expression), abs(moved) <= 16 or (0 < moved <= 48 and line_in_sight)],
                             [[0, [True] * len(walk)], True])
    finally:
        page.browser.reset_viewport()


def check_live_plays_walk(check, page):
    """Each typed word's walk plays in the view slot by slot, from its home
    slot through each probe location to its store, while its lines are in
    the pane already; a word typed while a walk still plays brings the view
    to the new word at once; switched off, a new word shows whole."""
    M, words = 17, [b"cat", b"act", b"tac", b"walk"]
    walks = [[step.home] + step.probes + [step.slot] for step in dialogue_model.steps(M, words)]
    page.open("file://" + PAGE)
    page.wait_for_input(0)
    page.type_line(str(M))
    page.view_steps(0)
    page.view_value("window.seen = []; hashprobeApp.onDraw((v) => { if (v.walking) seen.push([v.at, v.position, v.slot]); });"
                    "document.getElementById('speed').value = '5'")
    # cat and act: each walk played to its end before the next word.
    for n, word in enumerate(words[:2], 1):
        page.type_line(word.decode())
        held = page.wait_for(lambda: page.view_value("hashprobeApp.view().walking") is True, 10)
        lines = page.pane_shown().decode()
        page.view_steps(n)
        check.expect("live: %s's lines in the pane while its walk plays" % word.decode(),
                     (held, "storing %s at location %d" % (word.decode(), walks[n - 1][-1]) in lines), (True, True))
    seen = page.view_value("seen")
    seen = [s for k, s in enumerate(seen) if k == 0 or s != seen[k - 1]]  # a drawing for each update, moved or not
    want = [[n, position, slot] for n in (1, 2) for position, slot in enumerate(walks[n - 1][:-1])]
    check.expect("live: each walk played from its home slot, short of its end", [s for s in seen if s[1] < len(walks[s[0] - 1]) - 1],
                 want)
    # walk typed while tac's walk still plays, slowly: the view goes to walk at once.
    page.view_value("document.getElementById('speed').value = '0.5'")
    page.type_line(words[2].decode())
    page.type_line(words[3].decode())
    page.wait_for(lambda: page.view_value("hashprobeApp.page.session.stepCount") == 4, 10)
    check.expect("live: a word typed while a walk plays brings the view to it",
                 page.wait_for(lambda: (page.view_value("[hashprobeApp.view().at, hashprobeApp.view().walking]") or [0])[0] == 4, 5),
                 True)
    page.view_steps(4)
    # Switched off: the next word's walk is shown whole at once.
    page.view_value("const box = document.getElementById('play-arrivals'); box.click(); seen.length = 0")
    page.type_line("hash")
    page.view_steps(5)
    check.expect("live: switched off, a new word shows whole", [page.view_value("seen"), page.view_value("hashprobeApp.view().atEnd")],
                 [[], True])


def challenge_state(page):
    return page.view_value("""[!document.getElementById('challenge-box').hidden,
        document.getElementById('challenge-goal').textContent, document.getElementById('challenge-result').textContent,
        document.getElementById('challenge-result').getAttribute('aria-live'), !document.getElementById('challenge-lesson').hidden]""")


def check_challenge_typed(check, page):
    """A built-in challenge chosen in the view and met by typed words: the
    goal, where the session stands after each word, and once met, said
    visibly and in a live region with the words it took, and the lesson."""
    page.open("file://" + PAGE)
    page.wait_for_input(0)
    page.view_steps(0)
    title = "Break the program"
    page.view_value("const list = document.getElementById('challenge-list');"
                    "list.value = [...list.options].find((o) => o.text === %s).value;"
                    "document.getElementById('challenge-open').click()" % json.dumps(title))
    goal = "Make the program abort within 3 words (M = 10)."
    check.expect("challenge: open, before the table", challenge_state(page),
                 [True, goal, "Type the table size to begin.", "polite", False])
    page.type_line("11")
    page.view_steps(0)
    check.expect("challenge: another size is told", challenge_state(page)[2],
                 "This challenge is for M = 10: start a new session with that size.")
    # A new session keeps the challenge open.
    page.value("document.getElementById('new-session').click()")
    page.wait_for_input(0)
    page.wait_for(lambda: (challenge_state(page) or [False])[0], 10)
    check.expect("challenge: kept by a new session", challenge_state(page)[:3], [True, goal, "Type the table size to begin."])
    page.type_line("10")
    page.view_steps(0)
    # cat and act both fold to 7 in 10 slots; tac to 2, where act went.
    for n, (word, want) in enumerate([("cat", "Not met yet; 2 words left."), ("act", "Not met yet; 1 word left."),
                                      ("tac", "Met at step 3: it took 3 words.")], 1):
        page.type_line(word)
        page.view_steps(n)
        check.expect("challenge: after %s" % word, challenge_state(page)[2], want)
    check.expect("challenge: met, its lesson shown", challenge_state(page)[4], True)


def check_challenge_link(check, page):
    """A teacher's link opens a challenge, on words already typed when it
    has input=; a link whose goal cannot be read says what it did not
    understand in one line, and the program runs as without it."""
    page.open("file://" + PAGE + "#goal=same-home:2&size=11&input=" + urllib.parse.quote("11\ncat nat\n"))
    page.wait_for_input(0)
    page.view_steps(2)
    check.expect("a goal link with input: met by the words typed", challenge_state(page)[:3],
                 [True, "Type 2 different words with one home slot (M = 11).", "Met at step 2: it took 2 words."])
    page.open("file://" + PAGE + "#goal=explode:3&input=" + urllib.parse.quote("10\ncat\n"))
    page.wait_for_input(0)
    page.view_steps(1)
    error = page.view_value("[document.getElementById('challenge-error').hidden, document.getElementById('challenge-error').textContent,"
                            " document.getElementById('challenge-box').hidden]")
    check.expect("a bad goal link: one line that names it, no challenge open", error,
                 [False, "The challenge link\u2019s goal \u201cexplode:3\u201d is not one this page knows: collide, home:S, "
                  "land:S, walk:K, cluster:K, same-home:N, abort:N or full.", True])
    check.expect("a bad goal link: the program ran on the input", b"storing cat at location 7" in page.pane(), True)


def check_second_size(check, page):
    """These words with another size: a second run of the program, fed the
    words the first has read, beside it in the view and following the words
    typed after; its transcript saved is the program's own for the size and
    those words, and the first session's pane is as it would be alone. A
    size that is none, a comparison asked before there is a table or in
    predict mode: one line each, and no second run."""
    def compare(size):
        page.value("document.getElementById('compare-size').value = %s; document.getElementById('compare-start').click()"
                   % json.dumps(size))
        return page.value("[document.getElementById('compare-note').textContent, document.body.dataset.second || '']")

    def second_steps(M, steps):
        # The view of this size: the frame shows the one before until its page is made again.
        return page.wait_for(lambda: page.view_value(
            "window.hashprobeApp && hashprobeApp.page.second ? [hashprobeApp.page.second.M, hashprobeApp.page.second.stepCount]"
            " : null") == [M, steps], 30)
    both = ("[hashprobeApp.page.session.M, hashprobeApp.page.session.stepCount, hashprobeApp.page.second.M,"
            " hashprobeApp.page.second.stepCount, hashprobeApp.page.second.ending, hashprobeApp.view().secondRunning,"
            " document.getElementById('first-title').textContent, document.getElementById('second-title').textContent]")

    page.open(address(b""))
    page.wait_for_input(0)
    check.expect("another size before any table: one line, no second run", compare("10"),
                 ["There are no words to compare yet: give the program its table size first.", ""])
    page.open(address(b"11\ncat act tac\n"))
    page.wait_for_input(0)
    page.view_steps(3)
    for typed, said in [("0", "A table needs at least 1 slot."), ("ten", "A table size is a whole number of slots, such as 11: "
                        "not \u201cten\u201d."), ("", "Type a table size: a whole number of slots, such as 11."),
                        ("2147483648", "A table has at most 2,147,483,647 slots.")]:
        check.expect("the size %r: one line, no second run" % typed, compare(typed), [said, ""])

    # M = 10: step-5 walks see two slots of ten, and tac aborts; beside M = 11, which stores all three.
    compare("10")
    second_steps(10, 3)
    check.expect("M = 10 beside M = 11: both sessions, each named", page.view_value(both),
                 [11, 3, 10, 3, "aborted", False, "The first table: your session, M = 11",
                  "The second table: the same words, M = 10"])
    check.expect("M = 10: the second run's transcript is the program's", page.save("save-second", "hashprobe-transcript-M10.txt"),
                 model(b"10\ncat act tac\n")[0])

    # Another size in its place follows the words typed after, and ends when the first does.
    compare("13")
    second_steps(13, 3)
    page.type_line("dog")
    second_steps(13, 4)
    check.expect("M = 13: the word typed reaches both", page.view_value(
        "[hashprobeApp.page.session.stepCount, document.getElementById('second-step').textContent.startsWith('Step 4 of 4: ')]"),
                 [4, True])
    page.ctrl_d()
    page.wait_for(lambda: page.view_value("hashprobeApp.view().secondRunning") is False, 30)
    check.expect("M = 13 after the input ended: both sessions ended", page.view_value(both),
                 [11, 4, 13, 4, "inputEnded", False, "The first table: your session, M = 11",
                  "The second table: the same words, M = 13"])
    check.expect("M = 13: the second run's transcript is the program's", page.save("save-second", "hashprobe-transcript-M13.txt"),
                 model(b"13\ncat act tac dog\n")[0])
    want, status = model(b"11\ncat act tac\ndog\n")
    check.expect("the first session: its pane and its end as without a second", [page.pane(), page.ending()],
                 [want, str(status)])
    page.value("document.getElementById('compare-close').click()")
    page.wait_for(lambda: page.view_value("window.hashprobeApp && !hashprobeApp.page.second ? hashprobeApp.page.session.stepCount"
                                          " : -1") == 4, 30)
    check.expect("one table again: the first session alone, every step", page.view_value(
        "[hashprobeApp.page.second, hashprobeApp.page.session.stepCount, document.getElementById('second-table').hidden]"),
                 [None, 4, True])

    page.open("file://" + PAGE + "#predict&input=" + urllib.parse.quote("11\ncat\n"))
    page.wait_for_input(0)
    check.expect("another size in predict mode: one line, no second run", compare("10"),
                 ["Predict mode is for one session: turn it off in the view to see these words with another size.", ""])


# The caret and the input line, once laid out: [shown, solid, caret's left,
# top and bottom, the line's left, top and bottom, a character's width in the
# line's font], measured with a span of the line's font.
CARET = """new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
  const caret = document.getElementById('caret'), line = document.getElementById('line');
  if (!caret) return done(null);
  const c = caret.getBoundingClientRect(), l = line.getBoundingClientRect(), style = getComputedStyle(line);
  const probe = document.createElement('span');
  probe.style.cssText = 'position: absolute; visibility: hidden; white-space: pre; font: ' + style.fontStyle + ' ' +
    style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
  probe.textContent = 'MMMMMMMMMM';
  document.body.appendChild(probe);
  const width = probe.getBoundingClientRect().width / 10;
  probe.remove();
  done([!caret.hidden && c.width > 0 && getComputedStyle(caret).display !== 'none', caret.classList.contains('focused'),
        c.left, c.top, c.bottom, l.left, l.top, l.bottom, width]);
})))"""


def check_caret(check, page):
    """The input line shows a caret after what is typed, in every engine:
    at the line's start, three characters on after "cat", back at the start
    after Enter, beside the line; none once the input has ended."""
    page.open(address(b"10\n"))
    page.wait_for_input(0)

    def at(name, characters):
        got = page.browser.evaluate(CARET, wait=True)
        if got is None:
            check.expect("the caret, %s: shown" % name, None, True)
            return
        shown, solid, left, top, bottom, line_left, line_top, line_bottom, width = got
        check.expect("the caret, %s: shown, solid in the focused line" % name, (shown, solid), (True, True))
        check.expect("the caret, %s: after %d characters" % (name, characters),
                     abs(left - (line_left + characters * width)) <= 2 or
                     "at %.1f px from the line's start, not %.1f" % (left - line_left, characters * width), True)
        check.expect("the caret, %s: beside the line" % name, top >= line_top - 2 and bottom <= line_bottom + 2, True)
    at("a line not begun", 0)
    page.browser.insert_text("cat")
    at("cat typed", 3)
    page.browser.press("Backspace")
    at("a character taken back", 2)
    page.browser.press("Enter")
    page.wait_for_input(1)
    at("after Enter", 0)
    page.ctrl_d()
    got = page.browser.evaluate(CARET, wait=True)
    check.expect("the caret once the input has ended: none", got[0] if got else None, False)


def check_caret_scrolled(check, page):
    """A line typed longer than the input line scrolls its text sideways:
    the caret stays at its end, inside the line; five characters back, it
    is that far from the end, the text still scrolled; after Home, at the
    start, where the text has scrolled back."""
    page.open(address(b"10\n"))
    page.wait_for_input(0)
    caret_in_line = """new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
      const c = document.getElementById('caret').getBoundingClientRect();
      const l = document.getElementById('line').getBoundingClientRect();
      done([c.left - l.left, l.right - c.right, c.width]);
    })))"""
    page.browser.insert_text("x" * 300)
    left, right, width = page.browser.evaluate(caret_in_line, wait=True)
    check.expect("the caret, a long line typed: at the line's end, inside it (%.1f px from its end)" % right,
                 -2 <= right <= 2 * width, True)
    for _ in range(5):
        page.browser.press("ArrowLeft")
    left, right, width = page.browser.evaluate(caret_in_line, wait=True)
    check.expect("the caret, a long line typed, 5 characters back: that far from its end (%.1f px, %.1f a character)"
                 % (right, width), 2 * width <= right <= 6 * width, True)
    page.browser.press("Home")
    left, right, width = page.browser.evaluate(caret_in_line, wait=True)
    check.expect("the caret, a long line typed, then Home: at its start (%.1f px from it)" % left, abs(left) <= 2, True)


def check_screenshots(check, page):
    """The page in the middle of a session at a desktop's width and a
    phone's, pictured for a person to look at: laid out to the window, the
    input line in sight at the end of the pane."""
    data = b"17\ncat act tac dog god hash probe table slot word key home walk \xff\x01 <b>x</b>\n"
    try:
        for width, height in ((1280, 900), (390, 844)):
            page.browser.viewport(width, height)
            page.open(address(data))
            page.wait_for_input(0)
            page.browser.insert_text("step")
            page.wait_for(lambda: page.view_value("document.body && document.body.dataset.ready") == "true", 10)
            time.sleep(0.5)  # the view's frame draws its page
            check.expect("%d px wide: laid out to the window" % width, page.value(browser_engines.FITS), [width, True])
            check.expect("%d px wide: the pane at its end" % width, at_end_of_pane(page), True)
            size = browser_engines.screenshot_to(page.browser, "hashprobe-%d" % width)
            check.expect("%d px wide: the screenshot's width" % width, size and size[0], width)
    finally:
        page.browser.reset_viewport()


# The checks by part, in the order they run.
PARTS = {
    "typing": [check_typing, check_endings, check_replay, check_paste_and_save, check_hostile, check_hostile_text,
               check_largest_table, check_long_address],
    "following": [check_pane_follows, check_pane_follows_full, check_focus_after_end, check_address_first, check_screenshots, check_live_walk_in_sight],
    "keeping": [check_words_end, check_lines_let_go, check_long_lines, check_keyboard, check_prompt_layout, check_caret, check_caret_scrolled],
    "live": [check_live_view, check_late_frame_load, check_place_kept, check_predict_typed, check_predict_abort,
             check_predict_untold, check_predict_mid_session, check_predict_lines_let_go, check_live_layout,
             check_accessibility, check_print_live, check_save_large, check_live_plays_walk, check_challenge_typed,
             check_challenge_link, check_second_size],
}


# What an engine leaves out, and why (browser_parts.py).
NO_SCRIPT_BEFORE = "WebDriver runs no script before the page's own"
AXE_IN_CHROMIUM = "axe-core's report is Chromium's alone here"
LEFT_OUT = {
    # Firefox takes addresses of up to 1 MB, so the test of a longer
    # #input= link runs in Chromium and WebKitGTK.
    check_long_address: {"firefox": "Firefox takes addresses of up to 1 MB (network.standard-url.max-length)"},
    # WebDriver runs no script before a page's own, so the checks that put
    # one there (a line typed while the page starts; a frame's load event
    # made to come late) run in Chromium and Firefox.
    check_address_first: {"webkit": NO_SCRIPT_BEFORE},
    check_late_frame_load: {"webkit": NO_SCRIPT_BEFORE},
    # axe-core's report is run where the page was first checked; the
    # viewer's page has it in Chromium too (view_teaching_test.py --part access).
    check_accessibility: {"firefox": AXE_IN_CHROMIUM, "webkit": AXE_IN_CHROMIUM},
    # WebKitWebDriver's wheel actions do not scroll, so whether the pane
    # follows its output unless scrolled up is checked in Chromium and Firefox.
    check_pane_follows: {"webkit": "WebKitWebDriver's wheel actions do not scroll"},
    # Under Xvfb, drawing in software, WebKitGTK takes a minute alone, and
    # more than five beside the other engines' tests, over the 64 MiB of
    # output; its driver's scripts wait the while. The other two run it.
    check_lines_let_go: {"webkit": "64 MiB of output take WebKitGTK minutes here"},
    # Whether Print and Print the record in the view begin a print (the
    # frame's beforeprint, which a refused print() never fires) is checked
    # in Chromium: Firefox's print() opens its dialog and waits there, which
    # no driver here answers; WebKitGTK's begins a print only once its dialog
    # is. (Run by hand, Firefox set to print silently to a file prints the
    # view's step and handout, and MiniBrowser opens its print dialog for the
    # view, as for a page.)
    check_print_live: {"firefox": "print() waits for a dialog that WebDriver BiDi cannot answer",
                       "webkit": "print() begins a print only once a dialog that WebDriver cannot answer is"},
}


def run_checks(check, chosen):
    """Every part's checks in turn, in one browser."""
    browser = browser_engines.launch(ENGINE)
    try:
        page = Page(browser)
        for _, runs in chosen:
            for run in runs:
                run(check, page)
    finally:
        browser.close()


sys.exit(browser_parts.run(OPTIONS, PARTS, LEFT_OUT, run_checks))
