"""Opens pages made by hashprobe-view in headless Chromium and reads the
document back after the page's script has run (--dump-dom): the cells and
their words, the lit path at #step=N, each step's transcript lines against
the dialogue's rules, the abort, hostile words shown as text only, and a
large table's map drawn.

  view_page_test.py PATH/TO/hashprobe-view PATH/TO/hashprobe

Without a browser the test is skipped (status 77), except in CI.
"""
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import dialogue_model
import view_devtools
from checker import Checker

VIEW = sys.argv[1]
SKIPPED = 77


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


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


BROWSER = find_browser()


def page_for(folder, name, transcript):
    path = os.path.join(folder, name + ".html")
    result = subprocess.run([VIEW, "-o", path], input=transcript, stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0:
        raise RuntimeError("hashprobe-view failed: %r" % result.stderr)
    return path


def open_page(path, fragment=""):
    """The document after the page's script ran, and the browser's log."""
    profile = tempfile.mkdtemp()  # fresh each time; a helper process may still write as it goes
    try:
        command = [BROWSER, "--headless", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--disable-dev-shm-usage",
                   "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0",
                   "--virtual-time-budget=10000", "--dump-dom", "file://" + path + fragment]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    builder = Builder()
    builder.feed(result.stdout.decode("utf-8", "replace"))
    log = result.stderr.decode("utf-8", "replace")
    problems = [line for line in log.splitlines()
                if "Uncaught" in line or "Content Security Policy" in line or "Content-Security-Policy" in line]
    return builder.root, problems


def transcript_of(data):
    chunks, _ = dialogue_model.transcript(data)
    return b"".join(chunks)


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
    keys, walks, collisions = [None] * M, [], 0
    for word in words:
        home = dialogue_model.my_hash(word, M)
        slot, probes = home, 0
        collisions += keys[home] is not None
        while keys[slot] not in (None, word):
            probes += 1
            slot = (home + 5 * probes) % M
        keys[slot] = word
        walks.append(probes)
    run = best = 0
    for key in keys:
        run = run + 1 if key is not None else 0
        best = max(best, run)
    document, _ = open_page(page_for(folder, "figures", transcript_of(b"17\n" + b" ".join(words) + b"\n")))
    figures = figures_of(document)
    check.expect("figures of a session", (
        figures.get("Stores"), figures.get("Distinct words"), figures.get("Collisions (home slot taken)"),
        figures.get("Probe locations written"), figures.get("Mean walk (probes per word)"),
        figures.get("Longest walk"), figures.get("Longest run of taken slots", "").split(" ")[0]),
        (str(len(words)), str(len(set(words))), str(collisions), str(sum(walks)), "%.2f" % (sum(walks) / len(walks)),
         "%d probes" % max(walks), str(best)))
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
    third = full.index(b"COLLISION - cat")
    cases = [
        ("the empty transcript", b"", "ends before the table was made"),
        ("no table size", transcript_of(b""), "before any table size was given"),
        ("a cut in step 3", full[:third + 5], "ends during step 3"),
        ("a cut between steps", full[:third - len(b"Your key word hashed to 7\n") - len(dialogue_model.KEY_PROMPT)],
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
    browser = view_devtools.Browser(BROWSER)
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
        time.sleep(0.8)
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
    browser = view_devtools.Browser(BROWSER)
    try:
        # 64 slots give quotients that end in a 5 exactly at the 7th digit,
        # such as 65/64 = 1.015625, printed 1.01562: ties go to the even digit.
        for M in (7, 64):
            transcript = transcript_of(b"%d\n" % M + b"a " * 800 + b"\n")
            want = [line.decode() for line in re_lines(transcript, b"Table load factor = ")]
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
    check.expect("only the page's own drawings", svgs, ["chart", "histogram", "map-path"])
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


def main():
    if BROWSER is None:
        if os.environ.get("CI", "") not in ("", "false"):
            print("FAIL: no chromium, and in CI the browser tests must run")
            return 1
        print("SKIP: chromium is not installed; the page tests need a browser")
        return SKIPPED
    check = Checker()
    with tempfile.TemporaryDirectory() as folder:
        check_small(check, folder)
        check_load_factors(check, folder)
        check_endings(check, folder)
        check_stepping(check, folder)
        check_every_load_factor(check, folder)
        check_hostile(check, folder)
        check_large(check, folder)
        check_map_of_many_slots_a_pixel(check, folder)
        check_figures(check, folder)
    return check.finish()


sys.exit(main())
