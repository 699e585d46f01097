#!/usr/bin/env python3
"""Runs hashprobe on six workloads made from fixed seeds and reports, for
each, the CPU time (median of the rounds), the output rate and the peak
memory; then what large tables cost, standard output to /dev/null:

  wide        a table of 1000003 slots and 40 words: the listing dominates
  probe       2003 slots filled with 1950 distinct words: long probe walks
  chatty      one slot and the same word 150000 times: many short lines
  dictionary  97 slots, 20000 words of text from a vocabulary of 90
  scattered   100000 slots and 2000 distinct words: listings of words some
              tens of slots apart, 414 MB of them
  scattered10k  200003 slots and 10000 distinct words: the same, 4.4 GB;
              floor_ratio.py --peer only (too long to model for the floor)
  large       20000000 slots and 2 words: peak memory a slot
  largest     2147483647 slots and no word: the CPU to make the table
  huge        400000000 slots with 0, 1 and 41 words: the CPU of each store
              beyond the first against the time to make the table

  bench/workloads.py BUILD/hashprobe [--rounds N] [--only NAME,...]

BUILD/bench/run_measured, built with the benchmarks, takes the measures.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile


def words(rng, count, shortest, longest):
    letters = b"abcdefghijklmnopqrstuvwxyz"
    return [bytes(rng.choice(letters) for _ in range(rng.randint(shortest, longest))) for _ in range(count)]


def workloads():
    rng = random.Random(2026)
    made = {"wide": b"1000003\n" + b"\n".join(words(rng, 40, 3, 10)) + b"\n"}
    distinct = list(dict.fromkeys(words(rng, 3000, 4, 8)))[:1950]
    made["probe"] = b"2003\n" + b"\n".join(distinct) + b"\n"
    made["chatty"] = b"1\n" + b"x\n" * 150000
    vocabulary = list(dict.fromkeys(words(rng, 200, 2, 9)))[:90]
    made["dictionary"] = b"97\n" + b" ".join(rng.choice(vocabulary) for _ in range(20000)) + b"\n"
    made["scattered"] = scattered(2000, 100000)
    return made


def scattered(count, M):
    """count distinct random words into M slots: their homes lie anywhere,
    some tens of slots apart once they are all in. From a seed of its own,
    so that the other workloads stay as they were."""
    rng = random.Random(2027 + count)
    distinct = list(dict.fromkeys(words(rng, count * 3 // 2, 4, 10)))[:count]
    return b"%d\n" % M + b"\n".join(distinct) + b"\n"


def peer_workloads():
    """The workloads floor_ratio.py --peer measures against bench/inplace_line,
    whose transcripts are not modelled."""
    return {"scattered": scattered(2000, 100000), "scattered10k": scattered(10000, 200003)}


# (name, input) of the large tables; their listings are not read back.
TABLES = [
    ("large", b"20000000\ncat\ndog\n"),
    ("largest", b"2147483647\n"),
    ("huge", b"400000000\n"),
    ("huge", b"400000000\nfirst\n"),
    ("huge", b"400000000\nfirst\n" + b"".join(b"word%d\n" % i for i in range(40))),
]


def output_length(command, stdin):
    """The bytes command writes on standard output, counted as they come."""
    program = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE)
    length = sum(len(block) for block in iter(lambda: program.stdout.read(1 << 20), b""))
    program.wait()
    return length


def measure(runner, binary, input_path):
    """(CPU seconds, peak RSS bytes) of one run, standard output discarded."""
    with open(input_path, "rb") as stdin:
        report = subprocess.run([runner, binary], stdin=stdin, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, check=True).stderr.split()
    if int(report[5]) not in (0, 1):
        sys.exit("%s failed on %s" % (binary, input_path))
    return float(report[1]), int(report[3])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--only")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    # Built beside the program by the benchmarks' CMake targets.
    runner = os.path.join(os.path.dirname(binary), "bench", "run_measured")
    chosen = workloads()
    chosen.update(peer_workloads())
    if args.only:
        chosen = {name: chosen[name] for name in args.only.split(",") if name in chosen}
    print("%-12s %9s %9s %10s %10s" % ("workload", "output", "cpu", "rate", "peak rss"))
    with tempfile.TemporaryDirectory() as work:
        for name, data in chosen.items():
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(data)
            with open(path, "rb") as stdin:
                output = output_length([binary], stdin)
            runs = [measure(runner, binary, path) for _ in range(args.rounds)]
            cpu = statistics.median(run[0] for run in runs)
            rss = max(run[1] for run in runs)
            print("%-12s %7.1fMB %8.3fs %7.0fMB/s %8.1fMB" % (name, output / 1e6, cpu, output / 1e6 / max(cpu, 1e-6),
                                                              rss / 1e6))
        print()
        print("%-10s %10s %9s %10s" % ("table", "size", "cpu", "peak rss"))
        huge = []
        for name, data in TABLES:
            if args.only and name not in args.only.split(","):
                continue
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(data)
            runs = [measure(runner, binary, path) for _ in range(args.rounds)]
            cpu = statistics.median(run[0] for run in runs)
            rss = max(run[1] for run in runs)
            size = int(data.split()[0])
            words = len(data.split()) - 1
            print("%-10s %10d %8.3fs %8.1fMB  %d words, %.3f bytes of peak memory a slot" %
                  (name, size, cpu, rss / 1e6, words, rss / size))
            if name == "huge":
                huge.append(cpu)
        if len(huge) == 3:
            # A store costs microseconds, below what one run's CPU time can
            # resolve; key_table_perftest's BM_StoreIntoHugeTable times one.
            print("huge: making the table %.1f ms of CPU; the 40 stores beyond the first, with their 800 MB lines "
                  "to /dev/null, %.1f ms in all" % (huge[0] * 1e3, (huge[2] - huge[1]) * 1e3))


if __name__ == "__main__":
    main()
