#!/usr/bin/env python3
"""Measures the two paths that should run at the speed of memory against
md5sum, which reads the same bytes once and does a little work on each:

  dense listings  hashprobe-view on the transcript of 20000 distinct words
                  stored into 30011 slots: 2.5 GB of listing lines, a word
                  every three bytes or so
  long word       hashprobe on one word of 256 MiB in 7 slots, from a file:
                  taking it where it lies in the file, folding it and
                  writing it out from there
  long word piped the same word through a pipe, which must be read into
                  fresh memory (the pipe's writer, cat, is not counted)

For each, the CPU time (user + system) of the program and of md5sum on the
same input, medians of the rounds, and the median of the round-by-round
ratios; both run pinned to the same core, in alternating order. For the long
word also the rate (word bytes over CPU time) and the peak memory over the
word's size.

  bench/memory_speed_bench.py BUILD/hashprobe BUILD/view/hashprobe-view [--rounds N] [--cpu N] [--only NAME,...]

NAME is one of "dense listings", "long word", "long word piped".

BUILD/bench/run_measured, built with the benchmarks, takes the measures. The
dense transcript takes 2.5 GB in the temporary folder while it runs.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile

from workloads import words

WORD_BYTES = 256 << 20


def dense_input():
    rng = random.Random(2027)
    distinct = list(dict.fromkeys(words(rng, 25000, 3, 10)))[:20000]
    return b"30011\n" + b"\n".join(distinct) + b"\n"


def long_word_input():
    # Letters in a period of 26 * 10 bytes, so that the fold's groups of four
    # see every byte at every place.
    period = bytes(ord("a") + i * 7 % 26 for i in range(260))
    return b"7\n" + (period * (WORD_BYTES // len(period) + 1))[:WORD_BYTES] + b"\n"


def measured(runner, command, stdin_path, cpu, piped=False):
    """(CPU seconds, peak RSS bytes) of one run, standard output discarded;
    standard input the file, or with piped a pipe that cat writes it into."""
    with open(stdin_path, "rb") as given:
        feeder = subprocess.Popen(["cat"], stdin=given, stdout=subprocess.PIPE) if piped else None
        report = subprocess.run([runner] + command, stdin=feeder.stdout if piped else given,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                preexec_fn=lambda: os.sched_setaffinity(0, {cpu}), check=True).stderr.split()[-6:]
        if piped:
            feeder.stdout.close()
            feeder.wait()
    if int(report[5]) != 0:
        sys.exit("%s failed" % command[0])
    return float(report[1]), int(report[3])


def side_by_side(runner, program, stdin_path, md5_path, rounds, cpu, piped=False):
    """The program's runs and md5sum's, in alternating order."""
    mine, md5 = [], []
    for k in range(rounds):
        pair = [lambda: mine.append(measured(runner, program, stdin_path, cpu, piped)),
                lambda: md5.append(measured(runner, ["md5sum", md5_path], os.devnull, cpu))]
        for run in pair if k % 2 == 0 else reversed(pair):
            run()
    ratio = statistics.median(a[0] / b[0] for a, b in zip(mine, md5) if b[0] > 0)
    return statistics.median(r[0] for r in mine), max(r[1] for r in mine), statistics.median(r[0] for r in md5), ratio


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("hashprobe")
    parser.add_argument("view")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--cpu", type=int, default=sorted(os.sched_getaffinity(0))[-1],
                        help="the core both programs run on (default: the last one this process may use)")
    parser.add_argument("--only")
    args = parser.parse_args()
    hashprobe, view = os.path.abspath(args.hashprobe), os.path.abspath(args.view)
    runner = os.path.join(os.path.dirname(hashprobe), "bench", "run_measured")
    chosen = args.only.split(",") if args.only else ["dense listings", "long word", "long word piped"]
    print("%-15s %10s %10s %10s %8s %10s %12s" % ("workload", "bytes", "cpu", "md5sum", "ratio", "rate", "peak rss"))
    with tempfile.TemporaryDirectory() as work:
        if "dense listings" in chosen:
            source, transcript = os.path.join(work, "dense.in"), os.path.join(work, "dense.txt")
            with open(source, "wb") as f:
                f.write(dense_input())
            with open(source, "rb") as stdin, open(transcript, "wb") as out:
                subprocess.run([hashprobe], stdin=stdin, stdout=out, check=False)
            size = os.path.getsize(transcript)
            cpu, rss, md5, ratio = side_by_side(runner, [view, "-o", os.devnull, transcript], os.devnull, transcript,
                                                args.rounds, args.cpu)
            print("%-15s %8.2fGB %9.3fs %9.3fs %7.2fx %7.2fGB/s %10.1fMB" % (
                "dense listings", size / 1e9, cpu, md5, ratio, size / 1e9 / max(cpu, 1e-6), rss / 1e6))
            os.remove(transcript)
        long_ways = [(name, name == "long word piped") for name in ("long word", "long word piped") if name in chosen]
        if long_ways:
            source = os.path.join(work, "long.in")
            with open(source, "wb") as f:
                f.write(long_word_input())
        for name, piped in long_ways:
            cpu, rss, md5, ratio = side_by_side(runner, [hashprobe], source, source, args.rounds, args.cpu, piped)
            print("%-15s %8.2fGB %9.3fs %9.3fs %7.2fx %7.2fGB/s %10.1fMB  %.3f x the word" % (
                name, WORD_BYTES / 1e9, cpu, md5, ratio, WORD_BYTES / 1e9 / max(cpu, 1e-6), rss / 1e6,
                rss / WORD_BYTES))

if __name__ == "__main__":
    main()
