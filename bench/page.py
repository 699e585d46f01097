#!/usr/bin/env python3
"""Measures the viewer's page in headless Chromium (tests/view_devtools.py):

  open     hashprobe-view's page of the wide (1000003 slots, 40 words) and
           dictionary (97 slots, 20000 words) workloads of
           bench/workloads.py: milliseconds from the start of navigation
           until the page has drawn (body.dataset.readyMs), median of the
           rounds
  step     hashprobeApp.go(i) and the layout it makes (document.body.
           offsetHeight read), steps 1 to 200 in turn and then at random,
           in tables of 17, 101 and 1000 slots: the median, the slowest
           tenth and the script's part alone, against a target of 5 ms
  position one slot on or back along a walk (hashprobeApp.dispatch of a
           probe action) and its layout, through every position of the
           first 200 and of the longest walk, in tables of 17, 101 and 1000
           slots and one of 1000 whose last word aborts: the median and the
           slowest tenth, against a frame (16 ms)
  update   a live page (its body marked data-live, as hashprobe.html's frame), fed a session
           through hashprobeApp.update: one step more, with its layout,
           when the page holds 10 steps and when it holds 20000, in tables
           of 30011 and 97 slots: the median of each, and the two against
           each other, which must be within 1.5 times
  typed    with --wasm-page: hashprobe.html, from a typed word's Enter
           until the program waits again, its lines in the pane, and until
           the view's frame shows the step (its body.dataset.step), at 10
           and at 20000 steps of 97 slots

  bench/page.py BUILD/hashprobe BUILD/view/hashprobe-view [--rounds N]
                [--only open,step,position,update,typed] [--wasm-page BUILD-WASM/hashprobe.html]

A figure that misses its target is marked MISSED and makes the status 1.
"""
import argparse
import json
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import browser_engines  # noqa: E402  (the tests' driver)
from patterns import scattered  # noqa: E402
from workloads import words, workloads  # noqa: E402

STEP_TARGET_MS = 5
FRAME_MS = 16  # a position step, its slowest tenth included, within a frame
UPDATE_RATIO_TARGET = 1.5
LIVE_MARK = '<body data-live="on">'


