#!/usr/bin/env python3
"""Measures hashprobe.html, the browser page of the WebAssembly build, in a
browser (HASHPROBE_ENGINE's: chromium when unset, firefox, webkit; see
tests/browser_engines.py) against the native program:

  first prompt  milliseconds from the start of navigation until the pane
                shows the size prompt (median of the rounds)
  typed word    milliseconds in the page from a word's Enter in the input
                line until the pane shows what the program wrote for it and
                the program waits again (median of 10 words into 97 slots)
  dictionary    97 slots, 20000 words from a vocabulary of 90, pasted at
                once: milliseconds until the program waits again with the
                view made, against the native program's CPU time
  wide          1000003 slots: milliseconds from Enter on a word until the
                pane and the view both show its store, for words 1 and 10
  link          the dictionary's words again and again, 1 MB of them, as an
                #input= address: milliseconds from the start of navigation
                until the program waits having read them, view made,
                against the same words pasted on an open page
  long          listing lines past 16 KiB: 2000 words (p00000 ...) pasted
                into 20011 slots, and 1000 into 8009: the seconds until the
                program waits again, the pane's nodes and lines (in Chromium
                the memory of the page's documents too), then a typed word
                as "typed word" measures it (median and slowest of 10; the
                target is 50 ms, MISSED otherwise, and the status then 1)
  wide-typed    30011 slots, 1000 and then 20000 words pasted (p00000 ...),
                each step's listing a long line: then 11 words typed, each
                in the pane as "typed word" measures it, and drawn: until
                the frame that shows it has been drawn (medians and slowest;
                the target is 50 ms for each, MISSED otherwise, and the
                status then 1). The 20000 words take minutes to run through.
  another-size  10007 slots holding 5000 words pasted (p00000 ...), then
                these words with another size, 10009: the seconds until the
                view shows the second session with every word; then 11
                words typed, each in the pane and drawn as wide-typed
                measures them, with the second run fed each (target 50 ms)
  size          the page's bytes

  bench/page_bench.py BUILD-WASM/hashprobe.html BUILD/hashprobe [--rounds N] [--only NAME,...]
"""
import argparse
import os
import urllib.parse
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_engines  # noqa: E402
from workloads import words  # noqa: E402


def native_cpu(program, data, rounds):
    times = []
    for _ in range(rounds):
        process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        process.stdin.write(data)
        process.stdin.close()
        _, _, usage = os.wait4(process.pid, 0)
        times.append((usage.ru_utime + usage.ru_stime) * 1000)
    return statistics.median(times)


class Page:
    def __init__(self, browser, page):
        self.browser, self.url = browser, "file://" + os.path.abspath(page)

    def value(self, expression):
        return self.browser.evaluate(expression)

    def open(self, fragment=""):
        self.browser.reopen(self.url + fragment)
        self.until(lambda: self.waits() >= 1)

    def waits(self):
        return int(self.value("document.body.dataset.waits || '0'"))

    def until(self, condition, seconds=300):
        deadline = time.time() + seconds
        while not condition():
            if time.time() > deadline:
                raise RuntimeError("the page did not get there")
            time.sleep(0.002)

    def view_bytes(self):
        return self.value("document.body.dataset.viewBytes || ''")

    def send(self, text):
        """Milliseconds in the page from sending text until the program waits
        again and the view shows what it wrote."""
        before, view_before = self.waits(), self.view_bytes()
        start = self.value("(() => { const t = performance.now();"
                           " document.getElementById('paste').value = %r;"
                           " document.getElementById('send-paste').click(); return t; })()" % text)
        self.until(lambda: self.waits() > before and self.view_bytes() != view_before)
        # The page stamps nothing per wait; the time is read back at once, so
        # it runs late by one poll of a few milliseconds at most.
        return self.value("performance.now()") - start


# The pane's nodes and its lines.
PANE_NODES = """(() => {
  const terminal = document.getElementById('terminal');
  const walker = document.createTreeWalker(terminal, NodeFilter.SHOW_ALL);
  let nodes = 0;
  while (walker.nextNode()) ++nodes;
  return [nodes, (terminal.textContent.match(/\\n/g) || []).length];
})()"""
TYPED_TARGET_MS = 50


# What marks a process of the browser's as one that runs pages: Chromium's
# renderers, Firefox's content processes, WebKit's web processes.
PAGE_PROCESSES = ("--type=renderer", "-contentproc", "WebKitWebProcess")


