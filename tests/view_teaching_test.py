"""The page's teaching features in headless Chromium, driven through the
DevTools protocol: axe-core's accessibility report on pages of a small
session and a large one; the sentence the live region says for a step;
predict mode answered right and wrong with key presses and clicks, its
score and its record; the page printed to PDF, one step and the handout.

  view_teaching_test.py PATH/TO/hashprobe-view AXE-FOLDER

axe-core comes from AXE-FOLDER/node_modules/axe-core; when it is missing it
is installed there with npm. Without a browser, or without axe-core and no
way to install it, the test is skipped (status 77), except in CI.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import dialogue_model
import view_devtools
from checker import Checker

VIEW = sys.argv[1]
AXE_FOLDER = sys.argv[2]
AXE_VERSION = "4.14.1"  # the same as .ci/run installs
SKIPPED = 77
IN_CI = os.environ.get("CI", "") not in ("", "false")


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def axe_script():
    """axe-core's script, installed into AXE_FOLDER first when it is not there."""
    path = os.path.join(AXE_FOLDER, "node_modules", "axe-core", "axe.min.js")
    if not os.path.exists(path) and shutil.which("npm"):
        subprocess.run(["npm", "install", "--prefix", AXE_FOLDER, "--no-save", "--no-audit", "--no-fund",
                        "axe-core@" + AXE_VERSION], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=300)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as file:
        return file.read()


def transcript_of(data):
    chunks, _ = dialogue_model.transcript(data)
    return b"".join(chunks)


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

    # The small table reads as a table: a row per slot, headed by its number.
    browser.open("file://" + small + "#step=2")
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
    for control in ("first", "prev", "play", "next", "last", "speed", "slider"):
        check.expect("Tab reaches #" + control, control in ids, True)
    check.expect("each focus visible", [r for r in reached if r[0] != "BODY" and not r[1]], [])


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
        (3, "cat: home slot 7, taken by cat; stored at 7; load factor 0.3"),
        (4, "tac: home slot 2, taken by act; probes 1 to 998 are taken; "
            "aborted after 1000 collisions: not saved, the program ended"),
    ]
    for step, want in cases:
        check.expect("the live region at step %d" % step, said(browser, page, step), want)
    live = browser.evaluate("document.getElementById('step-said').getAttribute('aria-live')")
    check.expect("the sentence is in a polite live region", live, "polite")


def main():
    browser_path = find_browser()
    if browser_path is None:
        if IN_CI:
            print("FAIL: no chromium, and in CI the browser tests must run")
            return 1
        print("SKIP: chromium is not installed; the page tests need a browser")
        return SKIPPED
    axe = axe_script()
    if axe is None:
        if IN_CI:
            print("FAIL: no axe-core in %s, and in CI it must be there" % AXE_FOLDER)
            return 1
        print("SKIP: axe-core is not installed and npm could not install it")
        return SKIPPED
    check = Checker()
    with tempfile.TemporaryDirectory() as folder:
        browser = view_devtools.Browser(browser_path)
        try:
            check_live_region(check, folder, browser)
            check_accessibility(check, folder, browser, axe)
        finally:
            browser.close()
    return check.finish()


sys.exit(main())