def make_page(hashprobe, view, data, page):
    """hashprobe-view's page of the session data gives, the transcript
    piped straight through (a large table's would be gigabytes)."""
    program = subprocess.Popen([hashprobe], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    viewer = subprocess.Popen([view, "-o", page], stdin=program.stdout)
    program.stdout.close()
    program.stdin.write(data)
    program.stdin.close()
    if viewer.wait() != 0:
        sys.exit("hashprobe-view failed")
    program.wait()


def page_data(page):
    with open(page, encoding="utf-8") as f:
        found = re.search(r'<script type="application/json" id="session">(.*?)</script>', f.read(), re.S)
    return json.loads(found.group(1))


def session_input(M, distinct, repeats, rng):
    """M slots, distinct scattered words and then repeats of them at random."""
    chosen = scattered(rng, distinct)
    chosen += [rng.choice(chosen) for _ in range(repeats)]
    return b"%d\n" % M + b"\n".join(chosen) + b"\n"


def navigate(browser, url):
    browser.call("Page.navigate", url="about:blank")
    browser.open(url)


def spread(times, scripts=None):
    """The median of times, the slowest tenth's least and the slowest; with
    scripts, the median of the script's part of each."""
    script = ", script %.2f" % statistics.median(scripts) if scripts else ""
    return "%6.2f ms (slowest tenth from %.2f, slowest %.2f%s)" % (
        statistics.median(times), sorted(times)[int(len(times) * 0.9)], max(times), script)


def measure_open(browser, hashprobe, view, work, rounds):
    print("open: from the start of navigation until the page has drawn, median of %d" % rounds)
    made = workloads()
    for name in ("wide", "dictionary"):
        page = os.path.join(work, name + ".html")
        make_page(hashprobe, view, made[name], page)
        times = []
        for _ in range(rounds):
            navigate(browser, "file://" + page)
            times.append(int(browser.evaluate("document.body.dataset.readyMs")))
        print("  %-10s %6d kB page: %4d ms (from %d to %d)" % (name, os.path.getsize(page) // 1000,
                                                            statistics.median(times), min(times), max(times)))
    print()


STEPS = """(() => {
  const app = window.hashprobeApp, last = app.view().lastStep, times = [];
  let seed = 12345;
  const next = () => { seed = (seed * 1103515245 + 12345) %% 2147483648; return seed / 2147483648; };
  const order = [];
  for (let i = 0; i <= Math.min(last, 200); ++i) order.push(i);
  for (let k = 0; k < %d; ++k) order.push(Math.floor(next() * (last + 1)));
  app.go(0);
  void document.body.offsetHeight;
  const scripts = [];
  for (const i of order) {
    const start = performance.now();
    app.go(i);
    const drawn = performance.now();
    void document.body.offsetHeight;  // the layout, as the next frame would need it
    times.push(performance.now() - start);
    scripts.push(drawn - start);
  }
  return { last, times, scripts };
})()"""


def measure_steps(browser, hashprobe, view, work, rounds):
    print("step: go(i) and the layout, steps 1 to 200 in turn and then %d at random" % (100 * rounds))
    rng = random.Random(17)
    missed = 0
    # Tables filled far enough for walks, and words met again.
    for M, distinct, repeats in ((17, 16, 40), (101, 90, 100), (1000, 800, 300)):
        page = os.path.join(work, "steps-%d.html" % M)
        make_page(hashprobe, view, session_input(M, distinct, repeats, rng), page)
        navigate(browser, "file://" + page)
        result = browser.evaluate(STEPS % (100 * rounds))
        times = result["times"]
        mark = "" if statistics.median(times) <= STEP_TARGET_MS else "  MISSED"
        missed += bool(mark)
        print("  M = %4d, %4d steps: %s (target <= %d ms)%s" % (M, result["last"], spread(times, result["scripts"]),
                                                                STEP_TARGET_MS, mark))
    print()
    return missed


# Steps along the walks one position at a time, with the layout each
# makes: from the start through every position of the first steps, then of
# the longest walk (an abort's 1001 positions where there is one), and back.
POSITIONS = """(() => {
  const app = window.hashprobeApp, session = app.page.session, times = [], scripts = [];
  let longest = 1;
  for (let i = 1; i <= session.stepCount; ++i) if (session.probesOf(i) > session.probesOf(longest)) longest = i;
  const walk = (step, by, count) => {
    app.go(step);
    void document.body.offsetHeight;
    for (let k = 0; k < count; ++k) {
      const start = performance.now();
      app.dispatch({ type: 'probe', by });
      const drawn = performance.now();
      void document.body.offsetHeight;
      times.push(performance.now() - start);
      scripts.push(drawn - start);
    }
  };
  walk(0, 1, 200);
  walk(longest - 1, 1, session.probesOf(longest) + 2);
  walk(longest, -1, session.probesOf(longest) + 2);
  return { times, scripts, longest: session.probesOf(longest) };
})()"""


def abort_input(M):
    """M slots, a multiple of 5, whose walks from slots 0, 5, 10, ... stay
    on those M / 5 slots: words folded to each of them, then one more
    folded to slot 0, whose walk goes round them and aborts."""
    import dialogue_model  # the tests' model of the program's rules
    homes, chosen = {}, []
    for k in range(10 ** 7):
        word = b"w%d" % k
        home = dialogue_model.my_hash(word, M)
        if home % 5 == 0 and home not in homes:
            homes[home] = word
            chosen.append(word)
            if len(homes) == M // 5:
                break
    last = next(b"x%d" % k for k in range(10 ** 7) if dialogue_model.my_hash(b"x%d" % k, M) == 0)
    return b"%d\n" % M + b"\n".join(chosen + [last]) + b"\n"


def measure_positions(browser, hashprobe, view, work, rounds):
    print("position: one slot on or back along a walk, and the layout, against a frame (%d ms)" % FRAME_MS)
    rng = random.Random(17)
    missed = 0
    for M, data in ((17, session_input(17, 16, 40, rng)), (101, session_input(101, 90, 100, rng)),
                    (1000, session_input(1000, 800, 300, rng)), (1000, abort_input(1000))):
        page = os.path.join(work, "positions-%d.html" % M)
        make_page(hashprobe, view, data, page)
        navigate(browser, "file://" + page)
        times, scripts = [], []
        for _ in range(rounds):
            result = browser.evaluate(POSITIONS)
            times += result["times"]
            scripts += result["scripts"]
        mark = "" if sorted(times)[int(len(times) * 0.9)] <= FRAME_MS else "  MISSED"
        missed += bool(mark)
        print("  M = %4d, longest walk %3d probes: %s%s" % (M, result["longest"], spread(times, scripts), mark))
    print()
    return missed


# Feeds a live page the session held in window.benchData, up to step held
# in one update; then ONE_MORE times its next step, the update and the
# layout, after a frame has passed (each in a call of its own: a call waits
# at most 30 s for its answer).
FEED = """(async () => {
  const d = window.benchData, app = window.hashprobeApp;
  d.known = 0;
  d.delta = (from, to) => {
    const steps = d.steps.slice(3 * from, 3 * to);
    let upTo = d.known;
    for (let k = 0; k < steps.length; k += 3) upTo = Math.max(upTo, steps[k] + 1);
    const words = d.words.slice(d.known, upTo);
    d.known = upTo;
    return { words, steps };
  };
  d.at = %d;
  d.frame = () => new Promise((done) => requestAnimationFrame(() => done()));
  app.update(Object.assign({ M: d.M, retries: [], retryCount: 0, ending: 'cut', waitingFor: 'word' }, d.delta(0, d.at)), false);
  await d.frame(); await d.frame();
  return app.page.session.stepCount;
})()"""
ONE_MORE = """(async () => {
  const d = window.benchData, app = window.hashprobeApp;
  await d.frame();
  const one = d.delta(d.at, d.at + 1);
  ++d.at;
  const start = performance.now();
  app.update(one, false);
  const drawn = performance.now();
  void document.body.offsetHeight;
  return { time: performance.now() - start, script: drawn - start, steps: app.page.session.stepCount,
           step: document.body.dataset.step };
})()"""


def measure_updates(browser, hashprobe, view, work, rounds):
    count = 8 * rounds
    print("update: one step more on a live page, with its layout, median of %d" % count)
    # The page a live session starts from: the program's first lines, no table yet.
    empty = os.path.join(work, "live.txt")
    with open(empty, "wb") as f:
        f.write(b"Hash Table - Random Probing (Drovix Start)\n"
                b"Enter an INTEGER SIZE for your hash table (ex M=10): ")
    live = os.path.join(work, "live.html")
    subprocess.run([view, "-o", live, empty], check=True)
    # Marked live on its body, as hashprobe.html marks its frame's page.
    with open(live, encoding="utf-8") as f:
        text = f.read().replace("<body>", LIVE_MARK, 1)
    with open(live, "w", encoding="utf-8") as f:
        f.write(text)
    rng = random.Random(2026)
    vocabulary = list(dict.fromkeys(words(rng, 200, 2, 9)))[:90]
    sessions = {
        30011: b"30011\n" + b"\n".join(scattered(rng, 20600)[:20000 + count + 1]) + b"\n",
        97: b"97\n" + b" ".join(rng.choice(vocabulary) for _ in range(20000 + count + 1)) + b"\n",
    }
    missed = 0
    for M, data in sessions.items():
        page = os.path.join(work, "session-%d.html" % M)
        make_page(hashprobe, view, data, page)
        session = page_data(page)
        medians = {}
        for held in (10, 20000):
            navigate(browser, "file://" + live)
            if browser.evaluate("window.hashprobeApp.page.live") is not True:
                sys.exit("the page did not open as a live page")
            browser.evaluate("window.benchData = %s; 0" % json.dumps(
                {"M": session["M"], "words": session["words"], "steps": session["steps"]}))
            if browser.evaluate(FEED % held, wait=True) != held:
                sys.exit("the live page did not take the steps")
            times, scripts = [], []
            for k in range(count):
                result = browser.evaluate(ONE_MORE, wait=True)
                if result["steps"] != held + k + 1 or result["step"] != str(held + k + 1):
                    sys.exit("the live page did not follow: %r" % result)
                times.append(result["time"])
                scripts.append(result["script"])
            medians[held] = statistics.median(times)
            print("  M = %5d, %5d steps held: %s" % (M, held, spread(times, scripts)))
        ratio = medians[20000] / medians[10]
        mark = "" if ratio <= UPDATE_RATIO_TARGET else "  MISSED"
        missed += bool(mark)
        print("  M = %5d: 20000 steps against 10: %.2f times (target <= %.1f)%s" %
              (M, ratio, UPDATE_RATIO_TARGET, mark))
    print()
    return missed


class FrameReader:
    """Reads the view's frame of hashprobe.html: a sandboxed frame, which
    Chromium runs as a target of its own, attached to once and again when
    the frame has gone."""

    def __init__(self, browser):
        self.browser, self.session = browser, None

    def step(self):
        """The step the frame's page shows, or None while it shows none."""
        for _ in range(2):
            if self.session is None:
                targets = self.browser.call("Target.getTargets")["targetInfos"]
                frame = next((t["targetId"] for t in targets if t["type"] == "iframe"), None)
                if frame is None:
                    return None
                self.session = self.browser.call("Target.attachToTarget", targetId=frame, flatten=True)["sessionId"]
            try:
                result = self.browser.call("Runtime.evaluate", in_session=self.session, returnByValue=True,
                                           expression="document.body ? document.body.dataset.step || null : null")
                return result.get("result", {}).get("value")
            except RuntimeError as error:
                # Between two documents there is no context to evaluate in;
                # a frame gone takes its session with it.
                if "execution context" in str(error):
                    return None
                self.session = None
        return None


def measure_typed(browser, wasm_page, rounds):
    print("typed: hashprobe.html, Enter on a word until the pane has its lines and until the view shows it")
    with open(wasm_page, encoding="utf-8") as f:
        live = "data-live" in f.read()
    print("  the view's frame is %s" % ("live, fed each step" if live else "made again from hashprobe-view's page at each store"))
    rng = random.Random(2026)
    vocabulary = list(dict.fromkeys(words(rng, 200, 2, 9)))[:90]
    url = "file://" + os.path.abspath(wasm_page)

    def waits():
        return int(browser.evaluate("document.body.dataset.waits || '0'"))

    def until(condition, seconds=600):
        deadline = time.time() + seconds
        while not condition():
            if time.time() > deadline:
                raise RuntimeError("hashprobe.html did not get there")
            time.sleep(0.001)

    for held in (10, 20000):
        pane, view = [], []
        navigate(browser, url)
        until(lambda: waits() >= 1)
        before = waits()
        browser.evaluate("document.getElementById('paste').value = %s; document.getElementById('send-paste').click()" %
                         json.dumps("97\n" + " ".join(rng.choice(vocabulary).decode() for _ in range(held)) + "\n"))
        reader = FrameReader(browser)
        until(lambda: waits() > before and reader.step() == str(held))
        for k in range(rounds):
            before, want = waits(), str(held + k + 1)
            start = browser.evaluate(
                "(() => { const line = document.getElementById('line'); line.value = %s; const t = performance.now();"
                " line.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })); return t; })()"
                % json.dumps(rng.choice(vocabulary).decode()))
            until(lambda: waits() > before)
            pane.append(browser.evaluate("performance.now()") - start)
            until(lambda: reader.step() == want)
            view.append(browser.evaluate("performance.now()") - start)
        print("  %5d steps of 97 slots: pane %4.0f ms, view %4.0f ms (medians of %d; each late by one poll of the"
              " DevTools connection)" % (held, statistics.median(pane), statistics.median(view), rounds))
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("hashprobe")
    parser.add_argument("view")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="open,step,position,update,typed")
    parser.add_argument("--wasm-page", help="BUILD-WASM/hashprobe.html, for the typed words")
    args = parser.parse_args()
    only = args.only.split(",")
    hashprobe, view = os.path.abspath(args.hashprobe), os.path.abspath(args.view)
    missed = 0
    browser = browser_engines.Chromium()
    try:
        with tempfile.TemporaryDirectory() as work:
            if "open" in only:
                measure_open(browser, hashprobe, view, work, args.rounds)
            if "step" in only:
                missed += measure_steps(browser, hashprobe, view, work, args.rounds)
            if "position" in only:
                missed += measure_positions(browser, hashprobe, view, work, args.rounds)
            if "update" in only:
                missed += measure_updates(browser, hashprobe, view, work, args.rounds)
            if "typed" in only and args.wasm_page:
                measure_typed(browser, args.wasm_page, args.rounds)
    finally:
        browser.close()
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
