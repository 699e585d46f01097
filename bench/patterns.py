#!/usr/bin/env python3
"""What a table costs for every pattern of home slots, standard output to
/dev/null: peak memory against what the words alone would explain, the CPU
of stores against the table's size, and the CPU to make a table.

  memory   scattered words (ordinary random words), runs of neighbouring
           homes (1 to 1000 runs) and clusters, at sizes from 1 to
           2147483647: peak memory against 64 MB + 8 x the bytes of the
           distinct words + 64 bytes a distinct word
  stores   the CPU of stores 2001 to 12000 of scattered words at
           M = 2147483647 against the same at M = 20000000
  make     the CPU to make a table and end, at sizes up to 2147483647,
           against the program's start alone (a table of 1 slot)
  long     the peak memory of a session with one word of 1 to 100 MiB,
           beyond a session without it, against 1.5 x the word

  bench/patterns.py BUILD/hashprobe [--rounds N] [--only memory,stores,make,long] [--quick]

BUILD/bench/run_measured, built with the benchmarks, takes the measures. A
check that misses its target is marked MISSED and makes the status 1.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile

LETTERS = b"abcdefghijklmnopqrstuvwxyz"
LARGEST = 2147483647


def scattered(rng, count):
    """Ordinary random words: their homes lie anywhere."""
    return list(dict.fromkeys(bytes(rng.choice(LETTERS) for _ in range(rng.randint(5, 12)))
                              for _ in range(count)))


def signed_byte(value):
    return value & 0xFF


def at_offset(prefix, offset):
    """A word of 14 bytes whose home is prefix's home + offset (offset <
    24320): fold adds the bytes at positions 8 and 12 unshifted and the one
    at 9 shifted by 8, each read as a signed byte, none of them white space."""
    high, low = 33 + offset // 256, offset % 256 - 256  # 256 * high + low = 8192 + offset
    if low <= -129:
        a, b = -128, low + 128
    elif low >= -95:
        a, b = 33, low - 33
    else:
        a, b = -1, low + 1
    word = bytearray(prefix + b"xxxxxx")
    word[8], word[9], word[12] = signed_byte(a), signed_byte(high), signed_byte(b)
    return bytes(word)


def runs(rng, count, runs_wanted):
    """count words in runs of neighbouring homes, the runs' words taken in
    turn, each run from its start on."""
    prefixes = [bytes(rng.choice(LETTERS) for _ in range(8)) for _ in range(runs_wanted)]
    per_run = -(-count // runs_wanted)
    return [at_offset(prefixes[i % runs_wanted], i // runs_wanted) for i in range(per_run * runs_wanted)][:count]


def clusters(rng, count, centres=20, spread=2000):
    """count words whose homes lie within spread of one of a few centres, at
    random: short free runs between them, and collisions."""
    prefixes = [bytes(rng.choice(LETTERS) for _ in range(8)) for _ in range(centres)]
    chosen = {at_offset(rng.choice(prefixes), rng.randrange(spread)) for _ in range(count * 2)}
    return sorted(chosen, key=lambda w: rng.random())[:count]


def measure(runner, binary, data, work):
    """(CPU seconds, peak RSS bytes, status) of one run, standard output discarded."""
    path = os.path.join(work, "input")
    with open(path, "wb") as f:
        f.write(data)
    with open(path, "rb") as stdin:
        report = subprocess.run([runner, binary], stdin=stdin, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, check=True).stderr.split()
    return float(report[1]), int(report[3]), int(report[5])


def budget(words):
    return 64e6 + 8 * sum(len(w) for w in words) + 64 * len(words)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="memory,stores,make,long")
    parser.add_argument("--quick", action="store_true", help="fewer words and sizes, for a first look")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    runner = os.path.join(os.path.dirname(binary), "bench", "run_measured")
    only = args.only.split(",")
    missed = 0
    rng = random.Random(18)
    with tempfile.TemporaryDirectory() as work:
        if "memory" in only:
            print("%-22s %10s %7s %9s %9s %9s %6s" % ("memory", "M", "words", "cpu", "peak", "budget", "status"))
            many = 2000 if args.quick else 10000
            patterns = [("scattered", scattered(rng, many))]
            for count in (1, 10, 100, 1000):
                total = 4000 * count if count <= 100 else 100000
                if args.quick:
                    total //= 10
                patterns.append(("%d runs" % count, runs(rng, total, count)))
            patterns.append(("clusters", clusters(rng, many)))
            sizes = [1, 97, 20003, 1000003, 20000000, 400000000, LARGEST]
            if args.quick:
                sizes = [97, 20000000, LARGEST]
            for name, words in patterns:
                for M in sizes:
                    # A small table is full after M distinct words; the rest
                    # would only abort.
                    used = words[:M + 1] if M < len(words) else words
                    data = b"%d\n" % M + b"\n".join(used) + b"\n"
                    cpu, rss, status = measure(runner, binary, data, work)
                    limit = budget(used)
                    mark = "" if rss <= limit and status in (0, 1) else "  MISSED"
                    missed += bool(mark)
                    print("%-22s %10d %7d %8.2fs %7.1fMB %7.1fMB %6d%s" %
                          (name, M, len(used), cpu, rss / 1e6, limit / 1e6, status, mark))
            print()
        if "stores" in only:
            words = scattered(rng, 12000)
            print("stores 2001 to %d of scattered words, median of %d rounds" % (len(words), args.rounds))
            cost = {}
            for M in (20000000, LARGEST):
                first = b"%d\n" % M + b"\n".join(words[:2000]) + b"\n"
                whole = b"%d\n" % M + b"\n".join(words) + b"\n"
                runs_of = [measure(runner, binary, whole, work)[0] - measure(runner, binary, first, work)[0]
                           for _ in range(args.rounds)]
                cost[M] = statistics.median(runs_of)
                per_store = cost[M] / (len(words) - 2000) * 1e6
                print("  M = %10d: %6.3f s, %6.1f us a store with its listing" % (M, cost[M], per_store))
            ratio = cost[LARGEST] / cost[20000000]
            mark = "" if ratio <= 2 else "  MISSED"
            missed += bool(mark)
            print("  2147483647 against 20000000: %.2f (target <= 2)%s" % (ratio, mark))
            print()
        if "make" in only:
            print("making a table, median of %d rounds, CPU beyond a 1-slot table's" % args.rounds)
            base = statistics.median(measure(runner, binary, b"1\n", work)[0] for _ in range(args.rounds))
            for M in (97, 1000003, 20000000, 400000000, LARGEST):
                runs_of = [measure(runner, binary, b"%d\n" % M, work) for _ in range(args.rounds)]
                cpu = statistics.median(run[0] for run in runs_of) - base
                rss = max(run[1] for run in runs_of)
                mark = "" if cpu <= 0.010 else "  MISSED"
                missed += bool(mark)
                print("  M = %10d: %6.2f ms, peak %5.1f MB%s" % (M, cpu * 1e3, rss / 1e6, mark))
        if "long" in only:
            # ab, a long word and cd, each stored in its home slot of 7: the
            # long word is read, stored and written three times, and kept once.
            print("a long word between two short ones in 7 slots: peak memory against the word")
            base = measure(runner, binary, b"7\nab\ncd\n", work)[1]
            for mib in (1, 16, 64, 100):
                word = b"x" * (mib << 20)
                cpu, rss, status = measure(runner, binary, b"7\nab\n" + word + b"\ncd\n", work)
                ratio = (rss - base) / len(word)
                mark = "" if ratio <= 1.5 and status == 0 else "  MISSED"
                missed += bool(mark)
                print("  %3d MiB: %6.3f s, peak %6.1f MB, %.2f times the word beyond the %.1f MB of none (target <= 1.5)%s" %
                      (mib, cpu, rss / 1e6, ratio, base / 1e6, mark))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