def resident_mb(browser):
    """The resident memory of the browser's processes that run pages (the
    page's and its frame's, where they are two, the worker's with them), in MB."""
    total = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.getpgid(int(pid)) != browser.process.pid:
                continue
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                command = cmdline.read()
            if not any(mark.encode() in command for mark in PAGE_PROCESSES):
                continue
            with open("/proc/%s/statm" % pid) as statm:
                total += int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        except (OSError, ValueError):
            continue
    return total / 1e6


def typed_words(page, rng, count=10, drawn=False):
    """Words typed one after another, ten unless told: the milliseconds from
    each Enter until the pane shows the program's lines and the program
    waits again; with drawn, also those until the frame that shows them has
    been drawn, the next word typed only then."""
    page.value(TYPED_STAMPS)
    for typed, word in enumerate(words(rng, count, 3, 10), 1):
        before = page.waits()
        page.browser.insert_text(word.decode())
        page.browser.press("Enter")
        page.until(lambda: page.waits() > before)
        if drawn:
            page.until(lambda: page.value("window.drawnMs.length") >= typed)
    if drawn:
        return page.value("window.typedMs"), page.value("window.drawnMs")
    return page.value("window.typedMs")


def paste_session(page, M, count):
    """A new session of M slots, count words p00000, p00001, ... pasted:
    the seconds until the program waits again, and the pane's nodes and lines."""
    page.open()
    page.browser.insert_text(str(M))
    before = page.waits()
    page.browser.press("Enter")
    page.until(lambda: page.waits() > before)
    start = time.time()
    page.send(" ".join("p%05d" % n for n in range(count)) + "\n")
    ran = time.time() - start
    nodes, lines = page.value(PANE_NODES)
    return ran, nodes, lines


def long_lines(page, rng):
    """Pastes whose listings pass 16 KiB, then words typed: True when a typed word meets its target."""
    met = True
    for M, count in [(20011, 2000), (8009, 1000)]:
        ran, nodes, lines = paste_session(page, M, count)
        memory = resident_mb(page.browser)
        time.sleep(1)  # the view's charts, drawn a moment after a run of updates
        typed = typed_words(page, rng)
        median, slowest = statistics.median(typed), max(typed)
        missed = median > TYPED_TARGET_MS
        met = met and not missed
        print("long lines, %d words pasted into %d slots: run through in %.1f s; the pane %d nodes for %d lines, the"
              " page's processes %.0f MB resident;"
              " a word typed then in the pane %.0f ms after its Enter (median of %d), at most %.0f ms%s" %
              (count, M, ran, nodes, lines, memory, median, len(typed), slowest,
               " MISSED (target %d ms)" % TYPED_TARGET_MS if missed else ""))
    return met


def against_target(typed, drawn):
    """Words typed, in the pane and drawn, against their target: the
    medians and slowest said, and whether both medians meet it."""
    shown, met = [], True
    for name, times in (("in the pane", typed), ("drawn", drawn)):
        missed = statistics.median(times) > TYPED_TARGET_MS
        met = met and not missed
        shown.append("%s %.1f ms (at most %.1f)%s" % (name, statistics.median(times), max(times),
                                                    " MISSED (target %d ms)" % TYPED_TARGET_MS if missed else ""))
    return shown, met


def wide_typed(page, rng, counts=(1000, 20000)):
    """Words typed into a table of 30011 slots that holds 1000, then 20000,
    words: each step's listing is a long line, and the pane holds hundreds
    of them. True when a typed word meets its target at both."""
    met = True
    M = 30011
    for steps in counts:
        ran, nodes, lines = paste_session(page, M, steps)
        time.sleep(1)  # the view's charts, drawn a moment after a run of updates
        typed, drawn = typed_words(page, rng, 11, drawn=True)
        shown, on_target = against_target(typed, drawn)
        met = met and on_target
        print("wide-typed, %d slots holding %d words (pasted in %.1f s; the pane %d nodes for %d lines): a word typed"
              " then, medians of %d after its Enter: %s" % (M, steps, ran, nodes, lines, len(typed), ", ".join(shown)))
    return met


