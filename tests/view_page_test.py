"""Opens pages made by hashprobe-view in a browser and reads the document
back after the page's script has run (in Chromium with --dump-dom): the
cells and their words, the lit path at #step=N, each step's transcript
lines against the dialogue's rules, the abort, hostile words shown as text
only, and a large table's map drawn.

  view_page_test.py PATH/TO/hashprobe-view PATH/TO/hashprobe [--part NAME | CHECK-NAME...]
  view_page_test.py --list-parts

The browser is HASHPROBE_ENGINE's: chromium (when unset), firefox or webkit
(browser_engines.py). The checks come in parts of about equal length, which
CTest runs side by side (see PARTS; browser_parts.py runs them); without a
part or names, all of them run, less what the engine leaves out (LEFT_OUT).
Without the engine's browser the test is skipped (status 77), except in CI.
"""
import collections
import concurrent.futures
import html.parser
import itertools
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata

import browser_engines
import browser_parts
import dialogue_model
import view_devtools
from dialogue_model import transcript_of

OPTIONS = browser_parts.command_line(__doc__, ["view", "program"])
VIEW = OPTIONS.view


class Node:
    def __init__(self, tag, attributes, parent):
        self.tag, self.attributes, self.parent = tag, dict(attributes), parent
        self.children = []

    def text(self):
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)

    def classes(self):
        return set((self.attributes.get("class") or "").split())

    def all(self, wanted=lambda node: True):
        for child in self.children:
            if isinstance(child, Node):
                if wanted(child):
                    yield child
                yield from child.all(wanted)

    def by_id(self, name):
        return next(self.all(lambda n: n.attributes.get("id") == name), None)


class Builder(html.parser.HTMLParser):
    VOID = {"meta", "input", "br", "img", "link", "hr", "source", "wbr", "area", "base", "col", "embed", "track"}

    def __init__(self):
        super().__init__()
        self.root = Node("#document", {}, None)
        self.at = self.root

    def handle_starttag(self, tag, attributes):
        node = Node(tag, attributes, self.at)
        self.at.children.append(node)
        if tag not in self.VOID:
            self.at = node

    def handle_startendtag(self, tag, attributes):
        self.at.children.append(Node(tag, attributes, self.at))

    def handle_endtag(self, tag):
        node = self.at
        while node is not None and node.tag != tag:
            node = node.parent
        if node is not None and node.parent is not None:
            self.at = node.parent

    def handle_data(self, data):
        self.at.children.append(data)


ENGINE = OPTIONS.engine
BROWSER = view_devtools.find_browser()


