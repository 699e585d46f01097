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
  size          the page's bytes

  bench/page_bench.py BUILD-WASM/hashprobe.html BUILD/hashprobe [--rounds N]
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


# Stamps, in the page, each Enter in the input line and the next time the
# program waits: window.typedMs, the milliseconds between them.
TYPED_STAMPS = """(() => {
  window.typedMs = [];
  let entered = null;
  document.getElementById('line').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') entered = performance.now();
  }, true);
  new MutationObserver(() => {
    if (entered !== null) { window.typedMs.push(performance.now() - entered); entered = null; }
  }).observe(document.body, { attributes: true, attributeFilter: ['data-waits'] });
})()"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("page")
    parser.add_argument("program")
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()
    rng = random.Random(2026)
    vocabulary = list(dict.fromkeys(words(rng, 200, 2, 9)))[:90]
    dictionary = " ".join(rng.choice(vocabulary).decode() for _ in range(20000))

    print("page size: %d bytes" % os.path.getsize(options.page))
    browser = browser_engines.launch()
    print("browser: %s" % browser.version)
    try:
        page = Page(browser, options.page)
        firsts = []
        for _ in range(options.rounds):
            page.open()
            firsts.append(int(page.value("document.body.dataset.firstPromptMs")))
        print("first prompt: %d ms (median of %d)" % (statistics.median(firsts), len(firsts)))

        page.open()
        page.browser.insert_text("97")
        before = page.waits()
        page.browser.press("Enter")
        page.until(lambda: page.waits() > before)
        page.value(TYPED_STAMPS)
        for word in words(rng, 10, 3, 10):
            before = page.waits()
            page.browser.insert_text(word.decode())
            page.browser.press("Enter")
            page.until(lambda: page.waits() > before)
        typed = page.value("window.typedMs")
        print("typed word: in the pane %.0f ms after its Enter (median of %d), at most %.0f ms" %
              (statistics.median(typed), len(typed), max(typed)))

        runs = []
        for _ in range(options.rounds):
            page.open()
            runs.append(page.send("97\n" + dictionary + "\n"))
        cpu = native_cpu(options.program, b"97\n" + dictionary.encode() + b"\n", options.rounds)
        print("dictionary pasted: %.0f ms in the page (median of %d), native CPU %.1f ms: %.1f times" %
              (statistics.median(runs), len(runs), cpu, statistics.median(runs) / cpu))

        page.open()
        page.send("1000003\n")
        answers = [page.send(word.decode() + "\n") for word in words(rng, 10, 3, 10)]
        print("wide, 1000003 slots: word 1 answered, pane and view, in %.0f ms; word 10 in %.0f ms" %
              (answers[0], answers[-1]))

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
    finally:
        browser.close()


if __name__ == "__main__":
    main()