def another_size(page, rng, M=10007, count=5000, other=10009):
    """A wide table filled by a paste, then the same words with another
    size beside it, then words typed: True when a typed word meets its target."""
    ran, _, _ = paste_session(page, M, count)
    # The view is a sandboxed frame's document, read as the tests read it.
    steps = "window.hashprobeApp && hashprobeApp.page.second ? hashprobeApp.page.second.stepCount : -1"
    second = lambda: page.browser.frame_evaluate("about:srcdoc", steps)
    start = time.time()
    page.value("document.getElementById('compare-size').value = '%d'; document.getElementById('compare-start').click()" % other)
    page.until(lambda: second() == count)
    beside = time.time() - start
    time.sleep(1)  # the view's charts, drawn a moment after a run of updates
    typed, drawn = typed_words(page, rng, 11, drawn=True)
    page.until(lambda: second() == count + 11)
    shown, met = against_target(typed, drawn)
    print("another size, %d words in %d slots (pasted in %.1f s): beside them in %d slots, every word, in %.1f s;"
          " a word typed then, medians of %d after its Enter: %s" % (count, M, ran, other, beside, len(typed), ", ".join(shown)))
    return met


# Stamps, in the page, each Enter in the input line and the next time the
# program waits: window.typedMs, the milliseconds between them; and
# window.drawnMs, those until the frame after that wait has been drawn.
TYPED_STAMPS = """(() => {
  window.typedMs = [];
  window.drawnMs = [];
  let entered = null;
  document.getElementById('line').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') entered = performance.now();
  }, true);
  new MutationObserver(() => {
    if (entered === null) return;
    const at = entered;
    window.typedMs.push(performance.now() - at);
    entered = null;
    // And once the frame that shows it is drawn: a message posted from
    // that frame's animation callback comes after its layout and paint.
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => window.drawnMs.push(performance.now() - at);
      channel.port2.postMessage(0);
    });
  }).observe(document.body, { attributes: true, attributeFilter: ['data-waits'] });
})()"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("page")
    parser.add_argument("program")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="first,typed,dictionary,wide,link,long,wide-typed,another-size",
                        help="what to measure, of first, typed, dictionary, wide, link, long, wide-typed and another-size")
    options = parser.parse_args()
    only = options.only.split(",")
    met = True
    rng = random.Random(2026)
    vocabulary = list(dict.fromkeys(words(rng, 200, 2, 9)))[:90]
    dictionary = " ".join(rng.choice(vocabulary).decode() for _ in range(20000))

    print("page size: %d bytes" % os.path.getsize(options.page))
    browser = browser_engines.launch()
    print("browser: %s" % browser.version)
    try:
        page = Page(browser, options.page)
        if "first" in only:
            firsts = []
            for _ in range(options.rounds):
                page.open()
                firsts.append(int(page.value("document.body.dataset.firstPromptMs")))
            print("first prompt: %d ms (median of %d)" % (statistics.median(firsts), len(firsts)))

        if "typed" in only:
            page.open()
            page.browser.insert_text("97")
            before = page.waits()
            page.browser.press("Enter")
            page.until(lambda: page.waits() > before)
            typed = typed_words(page, rng)
            print("typed word: in the pane %.0f ms after its Enter (median of %d), at most %.0f ms" %
                  (statistics.median(typed), len(typed), max(typed)))

        if "dictionary" in only:
            runs = []
            for _ in range(options.rounds):
                page.open()
                runs.append(page.send("97\n" + dictionary + "\n"))
            cpu = native_cpu(options.program, b"97\n" + dictionary.encode() + b"\n", options.rounds)
            print("dictionary pasted: %.0f ms in the page (median of %d), native CPU %.1f ms: %.1f times" %
                  (statistics.median(runs), len(runs), cpu, statistics.median(runs) / cpu))

        if "wide" in only:
            page.open()
            page.send("1000003\n")
            answers = [page.send(word.decode() + "\n") for word in words(rng, 10, 3, 10)]
            print("wide, 1000003 slots: word 1 answered, pane and view, in %.0f ms; word 10 in %.0f ms" %
                  (answers[0], answers[-1]))

        if "link" in only:
            megabyte = "97\n" + (dictionary + " ") * (1_000_000 // (len(dictionary) + 1)) + "\n"
            fragment = "#input=" + urllib.parse.quote(megabyte, safe="")
            linked, pasted = [], []
            for _ in range(options.rounds):
                page.open(fragment)
                page.until(lambda: page.view_bytes() != "")
                linked.append(page.value("performance.now()"))
                page.open()
                pasted.append(page.send(megabyte))
            print("link of %d characters: read, view made, %.0f ms after navigation starts; pasted, %.0f ms"
                  " (medians of %d)" % (len(fragment), statistics.median(linked), statistics.median(pasted), len(linked)))

        if "long" in only:
            met = long_lines(page, rng) and met
        if "wide-typed" in only:
            met = wide_typed(page, rng) and met
        if "another-size" in only:
            met = another_size(page, rng) and met
    finally:
        browser.close()
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