def page_for(folder, name, transcript):
    path = os.path.join(folder, name + ".html")
    result = subprocess.run([VIEW, "-o", path], input=transcript, stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0:
        raise RuntimeError("hashprobe-view failed: %r" % result.stderr)
    return path


class Lender:
    """Browsers lent to the checks that read a page's document back, where
    the engine has no --dump-dom: made as they are asked for, one a thread
    at most, and closed at the end."""

    def __init__(self):
        self.idle, self.every, self.lock = [], [], threading.Lock()

    def borrow(self):
        with self.lock:
            if self.idle:
                return self.idle.pop()
        browser = browser_engines.launch(ENGINE)
        with self.lock:
            self.every.append(browser)
        return browser

    def give_back(self, browser):
        with self.lock:
            self.idle.append(browser)

    def close(self):
        for browser in self.every:
            browser.close()


LENDER = Lender()


def open_page(path, fragment=""):
    """The document after the page's script ran, and what the browser said
    of script errors and blocked resources."""
    if ENGINE != "chromium":
        browser = LENDER.borrow()
        try:
            browser.problems()
            browser.reopen("file://" + path + fragment)
            markup = browser.document_html()
            problems = browser.problems() or []
        finally:
            LENDER.give_back(browser)
        builder = Builder()
        builder.feed(markup)
        return builder.root, problems
    profile = tempfile.mkdtemp()  # fresh each time; a helper process may still write as it goes
    try:
        command = view_devtools.browser_command(BROWSER, "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0",
                                                "--virtual-time-budget=10000", "--dump-dom", "file://" + path + fragment)
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    builder = Builder()
    builder.feed(result.stdout.decode("utf-8", "replace"))
    log = result.stderr.decode("utf-8", "replace")
    problems = [line for line in log.splitlines()
                if "Uncaught" in line or "Content Security Policy" in line or "Content-Security-Policy" in line]
    return builder.root, problems


def step_lines(transcript, step):
    """The lines step `step` wrote, from the blank line its prompt begins with."""
    starts = []
    at = transcript.find(dialogue_model.KEY_PROMPT)
    while at >= 0:
        starts.append(at)
        at = transcript.find(dialogue_model.KEY_PROMPT, at + 1)
    end = starts[step] if step < len(starts) else len(transcript)
    text = transcript[starts[step - 1] + 1:end]
    return [""] + text.decode("utf-8", "surrogateescape").split("\n")[:-1]


def shown_lines(document):
    box = document.by_id("transcript")
    return [line.text().replace("\u200b", "") for line in box.children if isinstance(line, Node)]


def cells(document):
    return {int(c.attributes["data-slot"]): c for c in document.by_id("cells").all(lambda n: "cell" in n.classes())}


def word_in(cell):
    word = next(cell.all(lambda n: "word" in n.classes()), None)
    return word.text().replace("\u00a0", "") if word else None


def check_small(check, folder):
    data = b"10\ncat act cat tac\n"
    transcript = transcript_of(data)
    path = page_for(folder, "small", transcript)

    document, problems = open_page(path, "#step=2")
    check.expect("no script errors or blocked resources", problems, [])
    check.expect("#step=2 opens step 2", document.by_id("session") is not None and
                 next(document.all(lambda n: n.tag == "body")).attributes.get("data-step"), "2")
    table = cells(document)
    check.expect("one cell per slot", sorted(table), list(range(10)))
    check.expect("words in their cells at step 2", {s: word_in(c) for s, c in table.items() if word_in(c)},
                 {7: "cat", 2: "act"})
    lit = {s: (sorted(c.classes() & {"home", "probe", "stored", "abort"}), c.attributes.get("data-order"))
           for s, c in table.items() if c.attributes.get("data-order") is not None}
    check.expect("the lit path of step 2", lit, {7: (["home"], "0"), 2: (["probe", "stored"], "1")})
    path_items = [item.text() for item in document.by_id("path").all(lambda n: n.tag == "li")]
    check.expect("the path listed in order", path_items, ["home7", "12"])

    document, _ = open_page(path, "#step=1")
    check.expect("step 1 has only cat", {s: word_in(c) for s, c in cells(document).items() if word_in(c)}, {7: "cat"})

    for step in (1, 2, 3, 4):
        document, _ = open_page(path, "#step=%d" % step)
        check.expect("the transcript lines of step %d" % step, shown_lines(document), step_lines(transcript, step))

    # The abort: the last step, opened by default.
    document, _ = open_page(path)
    body = next(document.all(lambda n: n.tag == "body"))
    check.expect("the last step opens by default", body.attributes.get("data-step"), "4")
    table = cells(document)
    check.expect("the abort's cells", {s: sorted(c.classes() & {"home", "abort", "abort-last", "stored"})
                                       for s, c in table.items() if c.attributes.get("data-order")},
                 {2: ["abort", "home"], 7: ["abort", "abort-last"]})
    check.expect("the abort's order numbers", table[2].attributes.get("data-order").split()[:3] +
                 table[7].attributes.get("data-order").split()[-1:], ["0", "2", "4", "999"])
    items = list(document.by_id("path").all(lambda n: n.tag == "li"))
    check.expect("1000 slots on the abort's path", (len(items), "abort-last" in items[-1].classes()), (1000, True))
    check.expect("the abort in its own colour", document.by_id("step-outcome").classes(), {"aborted"})
    check.expect("the ending names the word", "tac was not saved" in document.by_id("ending").text(), True)
    figures = figures_of(document)
    check.expect("figures", (figures.get("Stores"), figures.get("Distinct words"), figures.get("Longest walk"),
                             figures.get("Collisions (home slot taken)")), ("3", "3", "999 probes", "3"))
    check.expect("a multiple of 5 reaches M / 5 slots", "only M / 5 = 2 slots" in document.by_id("reach").text(), True)


def figures_of(document):
    return {d.children[0].text(): d.children[1].text() for d in document.by_id("figures").all(lambda n: n.tag == "div")}


def check_figures(check, folder):
    """The session's figures against a replay of the rules."""
    words = b"cat act tac dog god hash probe table slot word key home walk step five cat walk".split()
    M = 17
    keys = [b""] * M
    steps = list(dialogue_model.steps(M, words, keys))
    walks = [len(step.probes) for step in steps]
    collisions = sum(step.held != b"" for step in steps)
    # The clusters along the walk order, the ring 0, 5, 10, ... (mod 17),
    # read from a free slot on so that no run is cut at the ring's end.
    ring, = dialogue_model.walk_order(M)
    ring = [keys[slot] != b"" for slot in ring]
    free = ring.index(False)
    ring = ring[free:] + ring[:free]
    run = best = clusters = 0
    for taken in ring:
        clusters += taken and run == 0
        run = run + 1 if taken else 0
        best = max(best, run)
    document, _ = open_page(page_for(folder, "figures", transcript_of(b"17\n" + b" ".join(words) + b"\n")))
    figures = figures_of(document)
    check.expect("figures of a session", (
        figures.get("Stores"), figures.get("Distinct words"), figures.get("Collisions (home slot taken)"),
        figures.get("Probe locations written"), figures.get("Mean walk (probes per word)"),
        figures.get("Longest walk"), figures.get("Longest cluster along the walk", "").split(" ")[0],
        figures.get("Clusters along the walk"), "Longest run of taken slots" in figures),
        (str(len(words)), str(len(set(words))), str(collisions), str(sum(walks)), "%.2f" % (sum(walks) / len(walks)),
         "%d probes" % max(walks), str(best), str(clusters), False))
    check.expect("17 is not a multiple of 5", "is not a multiple of 5" in document.by_id("reach").text(), True)
    bars = [int(rect.attributes["height"] != "0") for rect in document.by_id("histogram").all(lambda n: n.tag == "rect")]
    check.expect("a bar for each walk length up to the longest", len(bars), max(walks) + 1)


def check_load_factors(check, folder):
    """The page writes the load factor as the program does, rounding included."""
    for data, step in ((b"202 a\n", 1), (b"20000 a\n", 1), (b"29 " + b" ".join(b"w%02d" % k for k in range(27)), 27),
                       (b"3 a b c a\n", 4)):
        transcript = transcript_of(data)
        path = page_for(folder, "load", transcript)
        document, _ = open_page(path, "#step=%d" % step)
        check.expect("the lines of step %d for %r" % (step, data[:12]), shown_lines(document)[-1],
                     step_lines(transcript, step)[-1])


def check_endings(check, folder):
    """Every ending is told, and a page with no table or no step still works."""
    full = transcript_of(b"10\ncat act cat\n")
    third = full.index(dialogue_model.collision(b"cat", b"cat"))
    cases = [
        ("only the banner", dialogue_model.BANNER, "ends before the table was made"),
        ("no table size", transcript_of(b""), "before any table size was given"),
        ("a cut in step 3", full[:third + 5], "ends during step 3"),
        ("a cut between steps", full[:third - len(dialogue_model.hashed(7)) - len(dialogue_model.KEY_PROMPT)],
         "ends after step 2, before the next prompt"),
        ("the input ended", full, "input ended at the prompt for word 4"),
    ]
    for name, transcript, said in cases:
        document, problems = open_page(page_for(folder, "ending", transcript))
        check.expect(name + ": no errors", problems, [])
        ending = document.by_id("ending")
        check.expect(name + ": told", said in (ending.text() if ending else ""), True)


def check_stepping(check, folder):
    """The keys, the buttons and the address step the page, and the address follows."""
    path = page_for(folder, "stepping", transcript_of(b"10\ncat act cat tac\n"))
    browser = browser_engines.launch(ENGINE)
    try:
        browser.open("file://" + path + "#step=1")
        state = lambda: (browser.evaluate("document.body.dataset.step"), browser.evaluate("location.hash"))
        check.expect("opened at #step=1", state(), ("1", "#step=1"))
        browser.press("ArrowRight")
        check.expect("Right goes to step 2 and the address follows", state(), ("2", "#step=2"))
        browser.press("ArrowLeft")
        check.expect("Left goes back", state(), ("1", "#step=1"))
        browser.press("End")
        check.expect("End goes to the last step", state(), ("4", "#step=4"))
        browser.press("Home")
        check.expect("Home goes to the start", state(), ("0", "#step=0"))
        browser.evaluate("document.getElementById('next').click()")
        check.expect("the Next button", state(), ("1", "#step=1"))
        browser.evaluate("location.hash = '#step=3'")
        time.sleep(0.3)
        check.expect("a new #step=N in the address opens it", state()[0], "3")
        browser.evaluate("const s = document.getElementById('slider'); s.value = 2; s.dispatchEvent(new Event('input'))")
        check.expect("the slider", state(), ("2", "#step=2"))
        browser.evaluate("document.getElementById('speed').value = '20'")
        browser.press(" ")
        # Each walk plays slot by slot: a step's positions at 20 a second.
        deadline = time.time() + 10
        while time.time() < deadline and browser.evaluate("document.getElementById('play').dataset.playing") == "true":
            time.sleep(0.1)
        check.expect("Space plays to the end", (state()[0], browser.evaluate("document.getElementById('play').textContent")),
                     ("4", "\u25b6 Play"))
        # Space plays and pauses even when a button has the focus, and does
        # not click that button as well.
        browser.evaluate("document.getElementById('speed').value = '0.5'; document.getElementById('first').click();"
                         "document.getElementById('next').focus()")
        browser.press(" ")
        time.sleep(0.3)
        check.expect("Space on a focused button plays, once",
                     (state()[0], browser.evaluate("document.getElementById('play').textContent")),
                     ("0", "\u275a\u275a Pause"))
        browser.press(" ")
        check.expect("Space again pauses", browser.evaluate("document.getElementById('play').textContent"),
                     "\u25b6 Play")
    finally:
        browser.close()


def check_every_load_factor(check, folder):
    """The load factor line the page writes, step by step, against the rules'
    32-bit quotient printed as %g: many stores of one word, so the figure
    passes 1, 10 and 100."""
    browser = browser_engines.launch(ENGINE)
    try:
        # 64 slots give quotients that end in a 5 exactly at the 7th digit,
        # such as 65/64 = 1.015625, printed 1.01562: ties go to the even digit.
        for M in (7, 64):
            transcript = transcript_of(b"%d\n" % M + b"a " * 800 + b"\n")
            want = [line.decode() for line in re_lines(transcript, dialogue_model.load_factor(b"")[:-1])]
            path = page_for(folder, "load-factors-%d" % M, transcript)
            browser.open("file://" + path + "#step=1")
            got = browser.evaluate(
                "(() => { const out = []; for (let i = 1; i <= %d; ++i) {"
                " document.getElementById('slider').value = i;"
                " document.getElementById('slider').dispatchEvent(new Event('input'));"
                " const lines = document.getElementById('transcript').children;"
                " out.push(lines[lines.length - 1].textContent); } return out; })()" % len(want))
            check.expect("every load factor line of 800 stores into %d slots" % M, got, want)
    finally:
        browser.close()


def re_lines(transcript, prefix):
    return [line for line in transcript.split(b"\n") if line.startswith(prefix)]


def check_hostile(check, folder):
    hostile = [b"</script><img/src=x/onerror=alert(1)>", b"<svg/onload=alert(2)>", b"\xe9\x01ok",
               b"&lt;b&gt;", b"caf\xc3\xa9"]
    transcript = transcript_of(b"97\n" + b" ".join(hostile) + b"\n")
    path = page_for(folder, "hostile", transcript)
    with open(path, "rb") as f:
        raw = f.read()
    check.expect("no word ends a script block", raw.count(b"</script>"), 2)
    check.expect("a policy that lets only the page's own script and style run",
                 bool(re.search(rb'<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; '
                                rb'script-src \'sha256-[A-Za-z0-9+/]{43}=\'; style-src \'sha256-[A-Za-z0-9+/]{43}=\';', raw)),
                 True)
    document, problems = open_page(path)
    check.expect("no errors with hostile words", problems, [])
    check.expect("no image made", list(document.all(lambda n: n.tag == "img")), [])
    handlers = [n.tag for n in document.all(lambda n: any(k.startswith("on") for k in n.attributes))]
    check.expect("no element with an event handler", handlers, [])
    scripts = list(document.all(lambda n: n.tag == "script"))
    check.expect("only the page's two script blocks", len(scripts), 2)
    svgs = sorted(n.attributes.get("id") for n in document.all(lambda n: n.tag == "svg"))
    check.expect("only the page's own drawings", svgs, ["chart", "cost-chart", "histogram", "map-path"])
    shown = sorted(w for w in (word_in(c) for c in cells(document).values()) if w)
    check.expect("hostile words shown as text", shown, sorted(
        ["</script><img/src=x/onerror=alert(1)>", "<svg/onload=alert(2)>", "\\xE9\\x01ok", "&lt;b&gt;", "café"]))


def check_large(check, folder):
    M = 200003
    words = [b"word%d" % k for k in range(30)]
    slots = [dialogue_model.my_hash(word, M) for word in words]
    assert len(set(slots)) == 30, "the words must not collide"
    transcript = transcript_of(b"%d\n" % M + b" ".join(words) + b"\n")
    path = page_for(folder, "large", transcript)
    for step in (30, 5):
        document, problems = open_page(path, "#step=%d" % step)
        check.expect("no errors on a large table", problems, [])
        canvas = document.by_id("map")
        check.expect("the map drawn at step %d" % step,
                     (canvas.attributes.get("data-drawn"), canvas.attributes.get("data-taken-pixels")),
                     (str(step), str(step)))
        window = cells(document)
        stored = [s for s, c in window.items() if "stored" in c.classes()]
        check.expect("the window follows step %d" % step, (len(window), stored), (40, [slots[step - 1]]))
        check.expect("the window shows the word", word_in(window[stored[0]]) if stored else None,
                     words[step - 1].decode())


def check_map_of_many_slots_a_pixel(check, folder):
    """Past a million slots a pixel stands for several: 2000003 slots, 3 a pixel."""
    M = 2000003
    words = [b"cat", b"dog", b"bird", b"fish"]
    pixels = {dialogue_model.my_hash(word, M) // 3 for word in words}
    document, problems = open_page(page_for(folder, "many", transcript_of(b"%d\n" % M + b" ".join(words) + b"\n")))
    canvas = document.by_id("map")
    check.expect("a map of 3 slots a pixel", (problems, canvas.attributes.get("width"), canvas.attributes.get("data-taken-pixels")),
                 ([], "1000", str(len(pixels))))


# ---- Words shown as they are -------------------------------------------------

# Shown as \\uNNNN besides the C1 controls and the format characters (Cf):
# the spaces other than the blank and the invisible fillers.
INVISIBLE = {0x00A0, 0x1680, *range(0x2000, 0x200B), 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
             0x034F, 0x115F, 0x1160, 0x3164, 0xFFA0}


def shown(word):
    """A word as the page must show it, from its bytes: each byte that is not
    part of valid UTF-8 and each C0 control or DEL as \\xNN, each C1 control
    and each invisible or direction-steering character as \\uNNNN, a
    backslash doubled, every other character as itself."""
    out = []
    for c in word.decode("utf-8", "surrogateescape"):
        code = ord(c)
        if 0xDC80 <= code <= 0xDCFF:
            out.append("\\x%02X" % (code - 0xDC00))
        elif code < 0x20 or code == 0x7F:
            out.append("\\x%02X" % code)
        elif c == "\\":
            out.append("\\\\")
        elif 0x80 <= code <= 0x9F or unicodedata.category(c) == "Cf" or code in INVISIBLE:
            out.append("\\u%04X" % code if code <= 0xFFFF else "\\u{%05X}" % code)
        else:
            out.append(c)
    return "".join(out)


def word_for_slot(M, slot):
    """An eight-byte word of letters and digits whose home slot in M slots is
    slot: four bytes chosen, four worked out from the folding hash."""
    letters = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    allowed = set(letters)
    for head in itertools.product(letters, repeat=4):
        first = bytes(head)
        for total in range(slot, 2**32, M):
            rest = ((total - dialogue_model.fold(first)) % 2**32).to_bytes(4, "little")
            if set(rest) <= allowed:
                assert dialogue_model.my_hash(first + rest, M) == slot
                return first + rest
    raise ValueError("no word for slot %d" % slot)


def word_with_home(M, home, other_than=()):
    """A short word of letters whose home slot in M slots is home."""
    for length in (3, 4):
        for letters in itertools.product(range(0x61, 0x7B), repeat=length):
            word = bytes(letters)
            if word not in other_than and dialogue_model.my_hash(word, M) == home:
                return word
    raise ValueError("no word for slot %d" % home)


# Everything the page shows of step i: each taken cell's word and title, the
# step's word line and outcome, the ending, and the step's transcript lines.
PLACES = """(() => {
  const text = (id) => document.getElementById(id).textContent;
  const cells = [...document.querySelectorAll('#cells .cell.taken')].map(
      (c) => [Number(c.dataset.slot), c.querySelector('.word').textContent, c.title]);
  const lines = [...document.getElementById('transcript').children].map((l) => l.textContent);
  const isolated = [...document.querySelectorAll('.word')].every((w) => getComputedStyle(w).unicodeBidi === 'isolate');
  return { cells, word: text('step-word'), outcome: text('step-outcome'), ending: text('ending'), lines, isolated };
})()"""

HOSTILE_WORDS = [
    # Past U+FFFF: among them the emoji whose second half is U+DC80..U+DCFF.
    "\U0001F480", "\U0001F4A9", "\U0001F4AF", "\U0001F4A1", "\U0001F4BB", "\U0001F4F1", "a\U0001F4FFb",
    "\U0001D49C\U0001D4CD", "\U00020000\U000200CC", "\U0001F600",
    # What steers the direction of text, or hides.
    "ab\u202ecd", "\u2067x\u2069", "a\u200fb", "a\u061cb", "a\u200bb", "a\u200db", "a\u00adb", "\ufeffab",
    "a\u2060b", "a\u00a0b", "a\u3000b", "\u3164",
    # The C1 controls, and bytes that are no UTF-8 beside words that spell escapes.
    "a\u0085b", "\u009bz", "\u0080", "\\xFF", "\\\\", "a\\u0041",
]


def step_state(browser, path, step):
    browser.open("file://" + path + "#step=%d" % step)
    return browser.evaluate(PLACES)


def line_shown(text, *arguments):
    """The model's text made with arguments as the page shows it, without
    its last line break: a word as the page shows it (a str) in its place,
    and bytes, numbers and lists of those as the model takes them."""
    shown_words = []

    def placed(argument):
        if isinstance(argument, list):
            return [placed(a) for a in argument]
        if isinstance(argument, str):
            shown_words.append(argument)
            return b"\0%d\0" % (len(shown_words) - 1)
        return argument

    line = text(*map(placed, arguments)).decode("utf-8", "surrogateescape")
    line = line[:-1] if line.endswith("\n") else line
    for k, word in enumerate(shown_words):
        line = line.replace("\0%d\0" % k, word)
    return line


def check_words_shown_as_they_are(check, folder, browser):
    """Every word shows as exactly its characters, escapes apart, wherever
    the page shows a word, and each is isolated from the text around it."""
    M = 5  # every probe location is the home slot: the second word aborts
    words = [w.encode() for w in HOSTILE_WORDS] + [b"\xff", b"\xed\xa0\x80", b"\xf0\x9f\x92"]
    wrong = []
    for k, word in enumerate(words):
        want = shown(word)
        other = word_with_home(M, dialogue_model.my_hash(word, M), (word,))
        home = dialogue_model.my_hash(word, M)
        # The word stored, then another colliding with it.
        first = transcript_of(b"5\n" + word + b" " + other + b"\n")
        path = page_for(folder, "word-first-%d" % k, first)
        state = step_state(browser, path, 1)
        got = (state["cells"], state["word"], state["lines"][2], state["lines"][3], state["isolated"])
        expected = ([[home, want, "slot %d: \u2068%s\u2069" % (home, want)]], "Word %s \u2014 home slot %d" % (want, home),
                    line_shown(dialogue_model.stored, want, home), line_shown(dialogue_model.listing, [b""] * home + [want] +
                                                                              [b""] * (M - 1 - home)), True)
        if got != expected:
            wrong.append((word, "stored", got, expected))
        state = step_state(browser, path, 2)
        if state["lines"][2] != line_shown(dialogue_model.collision, other, want):
            wrong.append((word, "collided with", state["lines"][2]))
        # Another word stored, then this one aborting at it.
        second = transcript_of(b"5\n" + other + b" " + word + b"\n")
        state = step_state(browser, page_for(folder, "word-second-%d" % k, second), 2)
        got = (state["word"], state["lines"][2], state["lines"][-1], state["ending"], state["isolated"])
        expected = ("Word %s \u2014 home slot %d" % (want, home), line_shown(dialogue_model.collision, want, other),
                    line_shown(dialogue_model.abort, want).split("\n")[-1],
                    "Step 2 met %d collisions: the word %s was not saved and the program ended (status 1)." % (
                        dialogue_model.COLLISION_LIMIT, want), True)
        if got != expected:
            wrong.append((word, "aborted", got, expected))
    check.expect("words shown as exactly their characters", wrong, [])

    # A large table: the map's window and its caption.
    M = 200003
    words = words[:12] + words[-6:]
    path = page_for(folder, "words-map", transcript_of(b"%d\n" % M + b" ".join(words) + b"\n"))
    wrong = []
    for step, word in enumerate(words, 1):
        state = step_state(browser, path, step)
        stored = [c for c in state["cells"] if c[1] == shown(word)]
        if not stored or state["word"] != "Word %s \u2014 home slot {:,}".format(dialogue_model.my_hash(word, M)) % shown(word):
            wrong.append((word, state["cells"], state["word"]))
            continue
        caption = browser.evaluate(HOVER % stored[0][0])
        if caption != "slot {:,}: %s \u2014 click to read the words there".format(stored[0][0]) % shown(word):
            wrong.append((word, caption))
    check.expect("words in a large table's window and the map's caption", wrong, [])


# Moves the mouse over the map's pixel of slot %d (or clicks it, with
# CLICK): the caption it then shows.
HOVER = """((slot, kind) => {
  const canvas = document.getElementById('map');
  const box = canvas.getBoundingClientRect();
  const perPixel = Math.max(1, Math.ceil(Number(document.getElementById('session') &&
      JSON.parse(document.getElementById('session').textContent).M) / 1e6));
  const pixel = Math.floor(slot / perPixel);
  // A mouse event's position is in whole CSS pixels: the first one on the map pixel.
  const inside = (start, index, count, size) => Math.ceil(start + index / count * size + 1e-6);
  const x = inside(box.left, pixel %% canvas.width, canvas.width, box.width);
  const y = inside(box.top, Math.floor(pixel / canvas.width), canvas.height, box.height);
  canvas.dispatchEvent(new MouseEvent(kind || 'mousemove', { clientX: x, clientY: y, bubbles: true }));
  return document.getElementById('map-caption').textContent;
})(%d)"""


def click_map(browser, slot):
    browser.evaluate(HOVER.replace("})(%d)", "})(%d, 'click')") % slot)
    return browser.evaluate("[...document.querySelectorAll('#cells .cell')].map("
                            "(c) => [Number(c.dataset.slot), c.querySelector('.word').textContent.trim()])")


def check_map_of_a_huge_table(check, folder, browser):
    """Tables of many slots a pixel: a click on a pixel shows its taken
    slots, near or far apart, and a tiny share taken is not 0%."""
    # 29 slots a pixel: a word in the last slot of its pixel.
    M = 28000001
    per_pixel = -(-M // 1000000)
    word = next(w for w in (b"w%d" % k for k in range(1000)) if dialogue_model.my_hash(w, M) % per_pixel == per_pixel - 1)
    slot = dialogue_model.my_hash(word, M)
    path = page_for(folder, "huge", dialogue_model.stores_transcript(M, [word]))
    browser.open("file://" + path)
    cells = click_map(browser, slot)
    check.expect("a click on a pixel of 29 slots shows its word", [c for c in cells if c[1]], [[slot, word.decode()]])

    # 42 slots a pixel: two words at its two ends, too far apart for one window.
    M = 41000011
    per_pixel = -(-M // 1000000)
    slots = [123456 * per_pixel, 123456 * per_pixel + per_pixel - 1]
    words = [word_for_slot(M, slot) for slot in slots]
    path = page_for(folder, "huge-apart", dialogue_model.stores_transcript(M, words))
    browser.open("file://" + path)
    cells = click_map(browser, slots[0])
    check.expect("a click on a pixel whose words are far apart lists them",
                 [c for c in cells if c[1]], [[slots[0], words[0].decode()], [slots[1], words[1].decode()]])
    taken = browser.evaluate("[...document.querySelectorAll('#figures div')].find("
                             "(d) => d.firstChild.textContent === 'Slots taken at the end').lastChild.textContent")
    check.expect("2 slots of 41000011 taken is not 0%", bool(re.fullmatch(r"2 \((4\.9e-6|0\.0000049)%\)", taken)), True)


def check_map_walks(check, folder, browser):
    """A walk drawn over the map never crosses it: each piece stays in one
    row of pixels, a walk past a row's end or past the last slot continuing
    from the other edge."""
    M = 1031  # one slot a pixel, 100 a row
    home = M - 60
    chain = dialogue_model.walk(home, M, 25)  # the walk passes slot 1030, on to slot 0
    words = dialogue_model.words_with_slots(chain, M)
    walker = word_with_home(M, home, set(words))
    path = page_for(folder, "walks", transcript_of(b"%d\n" % M + b" ".join(words + [walker]) + b"\n"))
    browser.open("file://" + path)
    pieces = browser.evaluate("[...document.querySelectorAll('#map-path polyline')].map("
                              "(p) => p.getAttribute('points').split(' ').map((xy) => xy.split(',').map(Number)))")
    rows = [sorted({y for _, y in piece}) for piece in pieces]
    check.expect("each piece of the walk in one row", [r for r in rows if len(r) != 1], [])
    stored = dialogue_model.probe_slot(home, 25, M)
    check.expect("the walk from its home slot to where it stored",
                 (pieces[0][0] if pieces else None, pieces[-1][-1] if pieces else None),
                 ([home % 100 + 0.5, home // 100 + 0.5], [stored % 100 + 0.5, stored // 100 + 0.5]))
    check.expect("the walk wraps from the last row to the first", len({r[0] for r in rows} & {0.5, 10.5}), 2)


def check_long_words(check, folder, browser):
    """Words of a megabyte show shortened everywhere, whole when asked for."""
    long_word = b"x" * 1000000 + "\U0001F480".encode()   # ends with a character past U+FFFF
    M = 5
    other = b"y" * 300000 + b"\xff"
    while dialogue_model.my_hash(other, M) == dialogue_model.my_hash(long_word, M):
        other += b"z"
    filler = word_with_home(M, dialogue_model.my_hash(long_word, M))
    transcript = transcript_of(b"5\n" + long_word + b" " + other + b" " + filler + b"\n")
    path = page_for(folder, "long", transcript)
    short = "x" * 20 + "\u2026" + "x" * 6 + "\U0001F480" + " (1,000,004 bytes)"
    browser.open("file://" + path + "#step=1")
    state = browser.evaluate(PLACES)
    check.expect("a long word shortened in its cell, title and step", (
        [c[1] for c in state["cells"]], [c[2] for c in state["cells"]], state["word"]),
        ([short], ["slot %d: \u2068%s\u2069" % (state["cells"][0][0], short)] if state["cells"] else [],
         "Word %s \u2014 home slot %d" % (short, dialogue_model.my_hash(long_word, M))))
    browser.open("file://" + path)
    state = browser.evaluate(PLACES)
    longest = max(len(t) for t in [state["word"], state["outcome"], state["ending"]] + state["lines"] +
                  [c[1] for c in state["cells"]] + [c[2] for c in state["cells"]])
    check.expect("no line or cell holds a long word whole", longest < 400, True)
    check.expect("the collision names it shortened", short in state["lines"][2], True)
    height = browser.evaluate("document.documentElement.scrollHeight")
    check.expect("the page stays short", height < 6000, True)
    whole = browser.evaluate("(() => { document.querySelector('#cells .cell[data-slot=\"%d\"] .word.long').click();"
                             " const box = document.getElementById('whole-word');"
                             " return [box.hidden, document.getElementById('whole-word-text').textContent.length]; })()"
                             % dialogue_model.my_hash(long_word, M))
    check.expect("the whole word on demand", whole, [False, 1000002])


def check_layout(check, folder, browser):
    """What a person sees: labels that neither overlap nor are cut off, the
    legend's colours and marks as the table and the map show them, the
    store line of a long walk in view."""
    overlaps = """((selector) => {
      const boxes = [...document.querySelectorAll(selector)].map((t) => t.getBoundingClientRect());
      const pairs = [];
      boxes.forEach((a, i) => boxes.slice(i + 1).forEach((b, j) => {
        if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5) pairs.push([i, i + 1 + j]);
      }));
      return pairs;
    })"""
    outside = """((id) => {
      const frame = document.getElementById(id).getBoundingClientRect();
      return [...document.querySelectorAll('#' + id + ' text')].filter((t) => {
        const box = t.getBoundingClientRect();
        return box.width > 0 && (box.left < frame.left - 1 || box.right > frame.right + 1 ||
                                 box.top < frame.top - 1 || box.bottom > frame.bottom + 1);
      }).map((t) => t.textContent);
    })"""
    abort_page = page_for(folder, "layout-abort", transcript_of(b"10\ncat act cat tac\n"))
    load_page = page_for(folder, "layout-load", transcript_of(b"29 " + b" ".join(b"w%02d" % k for k in range(27)) + b"\n"))
    for width in (1280, 500, 360):
        browser.viewport(width, 900)
        browser.open("file://" + abort_page)
        check.expect("histogram labels apart at %dpx" % width, browser.evaluate(overlaps + "('#histogram text')"), [])
        check.expect("histogram labels inside it at %dpx" % width, browser.evaluate(outside + "('histogram')"), [])
        for step in ("", "#step=13", "#step=27"):
            browser.open("file://" + load_page + step)
            check.expect("load chart labels inside it at %dpx%s" % (width, step), browser.evaluate(outside + "('chart')"), [])
            check.expect("walk length chart labels inside it at %dpx%s" % (width, step),
                         browser.evaluate(outside + "('cost-chart')"), [])

    browser.viewport(1280, 900)
    browser.open("file://" + abort_page)
    colours = browser.evaluate("""(() => {
      const style = (selector, property) => getComputedStyle(document.querySelector(selector))[property];
      return [style('.cell.home', 'borderTopColor'), style('.legend .key.home', 'borderTopColor'),
              style('.cell.abort-last', 'borderTopStyle'), style('.legend .key.abort-last', 'borderTopStyle')];
    })()""")
    check.expect("at the abort the home cell keeps its border, and the dashed cell is in the legend",
                 (colours[0] == colours[1], colours[2], colours[3]), (True, "dashed", "dashed"))

    # The map paints a taken slot in the legend's colour for taken.
    M = 200003
    path = page_for(folder, "layout-map", transcript_of(b"%d\ncat\n" % M))
    browser.open("file://" + path)
    slot = dialogue_model.my_hash(b"cat", M)
    paint = browser.evaluate("""((slot) => {
      const canvas = document.getElementById('map');
      const [r, g, b] = canvas.getContext('2d').getImageData(slot %% canvas.width, Math.floor(slot / canvas.width), 1, 1).data;
      return ['rgb(' + r + ', ' + g + ', ' + b + ')', getComputedStyle(document.querySelector('.legend .key.taken')).backgroundColor];
    })(%d)""" % slot)
    check.expect("the map's taken colour is the legend's", paint[0], paint[1])

    # A walk of 5 probes in 11 slots: its store line in view in the step's transcript.
    M = 11
    chain = dialogue_model.walk(3, M, 5)
    words = dialogue_model.words_with_slots(chain, M)
    words.append(word_with_home(M, 3, set(words)))
    walk_page = page_for(folder, "layout-walk", transcript_of(b"11\n" + b" ".join(words) + b"\n"))
    in_view = """((selector) => {
      const box = document.getElementById('transcript').getBoundingClientRect();
      const line = [...document.querySelectorAll(selector)].pop().getBoundingClientRect();
      return line.top >= box.top - 1 && line.bottom <= box.bottom + 1;
    })"""
    browser.open("file://" + walk_page)
    time.sleep(0.3)  # the box is scrolled at the next frame
    seen = browser.evaluate("""(() => {
      const line = [...document.querySelectorAll('#transcript .l-store')].pop().getBoundingClientRect();
      return line.bottom <= window.innerHeight || 'below the window';
    })()""")
    check.expect("the store line of a walk of 5 probes in view at 1280 x 900",
                 (browser.evaluate(in_view + "('#transcript .l-store')"), seen), (True, True))
    # Narrow, where lines wrap: the store line, and the abort's last line, found again after a resize.
    for first, then in ((1280, 400), (400, 1280)):
        for page, last in ((walk_page, ".l-store"), (abort_page, ".l-abort")):
            browser.viewport(first, 900)
            browser.open("file://" + page)
            browser.viewport(then, 900)
            time.sleep(0.3)
            check.expect("the end of the step in view at %dpx after %dpx, %s" % (then, first, last),
                         browser.evaluate(in_view + "('#transcript %s')" % last), True)
    browser.viewport(1280, 900)

    browser.open("file://" + page_for(folder, "layout-no-table", transcript_of(b"")))
    check.expect("the page of no table is not headed as if one was made",
                 "made" in browser.evaluate("document.getElementById('step-title').textContent"), False)


# ---- What a step-5 walk does ------------------------------------------------

# The walk-order view of the step shown: each row's cells in order, as
# [slot, "T"] for a taken slot and [slot, home slots that end there] for a
# free one; the clusters, the longest, the home slots that would abort; the
# lit walk's slots in the order the view shows them.
WALK = """(() => {
  const rows = [...document.querySelectorAll('#walk-rows .wrow')].map((row) => [...row.querySelectorAll('.wcell')].map(
      (c) => [Number(c.dataset.slot), c.classList.contains('taken') ? 'T' : Number(c.dataset.draws)]));
  const s = document.getElementById('walk-section').dataset;
  const lit = [...document.querySelectorAll('#walk-rows .wcell[data-order]')].map((c) => Number(c.dataset.slot));
  const heads = [...document.querySelectorAll('#walk-rows .whead')].map((h) => h.textContent);
  return { rows, clusters: Number(s.clusters), longest: Number(s.longest), aborting: Number(s.aborting), lit, heads };
})()"""


def check_walk_order(check, folder, browser):
    """The table in walk order, its clusters and where a new word lands,
    against values worked out by hand: along the ring of 7 slots (0, 5, 3,
    1, 6, 4, 2), a free slot draws its own home and the homes of the run of
    taken slots before it."""
    seven = dialogue_model.words_with_slots([0, 5, 1], 7)
    seven.append(word_with_home(7, 0, set(seven)))  # home 0 taken: 0 -> 5 -> 3, stored at 3
    three = dialogue_model.words_with_slots([0, 1, 2], 3)
    cases = [
        # (name, input, step, rows, clusters, longest, aborting, lit)
        ("M = 7 at the start", b"7\n" + b" ".join(seven), 0,
         [[[0, 1], [5, 1], [3, 1], [1, 1], [6, 1], [4, 1], [2, 1]]], 0, 0, 0, []),
        ("M = 7, three words", b"7\n" + b" ".join(seven), 3,
         [[[0, "T"], [5, "T"], [3, 3], [1, "T"], [6, 2], [4, 1], [2, 1]]], 2, 2, 0, [1]),
        ("M = 7, a walk of 2 probes", b"7\n" + b" ".join(seven), 4,
         [[[0, "T"], [5, "T"], [3, "T"], [1, "T"], [6, 5], [4, 1], [2, 1]]], 1, 4, 0, [0, 5, 3]),
        # Five chains of 2: cat and act fill the chain of 2 and 7; tac aborts there.
        ("M = 10, five chains", b"10\ncat act bac tac", 3,
         [[[0, 1], [5, 1]], [[1, 1], [6, 1]], [[2, "T"], [7, "T"]], [[3, 1], [8, 1]], [[4, "T"], [9, 2]]], 2, 2, 2, [4]),
        ("M = 10, the abort", b"10\ncat act bac tac", 4,
         [[[0, 1], [5, 1]], [[1, 1], [6, 1]], [[2, "T"], [7, "T"]], [[3, 1], [8, 1]], [[4, "T"], [9, 2]]], 2, 2, 2, [2, 7]),
        ("M = 1, free", b"1\na b", 0, [[[0, 1]]], 0, 0, 0, []),
        ("M = 1, full", b"1\na b", 1, [[[0, "T"]]], 1, 1, 1, [0]),
        ("M = 1, the abort", b"1\na b", 2, [[[0, "T"]]], 1, 1, 1, [0]),
        ("M = 3, one word", b"3\n" + b" ".join(three), 1, [[[0, "T"], [2, 2], [1, 1]]], 1, 1, 0, [0]),
        ("M = 3, a full table", b"3\n" + b" ".join(three), 3, [[[0, "T"], [2, "T"], [1, "T"]]], 1, 3, 3, [2]),
    ]
    for k, (name, data, step, rows, clusters, longest, aborting, lit) in enumerate(cases):
        path = page_for(folder, "walk-%d" % k, transcript_of(data + b"\n"))
        browser.open("file://" + path + "#step=%d" % step)
        got = browser.evaluate(WALK)
        check.expect("the walk order: " + name, (got["rows"], got["clusters"], got["longest"], got["aborting"], got["lit"]),
                     (rows, clusters, longest, aborting, lit))
        if name == "M = 10, five chains":
            check.expect("each chain's load", [h.split(", ")[-1] for h in got["heads"]],
                         ["chain load 0.00", "chain load 0.00", "chain load 1.00", "chain load 0.00", "chain load 0.50"])

    # A table too large to show whole: the row is the walk's ring around the
    # walk, which runs straight along it past the ring's last slot.
    M = 1031
    home = M - 60
    chain = dialogue_model.walk(home, M, 25)
    words = dialogue_model.words_with_slots(chain, M)
    path = page_for(folder, "walk-large", transcript_of(b"%d\n" % M + b" ".join(words + [word_with_home(M, home, set(words))]) + b"\n"))
    browser.open("file://" + path)
    got = browser.evaluate(WALK)
    row = [slot for slot, _ in got["rows"][0]] if len(got["rows"]) == 1 else []
    start = row.index(home) if home in row else 0
    check.expect("a large table's walk, straight along its ring", (got["lit"], row[start:start + 27]),
                 (dialogue_model.walk(home, M, 26), dialogue_model.walk(home, M, 27)))
    check.expect("the free slot after it draws the cluster's homes", got["rows"][0][start + 26] if row else None,
                 [dialogue_model.probe_slot(home, 26, M), 27])

    # A run of 999 taken slots along the ring of 1001: the free slot after it
    # draws only 999 homes, since a walk passes at most 998 taken slots; the
    # walk from the run's first slot aborts.
    M = 1001
    ring = dialogue_model.walk(0, M, 999)
    path = page_for(folder, "walk-cap", dialogue_model.stores_transcript(M, dialogue_model.words_with_slots(ring, M)))
    browser.open("file://" + path)
    got = browser.evaluate(WALK)
    free = [c for c in got["rows"][0] if c[1] != "T"] if got["rows"] else []
    check.expect("a run of 999 along 1001 slots", (free, got["clusters"], got["longest"], got["aborting"]),
                 ([[dialogue_model.probe_slot(0, 999, M), 999], [dialogue_model.probe_slot(0, 1000, M), 1]], 1, 999, 1))


def check_walk_sentences(check, folder, browser):
    """What the walk view says of a step: the walk's shape along its row
    (straight, round the row's end, round the ring again), why home slots
    would abort (a full chain, or the collision limit on a walk whose free
    slot lies ahead), and every one of tied longest clusters and tied
    slots that draw the most, outlined and named."""
    seven = b"7\ncat act tac dog god odg cat x y z"
    ring7, = dialogue_model.walk_order(7)
    chain10 = dialogue_model.walk_order(10)[2]  # the chain of cat's home slot, 7
    ring11, = dialogue_model.walk_order(11)
    # Two clusters of 3 along the ring of 11, one of them round its end.
    tied = [ring11[10], ring11[0], ring11[1], ring11[4], ring11[5], ring11[6]]
    ring1001 = dialogue_model.walk(0, 1001, 999)
    cases = [
        # (name, transcript, step, said, not said, outlined as longest or None)
        ("a walk of 5 slots round the ring's end", transcript_of(seven + b"\n"), 8,
         ["Step 8\u2019s walk runs to the row\u2019s end, slot %d, and goes on at its start, slot %d" % (ring7[-1], ring7[0])],
         ["straight"], None),
        ("a walk of 2 slots round a chain's end", transcript_of(b"10\ncat act tac\n"), 2,
         # Its home slot, 7, already is the row's end.
         ["Step 2\u2019s walk starts at the row\u2019s end, its home slot %d, and goes on at the row\u2019s start, slot %d"
          % (chain10[-1], chain10[0])],
         ["straight"], None),
        ("a straight walk", transcript_of(seven + b"\n"), 5, ["Step 5\u2019s walk is a straight run of 2 slots"], [], None),
        ("a walk round the ring again and again", transcript_of(seven + b"\n"), 9,
         ["Step 9\u2019s walk goes round its ring of 7 slots more than once", "7 home slots would abort: the ring is full"],
         ["straight", "free"], None),
        ("a full chain, free slots in the others", transcript_of(b"10\ncat act tac\n"), 2,
         ["2 home slots would abort: their chain is full", "8 slots are free in the other chains, which it never reaches"],
         ["limit of"], [2, 7]),
        ("the limit before the free slot", dialogue_model.stores_transcript(1001, dialogue_model.words_with_slots(ring1001, 1001)),
         999, ["1 home slot would abort at the limit of 1000 collisions",
               "the free slot at its cluster\u2019s end (slot %d)" % dialogue_model.probe_slot(0, 999, 1001)],
         ["elsewhere", "full"], None),
        ("tied longest clusters, one round the ring's end",
         dialogue_model.stores_transcript(11, dialogue_model.words_with_slots(tied, 11)), 6,
         ["2 clusters of 3 slots each", "slots %d, %d, %d" % tuple(tied[:3]), "slots %d, %d, %d" % tuple(tied[3:]),
          "Slots %d and %d draw the most, 4 each" % tuple(sorted([ring11[2], ring11[7]]))],
         ["Slot %d draws" % ring11[2], "Slot %d draws" % ring11[7]], sorted(tied)),
    ]
    for k, (name, transcript, step, said, unsaid, outlined) in enumerate(cases):
        path = page_for(folder, "walk-said-%d" % k, transcript)
        browser.open("file://" + path + "#step=%d" % step)
        got = browser.evaluate("""[[...document.querySelectorAll('#walk-figures li')].map((l) => l.textContent).join(' | '),
          [...document.querySelectorAll('#walk-rows .wcell.longest')].map((c) => Number(c.dataset.slot)).sort((a, b) => a - b),
          document.getElementById('walk-intro').textContent]""")
        text = got[0] + " | " + got[2]
        check.expect("the walk view says, " + name, [phrase for phrase in said if phrase not in text], [])
        check.expect("the walk view does not say, " + name, [phrase for phrase in unsaid if phrase in text], [])
        if outlined is not None:
            check.expect("every longest cluster outlined, " + name, got[1], outlined)
    figure = browser.evaluate("""[...document.querySelectorAll('#figures div')].map((d) => [d.children[0].textContent,
      d.children[1].textContent]).find((f) => f[0] === 'Longest cluster along the walk')""")
    check.expect("a tie for the longest cluster, counted in the figures", figure[1] if figure else None, "3 (2 clusters this long)")
    # A chain of 201 slots with 200 taken is not full: its load is not written 1.00.
    chain = dialogue_model.walk_order(1005)[0]
    path = page_for(folder, "walk-said-load", dialogue_model.stores_transcript(1005, dialogue_model.words_with_slots(chain[:200], 1005)))
    browser.open("file://" + path)
    loads = browser.evaluate("""[document.querySelector('#walk-rows .whead').textContent.split('chain load ')[1],
      [...document.querySelectorAll('#figures div')].map((d) => d.textContent).find((t) => t.startsWith('Chain loads'))]""")
    check.expect("a chain of 201 with 200 taken: its load, in its head and in the figures",
                 [loads[0], loads[1].split(")")[-1].split(" ")[0]], ["0.995", "0.995"])


def check_fold(check, folder, browser):
    """The fold of a word, byte by byte, against the model's fold: ASCII, a
    byte that is no UTF-8, characters of 2 and 4 bytes, and a long word
    shown by its first and last bytes."""
    long_word = b"\xe9long" + b"x" * 30 + b"\xc3\xa9" + b"end\xff"
    words = [b"cat", b"ab\xe9", "caf\u00e9\U0001F480".encode(), long_word]
    M = 10
    path = page_for(folder, "fold", transcript_of(b"%d\n" % M + b" ".join(words) + b"\n"))
    for step, word in enumerate(words, 1):
        browser.open("file://" + path + "#step=%d" % step)
        got = browser.evaluate("""(() => {
          const s = document.getElementById('fold-section').dataset;
          const rows = [...document.querySelectorAll('#fold-rows tr:not(.between)')].map(
              (r) => [...r.children].map((c) => c.textContent));
          return { fold: Number(s.fold), home: Number(s.home), bytes: Number(s.bytes), rows,
                   between: document.querySelectorAll('#fold-rows tr.between').length,
                   result: document.getElementById('fold-result').textContent };
        })()""")
        expected_rows, total = [], 0
        for k, byte in enumerate(word):
            signed = byte - 256 if byte >= 0x80 else byte
            added = ((signed & 0xFFFFFFFF) << (8 * (k % 4))) & 0xFFFFFFFF
            total = (total + added) & 0xFFFFFFFF
            if len(word) <= 24 or k < 12 or k >= len(word) - 8:
                # A negative value with a minus sign, as the fold's introduction writes it.
                expected_rows.append([str(k), "0x%02X" % byte, str(signed).replace("-", "\u2212"), str(8 * (k % 4)), "0x%08X" % added,
                                      "{:,}".format(total), "0x%08X" % total])
        assert total == dialogue_model.fold(word)
        check.expect("the fold of %r" % word[:12], (
            got["fold"], got["home"], got["bytes"], [r[:2] + r[3:] for r in got["rows"]], got["between"],
            got["result"].endswith(": the home slot.")),
            (dialogue_model.fold(word), dialogue_model.my_hash(word, M), len(word), expected_rows,
             1 if len(word) > 24 else 0, True))


# What a store's walk looks at on average when the words' home slots are
# random: n words in a ring of L slots (a chain, when 5 divides M), walks
# looking at K slots at most. Cut the ring at a free slot: of the L^n
# sequences of homes, C(n, b) (b + 1)^(b - 1) (L - 1 - n) (L - 1 - b)^(n - b - 1)
# leave exactly b taken slots just before it (the run's b words a parking
# function, the rest before it); a new word whose home is j = 0 .. b slots
# before the free slot looks at min(1 + j, K) slots. The model is checked
# here against every sequence of homes in small rings.
LOOKS = dialogue_model.COLLISION_LIMIT - 1


def run_shares(L, n):
    """For b = 0 .. n, the share of home sequences and free slots with b taken slots just before the free slot, over L."""
    shares = []
    for b in range(n + 1):
        if L - 1 - n == 0:  # one free slot: all n words run up to it
            shares.append(1 / L if b == n else 0.0)
            continue
        log = (b - 1) * math.log(b + 1) - n * math.log(L)
        log += math.lgamma(n + 1) - math.lgamma(b + 1) - math.lgamma(n - b + 1)
        if b < n:
            log += math.log(L - 1 - n) + (n - b - 1) * math.log(L - 1 - b)
        shares.append(math.exp(log))
    return shares


def expected_new(L, n, K=LOOKS, cache={}):
    if (L, n, K) not in cache:
        if n >= L:
            cache[L, n, K] = K
        else:
            # sum over j <= b of min(1 + j, K)
            looks = lambda b: (b + 1) * (b + 2) // 2 if b < K else K * (K + 1) // 2 + (b + 1 - K) * K
            cache[L, n, K] = math.fsum(p * looks(b) for b, p in enumerate(run_shares(L, n)))
    return cache[L, n, K]


def expected_found(L, n, K=LOOKS):
    """A word already there was found by the walk that stored it, with k < n words taken."""
    return math.fsum(expected_new(L, k, K) for k in range(n)) / n


def every_sequence(L, n, K):
    """The same two means over every sequence of n homes in a ring of L: (new word, word found)."""
    new = found = 0
    for homes in itertools.product(range(L), repeat=n):
        taken, crossed = [False] * L, []
        for home in homes:
            d = 0
            while taken[(home + d) % L]:
                d += 1
            taken[(home + d) % L] = True
            crossed.append(d)
        for home in range(L):
            d = 0
            while d < L and taken[(home + d) % L]:
                d += 1
            new += min(1 + d, K) / L
        found += sum(min(1 + d, K) for d in crossed) / n if n else 0
    count = L ** n
    return new / count, found / count


def whole_table_means(M, count):
    """Each of count new words' mean walk when the homes are random over the
    whole table, among the sequences of homes with no abort up to it: over
    every one of the M ** count sequences."""
    sums, reached = [0] * count, [0] * count
    for homes in itertools.product(range(M), repeat=count):
        taken = set()
        for j, home in enumerate(homes):
            slot, looked = home, 1
            while slot in taken and looked < LOOKS:
                slot, looked = (slot + dialogue_model.PROBE_STEP) % M, looked + 1
            if slot in taken:
                break  # the abort: this sequence gets no further
            taken.add(slot)
            sums[j] += looked
            reached[j] += 1
    return [s / r for s, r in zip(sums, reached)]


def cost_rows(M, words):
    """Each store's [slots looked at, new word, load of the table, mean for
    homes random over the whole table]: worked out by the ring's formula
    where one ring holds fewer words than it has slots and no walk can
    reach the limit, over every sequence of homes where they are few, and
    None where only a simulation can tell (a table near full)."""
    chains = math.gcd(M, dialogue_model.PROBE_STEP)
    steps = [step for step in dialogue_model.steps(M, words)]
    if steps and steps[-1].slot is None:
        steps.pop()  # an abort is no store
    filled, first, rows = {}, {}, []
    new_count = len(set(step.word for step in steps))
    enumerated = whole_table_means(M, new_count) if chains > 1 and M ** new_count <= 20000 else None
    for k, step in enumerate(steps):
        n = len(filled)
        if step.word in first:
            rows.append([len(step.probes) + 1, False, n / M, rows[first[step.word]][3]])
            continue
        first[step.word] = k
        if enumerated is not None:
            mean = enumerated[n]
        elif chains == 1 and n < min(M, LOOKS):
            mean = expected_new(M, n)
        else:
            mean = None
        rows.append([len(step.probes) + 1, True, n / M, mean])
        filled[step.slot] = step.word
    return rows


COST = """(() => { const s = hashprobeApp.page.session; const c = hashprobeCost.costOf(s, hashprobeWalkOrder.of(s));
  hashprobeCost.settle(c);
  return Array.from(c.looked.subarray(0, c.storesCount), (n, k) => [n, c.isNew[k] === 1, c.alpha[k], c.predicted[k], c.exact[k]]); })()"""


def check_cost(check, folder, browser):
    """Each store's walk against the walk random home slots would give in a
    table of its size: homes random over the whole table, up to the
    collision limit, among the sessions that get as far."""
    for L, n, K in ((5, 0, LOOKS), (5, 3, LOOKS), (5, 4, LOOKS), (4, 3, 2), (6, 5, 3)):
        want = every_sequence(L, n, K)
        got = (expected_new(L, n, K), expected_found(L, n, K) if n else 0)
        check.expect("the model against every sequence of homes, L = %d, n = %d, K = %d" % (L, n, K),
                     [round(v, 9) for v in got], [round(v, 9) for v in want])

    seven = dialogue_model.words_with_slots([0, 5, 1], 7)
    seven.append(word_with_home(7, 0, set(seven)))  # 0 -> 5 -> 3: three slots looked at
    # 1000 words at their own homes, slots 0 to 999 of 1001, then the first again.
    ring = dialogue_model.words_with_slots(list(range(1000)), 1001)
    cases = [
        ("M = 7", 7, seven + seven[:1]),
        ("M = 7, a full ring", 7, b"cat act tac dog god odg cat x y z".split()),
        # act meets cat in the chain of 2 and 7, where homes over the whole
        # table meet it 1 time in 10; a third new word's home, at random,
        # aborts 4 times in 100, and those sequences do not count.
        ("M = 10, whole-table homes", 10, b"cat act bac cat".split()),
        ("M = 1001, a word found with one slot free", 1001, ring + ring[:1]),
    ]
    rounded = lambda rows: [[round(v, 6) if isinstance(v, float) else v for v in row] for row in rows]
    for k, (name, M, words) in enumerate(cases):
        path = page_for(folder, "cost-%d" % k, transcript_of(b"%d\n" % M + b" ".join(words) + b"\n"))
        browser.open("file://" + path)
        want = cost_rows(M, words)
        got = browser.evaluate(COST)
        check.expect("walks against random home slots: " + name,
                     rounded([row[:4] if want_row[3] is not None else row[:3] for row, want_row in zip(got, want)]),
                     rounded([row if row[3] is not None else row[:3] for row in want]))
        # Near a full table, where sessions may abort, the page replays them
        # (chance_test.js holds those figures to sessions replayed apart):
        # here, within the replay's error of a table filled with no limit,
        # or below it, as sessions that abort are left out.
        unlimited = [expected_new(M, int(round(row[2] * M))) if row[1] else None for row in want]
        check.expect("walks near the limit, replayed, about the unlimited mean or below: " + name,
                     [k for k, (row, most) in enumerate(zip(got, unlimited))
                      if want[k][3] is None and most is not None and not (1 <= row[3] <= 1.25 * most + 1 and row[4] == 0)], [])
        verdict = browser.evaluate("document.getElementById('cost-verdict').textContent")
        average = re.search(r"a walk looked at ([\d.]+) slots on average, against ([\d.]+)", verdict)
        check.expect("the comparison's averages: " + name, average.groups() if average else verdict,
                     ("%.2f" % (sum(r[0] for r in want) / len(want)),
                      "%.2f" % (sum(r[3] if r[3] is not None else g[3] for r, g in zip(want, got)) / len(want))))
        # Where the prediction passes the chart's top, a line says so.
        above = browser.evaluate("(document.getElementById('cost-above') || {}).textContent || ''")
        top = re.search(r"top of ([\d,]+) slots", above)
        if top:
            top = int(top.group(1).replace(",", ""))
            past = [g[3] for g in got if g[3] > top]
            said = re.search(r"at ([\d,]+) stores?, up to ([\d.]+)", above)
            check.expect("the prediction above the chart, said: " + name, said.groups() if said else above,
                         (format(len(past), ","), "%.2f" % max(past)))
        else:
            highest = browser.evaluate("Math.max(...[...document.querySelectorAll('#cost-chart text')]"
                                       ".map((t) => Number(t.textContent)).filter(Number.isFinite))")
            check.expect("no prediction above the chart's top: " + name, [g[3] for g in got if g[3] > highest], [])
        # The load said for the last store: never 1 before the chain is full, never past the figures.
        steps = list(dialogue_model.steps(M, words))
        browser.open("file://" + path + "?again#step=%d" % len(steps))
        load = browser.evaluate("document.getElementById('cost-load').textContent")
        if steps[-1].slot is None:
            check.expect("an aborted step is no store: " + name,
                         (load.startswith("Step %d is no store" % len(steps)), "Store " in load), (True, False))
        else:
            alpha = re.search(r"\u03b1 = ([\d.]+)", load)
            check.expect("the load of the last store, 1 only when full: " + name,
                         (alpha.group(1) == "1.00") if alpha else load, want[-1][2] == 1)
            mean = re.search(r"would give ([\d.]+) on average", load)
            check.expect("the last store's mean for random homes: " + name, mean.group(1) if mean else load,
                         "%.2f" % want[-1][3])
    curve = browser.evaluate("[0, 0.5, 0.75, 0.9].map((a) => [hashprobeExpectation.largeTable(a, true), hashprobeExpectation.largeTable(a, false)])")
    check.expect("the large-table limit at loads 0, 0.5, 0.75, 0.9", [[round(v, 9) for v in pair] for pair in curve],
                 [[1, 1], [2.5, 1.5], [8.5, 2.5], [50.5, 5.5]])
    browser.open("file://" + page_for(folder, "cost-spread", transcript_of(b"10\ncat act cat tac\n")))
    legend = browser.evaluate("document.querySelector('#cost-section .legend').textContent")
    check.expect("the legend says what the load is, a share, not a division by 'slots before it'",
                 ("the share of the slots taken before the store" in " ".join(legend.split()), "/ slots before it" in legend),
                 (True, False))
    verdict = browser.evaluate("document.getElementById('cost-verdict').textContent")
    check.expect("the comparison names the spread of the home slots",
                 "3 distinct words have 2 distinct home slots of 10" in verdict, True)


def check_screenshots(check, folder, browser):
    """A session's page at a desktop's width and a phone's, pictured for a
    person to look at: laid out to the window."""
    words = b"cat act tac dog god hash probe table slot word key home walk \xff\x01 <b>x</b>".split()
    path = page_for(folder, "screenshot", transcript_of(b"17\n" + b" ".join(words) + b"\n"))
    try:
        for width, height in ((1280, 900), (390, 844)):
            browser.viewport(width, height)
            browser.reopen("file://" + path + "#step=13")
            time.sleep(0.3)
            check.expect("%d px wide: laid out to the window" % width, browser.evaluate(browser_engines.FITS), [width, True])
            size = browser_engines.screenshot_to(browser, "view-%d" % width)
            check.expect("%d px wide: the screenshot's width" % width, size and size[0], width)
    finally:
        browser.reset_viewport()


# The focused element's place against the sticky step controls, two frames
# after the key (WebKitGTK brings what is focused into sight at the next
# frame): [what it is, its top and bottom, the controls' top and bottom,
# whether they are sticky, the window's height, whether it is one of the
# controls, whether it is the body].
FOCUS_PLACE = """new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
  const e = document.activeElement, controls = document.getElementById('controls');
  const r = e.getBoundingClientRect(), c = controls.getBoundingClientRect();
  done([e.id || e.tagName.toLowerCase() + '.' + [...e.classList].join('.') + (e.closest('[id]') ? ' in #' + e.closest('[id]').id : ''),
        r.top, r.bottom, c.top, c.bottom, getComputedStyle(controls).position === 'sticky', innerHeight,
        controls.contains(e), e === document.body]);
})))"""
FOCUS_RING = 5  # px: the focus outline, 3 px, and its offset, 2 px


def under_controls(place):
    """Whether a focused element stands (in part) under the sticky controls,
    its focus ring included. One taller than the room under them may pass
    under them only by filling that room."""
    what, top, bottom, controls_top, controls_bottom, sticky, height, in_controls, body = place
    if body or in_controls or not sticky:
        return False
    top, bottom = top - FOCUS_RING, bottom + FOCUS_RING
    if top >= controls_bottom - 0.5 or bottom <= controls_top + 0.5:
        return False
    return bottom - top <= height - controls_bottom or not (top <= controls_bottom and bottom >= height)


# Puts the element the selector picks (in part) under the stuck controls,
# the window scrolled so that its top is 30 px above their bottom, and the
# focus on what comes before it in the page's Tab order: the next Tab
# reaches it where it is still in the window, so the browser, by
# itself, would leave it there. Whether it could be put there.
UNDER_CONTROLS = """new Promise((done) => {
  const stops = [...document.querySelectorAll('button, select, input, [tabindex="0"]')].filter(
      (e) => !e.disabled && e.getClientRects().length);
  const target = document.querySelector(%s), before = stops[stops.indexOf(target) - 1];
  before.focus({ preventScroll: true });
  const controls = document.getElementById('controls');
  window.scrollTo(0, target.getBoundingClientRect().top + scrollY - (controls.offsetHeight - 30));
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const t = target.getBoundingClientRect(), c = controls.getBoundingClientRect();
    done(c.top === 0 && t.top < c.bottom && t.bottom > c.top && t.bottom < innerHeight);
  }));
})"""


def tab_through(browser, limit=60):
    """The place of each element Tab focuses, from the top of the page once
    round to where the focus leaves it (the body) or comes back."""
    browser.evaluate("document.activeElement && document.activeElement.blur(); window.scrollTo(0, 0); window.focus()")
    places = []
    for _ in range(limit):
        browser.press("Tab")
        place = browser.evaluate(FOCUS_PLACE, wait=True)
        if place[8] or (places and place[0] == places[0][0]):
            break
        places.append(place)
    return places


def long_word_session():
    """A session with a word of 60 bytes, past what shows whole, among short
    ones, one shown with escapes, the last aborting in its full chain: a
    page of many stops for Tab."""
    long_word = b"L" * 59 + b"\xe9"
    return long_word, transcript_of(b"10\n" + long_word + b" cat \xe9t\xe9 dog act\n")


def check_focus_clear_of_controls(check, folder, browser):
    """Tab through the page, at a desk's width and a phone's: nothing it
    focuses stands under the sticky step controls."""
    _, transcript = long_word_session()
    path = page_for(folder, "focus-clear", transcript)
    try:
        for width, height, fragment in ((1280, 800, "#step=1"), (1280, 800, "#step=4"), (390, 844, "#step=1")):
            browser.viewport(width, height)
            browser.reopen("file://" + path + fragment)
            places = tab_through(browser)
            check.expect("%d px, %s: Tab reaches the long words" % (width, fragment),
                         sum(p[0].startswith("bdi.word.long") for p in places) >= 2, True)
            check.expect("%d px, %s: nothing focused under the sticky controls" % (width, fragment),
                         [[round(v) if isinstance(v, float) else v for v in p[:5]] for p in places if under_controls(p)], [])
        # Tab to an element under the controls, still in the window: it comes out from under them.
        for width, height in ((1280, 800), (390, 844)):
            browser.viewport(width, height)
            for target in ("#transcript .word.long", "#cells .word.long", "#practice-switch", "#path"):
                browser.reopen("file://" + path + "#step=1")
                if not check.expect("%d px: %s put under the controls" % (width, target),
                                    browser.evaluate(UNDER_CONTROLS % json.dumps(target), wait=True), True):
                    continue
                browser.press("Tab")
                place = browser.evaluate(FOCUS_PLACE, wait=True)
                check.expect("%d px: Tab to %s under the controls brings it out from under them" % (width, target),
                             [browser.evaluate("document.activeElement === document.querySelector(%s)" % json.dumps(target)),
                              under_controls(place)], [True, False])
    finally:
        browser.reset_viewport()


# The whole-word box and the focus: [the box shown, what has the focus and
# where, the play button's text, the step].
WHOLE_WORD_STATE = """new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
  const e = document.activeElement;
  done([!document.getElementById('whole-word').hidden,
        e.id || e.tagName.toLowerCase() + '.' + [...e.classList].join('.') + ' in #' + (e.parentElement.closest('[id]') || {}).id,
        document.getElementById('play').textContent, document.body.dataset.step]);
})))"""


def check_whole_word_by_keyboard(check, folder, browser):
    """A long word is a button to the keyboard: Enter or Space opens its
    box (Space does not play); Tab stays in the box while it is open; Escape
    or Close shuts it and gives the focus back to the word."""
    long_word, transcript = long_word_session()
    path = page_for(folder, "whole-word-keys", transcript)
    browser.open("file://" + path + "#step=1")
    home = dialogue_model.my_hash(long_word, 10)
    in_cells = "bdi.word.long in #cells"
    for key, opener, where, closer in ((" ", "#cells .word.long", in_cells, "Escape"),
                                       ("Enter", "#transcript .word.long", "bdi.word.long in #transcript", "Enter")):
        browser.evaluate("document.querySelector(%r).focus()" % opener)
        browser.press(key)
        check.expect("%r on a long word in %s opens it whole, the focus on Close, not playing" % (key, where),
                     browser.evaluate(WHOLE_WORD_STATE, wait=True), [True, "whole-word-close", "\u25b6 Play", "1"])
        check.expect("the box shows the word whole", browser.evaluate("document.getElementById('whole-word-text').textContent"),
                     "L" * 59 + "\\xE9")
        stops = []
        for modifiers in [()] * 3 + [("Shift",)] * 3:
            browser.press("Tab", modifiers)
            stops.append(browser.evaluate(WHOLE_WORD_STATE, wait=True)[1])
        check.expect("Tab and Shift+Tab go round the box's word and Close", stops,
                     ["whole-word-text", "whole-word-close", "whole-word-text", "whole-word-close", "whole-word-text",
                      "whole-word-close"])
        browser.press("ArrowRight")
        check.expect("the step keys wait while the box is open", browser.evaluate(WHOLE_WORD_STATE, wait=True)[3], "1")
        browser.press(closer)
        check.expect("%s shuts the box and gives the focus back to the word in %s" % (closer, where),
                     browser.evaluate(WHOLE_WORD_STATE, wait=True), [False, where, "\u25b6 Play", "1"])
    check.expect("the cell's word is the long word's, in its home slot", browser.evaluate(
        "document.querySelector('#cells .word.long').closest('.cell').dataset.slot"), str(home))


def taken_slots_after(M, words):
    """The taken slots after the words' stores by the rules, ascending, with their words."""
    keys = collections.defaultdict(bytes)
    for _ in dialogue_model.steps(M, words, keys):
        pass
    return sorted((slot, word.decode()) for slot, word in keys.items() if word)


# The map's state: [the step, the slots picked, the caption, the window's title].
MAP_STATE = """(() => { const p = hashprobeApp.view().picked;
  return [document.body.dataset.step, p ? [p.first, p.last] : null, document.getElementById('map-caption').textContent,
          document.getElementById('window-title').textContent]; })()"""


def check_map_keys(check, folder, browser):
    """On a large table's map the keys are the map's: Home and End go to its
    first and last slots, not the first and last step; N and P go to the next
    and previous taken slot, word by word, however far apart; and the map
    says so."""
    words = b"cat act tac dog god odg home".split()
    M = 1000003
    path = page_for(folder, "map-keys", transcript_of(b"%d\n" % M + b" ".join(words) + b"\n"))
    # The words stored after step 4 lie between those stored by then: N
    # and P at step 4 must pass over them.
    at_step_4 = taken_slots_after(M, words[:4])
    later = [slot for slot, _ in taken_slots_after(M, words) if slot not in dict(at_step_4)]
    assert later and all(at_step_4[0][0] < slot < at_step_4[-1][0] for slot in later)
    browser.open("file://" + path + "#step=4")
    label = browser.evaluate("document.getElementById('map').getAttribute('aria-label') + ' | ' + "
                             "document.getElementById('map-scale').textContent")
    for key in ("N and P", "Home and End", "arrow keys"):
        check.expect("the map's label and caption say what %s do" % key, label.count(key), 2)
    browser.evaluate("document.getElementById('map').focus()")
    for key, picked in (("Home", [0, 1]), ("End", [M - 1, M - 1]), ("Home", [0, 1])):
        browser.press(key)
        step, got, caption, title = browser.evaluate(MAP_STATE)
        check.expect("%s on the map picks slots %d to %d, the step kept" % (key, picked[0], picked[1]),
                     [step, got, title.endswith("picked on the map")], ["4", picked, True])
    # From slot 0 on, word by word at step 4, and past the last none.
    for slot, word in at_step_4:
        browser.press("n")
        step, got, caption, _ = browser.evaluate(MAP_STATE)
        check.expect("N goes to the next taken slot, %d" % slot, [step, got, caption.replace("\u2068", "").replace("\u2069", "")],
                     ["4", [slot, slot], "slot {:,}: {}".format(slot, word)])
    browser.press("n")
    check.expect("N past the last taken slot says there is none", browser.evaluate(MAP_STATE)[1:3],
                 [[at_step_4[-1][0]] * 2, "No taken slot after slot {:,}.".format(at_step_4[-1][0])])
    for slot, word in reversed(at_step_4[:-1]):
        browser.press("p")
        check.expect("P goes to the previous taken slot, %d" % slot, browser.evaluate(MAP_STATE)[1], [slot, slot])
    browser.press("End")
    browser.press("p")
    check.expect("P from the last slot goes to the last taken one", browser.evaluate(MAP_STATE)[1], [at_step_4[-1][0]] * 2)


# The checks by part: those that read a page dumped by the browser, then
# those that drive one browser.
PARTS = {
    "steps": ([check_small, check_load_factors, check_endings, check_stepping, check_every_load_factor],
              [check_screenshots, check_focus_clear_of_controls, check_whole_word_by_keyboard, check_map_keys]),
    "words": ([], [check_words_shown_as_they_are]),
    "pages": ([check_hostile, check_large, check_map_of_many_slots_a_pixel, check_figures],
              [check_map_of_a_huge_table, check_map_walks, check_long_words, check_layout]),
    "walks": ([], [check_walk_order, check_walk_sentences, check_fold, check_cost]),
}


# What an engine leaves out, and why (browser_parts.py).
#
# The walks part reads what the page's rules work out, the walk order, its
# sentences, the fold and the walks' costs (the node tests of those rules
# check them too), which the engine has no say in: it runs in Chromium
# alone. Firefox and WebKitGTK run the parts that tell the engines apart:
# the pages read back step by step (words, lines, the abort, hostile words
# as text), the words as text, the map, keyboard stepping and the layout.
WORKED_OUT_ALIKE = "the page's rules work its walks out alike in every engine, and Chromium's run checks them"
LEFT_OUT = {
    "walks": {"firefox": WORKED_OUT_ALIKE, "webkit": WORKED_OUT_ALIKE},
    # Firefox gives an SVG text's box the font's whole ascent and descent,
    # about 6% taller than the others' box: the histogram's two rows of
    # labels, 31.2 units apart in letters of 26, then meet by 2 units though
    # their letters do not, and the load chart's top label passes its frame
    # by 1 px. The layout check runs in Chromium and WebKitGTK.
    check_layout: {"firefox": "its SVG text boxes are taller than the letters"},
}


def run_checks(check, chosen):
    """Each part's checks: those that read a dumped page side by side,
    beside those that drive one browser in turn."""
    with tempfile.TemporaryDirectory() as folder:
        try:
            for _, (dumped, driven) in chosen:
                # Each dumped check waits on browsers of its own, most of the
                # time: they run side by side, beside the driven ones.
                with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, len(dumped))) as pool:
                    running = [pool.submit(run, check, folder) for run in dumped]
                    if driven:
                        browser = browser_engines.launch(ENGINE)
                        try:
                            for run in driven:
                                run(check, folder, browser)
                        finally:
                            browser.close()
                    for done in running:
                        done.result()
        finally:
            LENDER.close()


sys.exit(browser_parts.run(OPTIONS, PARTS, LEFT_OUT, run_checks))
