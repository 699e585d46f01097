#!/usr/bin/env python3
"""How close hashprobe comes to the floor: the least work any program that
writes the same transcript must do. The floor (bench/floor.cpp) writes the
transcript from memory with exactly one write(2) per flush point, each chunk
copied once into a buffer first, or, with --zero-copy, straight from where
it lies; both are measured as whole processes. The transcript and its flush points come
from the model of the rules (tests/dialogue_model.py), and hashprobe's own
output is checked to be those very bytes first.

For each workload of bench/workloads.py (wide, probe, chatty, dictionary),
hashprobe and the floor run in turn, round after round (which goes first
alternates), standard output to /dev/null or, with --pipe, into a pipe
drained by cat; the ratio of their CPU times (user + system) is taken round
by round, and the median of those ratios is printed.

  bench/floor_ratio.py BUILD/hashprobe [--rounds N] [--zero-copy] [--pipe] [--only NAME,...]

BUILD/bench/run_measured and BUILD/bench/floor, built with the benchmarks,
take the measures. Prints one line a workload, then "worst RATIO (NAME)".
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import dialogue_model  # noqa: E402
import workloads  # noqa: E402


def cpu_of(report):
    """The seconds of a 'cpu SECONDS ...' line on standard error."""
    fields = report.split()
    return float(fields[fields.index(b"cpu") + 1])


def run(command, stdin_path, pipe):
    """Standard error of command, its standard output to /dev/null or a
    pipe drained by cat."""
    with open(stdin_path, "rb") as stdin:
        if not pipe:
            done = subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            return done.returncode, done.stderr
        program = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        drain = subprocess.Popen(["cat"], stdin=program.stdout, stdout=subprocess.DEVNULL)
        program.stdout.close()
        error = program.stderr.read()
        status = program.wait()
        drain.wait()
        return status, error


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--zero-copy", action="store_true")
    parser.add_argument("--pipe", action="store_true")
    parser.add_argument("--only")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    bench = os.path.join(os.path.dirname(binary), "bench")
    runner, floor = os.path.join(bench, "run_measured"), os.path.join(bench, "floor")
    for tool in (runner, floor):
        if not os.path.exists(tool):
            sys.exit("floor_ratio.py: %s is not built (configure with the benchmarks)" % tool)
    chosen = workloads.workloads()
    if args.only:
        chosen = {name: chosen[name] for name in args.only.split(",")}
    floor_command = [floor] + (["--zero-copy"] if args.zero_copy else [])
    print("%-10s %9s %8s %10s %10s %7s" % ("workload", "output", "chunks", "hashprobe", "floor", "ratio"))
    worst = (0, "")
    with tempfile.TemporaryDirectory() as work:
        for name, data in chosen.items():
            chunks, status = dialogue_model.transcript(data)
            transcript = b"".join(chunks)
            paths = {part: os.path.join(work, name + "." + part) for part in ("in", "out", "ends")}
            with open(paths["in"], "wb") as f:
                f.write(data)
            with open(paths["out"], "wb") as f:
                f.write(transcript)
            with open(paths["ends"], "wb") as f:
                end, ends = 0, []
                for chunk in chunks:
                    end += len(chunk)
                    ends.append(end)
                f.write(struct.pack("<%dQ" % len(ends), *ends))
            with open(paths["in"], "rb") as stdin:
                written = subprocess.run([binary], stdin=stdin, stdout=subprocess.PIPE)
            if (written.stdout, written.returncode) != (transcript, status):
                sys.exit("floor_ratio.py: hashprobe's output for %s is not the model's transcript" % name)
            ratios, ours, floors = [], [], []
            for round_ in range(args.rounds):
                pair = []
                for which in ((0, 1) if round_ % 2 == 0 else (1, 0)):
                    if which == 0:
                        code, report = run([runner, binary], paths["in"], args.pipe)
                    else:
                        code, report = run([runner] + floor_command + [paths["out"], paths["ends"]], paths["in"],
                                           args.pipe)
                    if code != 0:
                        sys.exit("floor_ratio.py: a run for %s failed: %s" % (name, report.decode(errors="replace")))
                    pair.append((which, cpu_of(report)))
                ours_cpu = dict(pair)[0]
                floor_cpu = dict(pair)[1]
                ours.append(ours_cpu)
                floors.append(floor_cpu)
                ratios.append(ours_cpu / max(floor_cpu, 1e-6))
            ratio = statistics.median(ratios)
            worst = max(worst, (ratio, name))
            print("%-10s %7.1fMB %8d %9.4fs %9.4fs %7.2f" % (name, len(transcript) / 1e6, len(chunks),
                                                            statistics.median(ours), statistics.median(floors),
                                                            ratio))
    print("worst %.2f (%s)" % worst)


if __name__ == "__main__":
    main()
