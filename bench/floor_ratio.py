#!/usr/bin/env python3
"""How close hashprobe comes to the floor: the least work any program that
writes the same transcript must do. The floor (bench/floor.cpp) writes the
transcript from memory with exactly one write(2) per flush point, each chunk
copied once into a buffer first, or, with --zero-copy, straight from where
it lies; both are measured as whole processes. The transcript and its flush points come
from the model of the rules (tests/dialogue_model.py), and hashprobe's own
output is checked to be those very bytes first.

For each workload of bench/workloads.py (wide, probe, chatty, dictionary,
scattered), hashprobe and the floor run in turn, round after round (which
goes first alternates), standard output to /dev/null or, with --pipe, into a
pipe drained by cat; the ratio of their CPU times (user + system) is taken
round by round, and the median of those ratios is printed.

With --peer, hashprobe is measured against bench/inplace_line instead: the
same dialogue with the listing kept as one string edited in place, each line
written in one writev(2). Its workloads are bench/workloads.py's peered ones
(scattered, scattered10k: words some slots apart in a wide table, whose
transcripts run to gigabytes), unmodelled: the two programs' outputs are
checked to be the same bytes first.

  bench/floor_ratio.py BUILD/hashprobe [--rounds N] [--zero-copy] [--pipe] [--peer] [--only NAME,...]

BUILD/bench/run_measured, BUILD/bench/floor and BUILD/bench/inplace_line,
built with the benchmarks, take the measures. Prints one line a workload,
then "worst RATIO (NAME)".
"""
import argparse
import hashlib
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


def output_of(command, stdin_path):
    """(bytes, MD5 digest, exit status) of command's standard output, read as
    it comes: a transcript of gigabytes is not held."""
    digest, size = hashlib.md5(), 0
    with open(stdin_path, "rb") as stdin:
        program = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE)
        for block in iter(lambda: program.stdout.read(1 << 20), b""):
            digest.update(block)
            size += len(block)
        return size, digest.hexdigest(), program.wait()


def against_peer(args, binary, runner, peer):
    """The --peer measures: hashprobe against inplace_line, workload by workload."""
    chosen = workloads.peer_workloads()
    if args.only:
        chosen = {name: chosen[name] for name in args.only.split(",")}
    print("%-12s %9s %10s %10s %7s" % ("workload", "output", "hashprobe", "peer", "ratio"))
    worst = (0, "")
    with tempfile.TemporaryDirectory() as work:
        for name, data in chosen.items():
            path = os.path.join(work, name + ".in")
            with open(path, "wb") as f:
                f.write(data)
            ours, theirs = output_of([binary], path), output_of([peer], path)
            if ours != theirs:
                sys.exit("floor_ratio.py: hashprobe's output for %s is not the peer's" % name)
            ratios, ours_cpu, peer_cpu = [], [], []
            for round_ in range(args.rounds):
                pair = {}
                for which in ((0, 1) if round_ % 2 == 0 else (1, 0)):
                    code, report = run([runner, binary if which == 0 else peer], path, args.pipe)
                    if code != 0:
                        sys.exit("floor_ratio.py: a run for %s failed: %s" % (name, report.decode(errors="replace")))
                    pair[which] = cpu_of(report)
                ours_cpu.append(pair[0])
                peer_cpu.append(pair[1])
                ratios.append(pair[0] / max(pair[1], 1e-6))
            ratio = statistics.median(ratios)
            worst = max(worst, (ratio, name))
            print("%-12s %7.1fMB %9.4fs %9.4fs %7.2f" % (name, ours[0] / 1e6, statistics.median(ours_cpu),
                                                         statistics.median(peer_cpu), ratio))
    print("worst %.2f (%s)" % worst)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--zero-copy", action="store_true")
    parser.add_argument("--pipe", action="store_true")
    parser.add_argument("--peer", action="store_true")
    parser.add_argument("--only")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    bench = os.path.join(os.path.dirname(binary), "bench")
    runner, floor = os.path.join(bench, "run_measured"), os.path.join(bench, "floor")
    peer = os.path.join(bench, "inplace_line")
    for tool in (runner, peer if args.peer else floor):
        if not os.path.exists(tool):
            sys.exit("floor_ratio.py: %s is not built (configure with the benchmarks)" % tool)
    if args.peer:
        against_peer(args, binary, runner, peer)
        return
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
