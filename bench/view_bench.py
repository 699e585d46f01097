#!/usr/bin/env python3
"""Measures hashprobe-view on the two big sessions: how fast it reads a
transcript (MB/s of transcript over CPU time, median of the rounds), its
peak memory, the size of the page, and how long headless Chromium takes from
the start of navigation until the page has drawn its table (the page records
performance.now() when it is done, in data-ready-ms).

  wide        1000003 slots, 40 words: an 80 MB transcript of listings
  dictionary  97 slots, 20000 stores from a vocabulary of 90 words
  long words  7 slots, two words of 10 MB and a short one
  dense       30011 slots, 20000 distinct words: 2.5 GB of listings with a
              word every three bytes or so

and, in the browser, the median time of a step (its drawing and layout),
which must not grow with the words' lengths.

  bench/view_bench.py BUILD/hashprobe BUILD/view/hashprobe-view [--rounds N]

BUILD/bench/run_measured, built with the benchmarks, takes the measures.
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

from workloads import words

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_engines  # noqa: E402  (the tests' driver)
import view_devtools  # noqa: E402  (the tests' DevTools helper)


def sessions():
    rng = random.Random(2026)
    vocabulary = list(dict.fromkeys(words(rng, 200, 2, 9)))[:90]
    return {
        "wide": b"1000003\n" + b"\n".join(words(rng, 40, 3, 10)) + b"\n",
        "dictionary": b"97\n" + b" ".join(rng.choice(vocabulary) for _ in range(20000)) + b"\n",
        "long words": b"7\n" + b"x" * 10000000 + b" abc " + b"y" * 10000000 + b"\n",
        "dense": b"30011\n" + b"\n".join(list(dict.fromkeys(words(random.Random(2027), 25000, 3, 10)))[:20000]) + b"\n",
    }


def measured(runner, command):
    """(CPU seconds, peak RSS bytes, status) of one run, through run_measured
    (built with the benchmarks) so the peak memory is the program's own;
    without it the peak memory is unknown (0)."""
    if not os.path.exists(runner):
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        return usage.ru_utime + usage.ru_stime, 0, os.waitstatus_to_exitcode(status)
    report = subprocess.run([runner] + command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            check=True).stderr.split()[-6:]
    return float(report[1]), int(report[3]), int(report[5])


def time_to_show(browser, page, rounds):
    """Median milliseconds until the page's script has drawn everything."""
    times = []
    for _ in range(rounds):
        profile = tempfile.mkdtemp()
        try:
            command = view_devtools.browser_command(browser, "--user-data-dir=" + profile, "--dump-dom", "file://" + page)
            dom = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120).stdout
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        found = re.search(rb'data-ready-ms="(\d+)"', dom)
        if not found:
            sys.exit("the page did not finish drawing: %s" % page)
        times.append(int(found.group(1)))
    return statistics.median(times)


STEPS = """(() => { const times = [];
  for (let k = 0; k < 20; ++k) {
    const start = performance.now();
    document.getElementById(k % 2 ? 'prev' : 'next').click();
    void document.body.offsetHeight;  // the layout, as the next frame would need it
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[10]; })()"""


def time_of_a_step(browser, page):
    """Median milliseconds of a step forward or back, from the first step."""
    session = browser_engines.Chromium(browser)
    try:
        session.open("file://" + page + "#step=1")
        return session.evaluate(STEPS)
    finally:
        session.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("hashprobe")
    parser.add_argument("view")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    browser = view_devtools.find_browser()
    runner = os.path.join(os.path.dirname(os.path.abspath(args.hashprobe)), "bench", "run_measured")
    print("%-10s %10s %9s %10s %10s %10s %10s %8s" % ("session", "transcript", "cpu", "rate", "peak rss", "page",
                                                       "shown in", "step"))
    with tempfile.TemporaryDirectory() as work:
        for name, data in sessions().items():
            transcript = os.path.join(work, name + ".txt")
            with open(transcript, "wb") as f:
                subprocess.run([args.hashprobe], input=data, stdout=f)
            size = os.path.getsize(transcript)
            runs = [measured(runner, [args.view, transcript]) for _ in range(args.rounds)]
            if any(run[2] != 0 for run in runs):
                sys.exit("hashprobe-view failed on %s" % name)
            cpu = statistics.median(run[0] for run in runs)
            rss = max(run[1] for run in runs)
            page = os.path.join(work, name + ".html")
            subprocess.run([args.view, "-o", page, transcript], check=True)
            shown = "%.0f ms" % time_to_show(browser, page, 3) if browser else "no browser"
            step = "%.0f ms" % time_of_a_step(browser, page) if browser else "-"
            print("%-10s %8.1fMB %8.3fs %7.0fMB/s %8.1fMB %8.0fkB %10s %8s" % (
                name, size / 1e6, cpu, size / 1e6 / max(cpu, 1e-6), rss / 1e6, os.path.getsize(page) / 1e3, shown,
                step))


if __name__ == "__main__":
    main()
