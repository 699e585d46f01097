"""Runs hashprobe on every case in cases/ and compares its standard output,
byte for byte, and its exit status with what the case expects.

A case is NAME.in (standard input) and NAME.status (exit status), with the
expected transcript in NAME.out where it is short enough to write by hand;
for the long ones (walks of 999 probes) the dialogue model writes it. Every
hand-written transcript is checked against the model as well, so the model
the long cases rely on is itself held to the hand-written ones.

  transcript_test.py PATH/TO/hashprobe
"""
import os
import pathlib
import subprocess
import sys

import dialogue_model
from checker import SANITIZED, Checker, address_space

HERE = pathlib.Path(__file__).resolve().parent
CASES = HERE / "cases"

BANNER_AND_PROMPT = dialogue_model.BANNER + dialogue_model.SIZE_PROMPT

# Load factors worked by hand: the store count over M, both as 32-bit floats,
# printed in the stream's default format.
LOAD_FACTORS = [
    (b"10 a b c", [b"0.1", b"0.2", b"0.3"]),
    (b"3 a", [b"0.333333"]),
    (b"202 a", [b"0.00495049"]),  # a quotient in double precision would print 0.0049505
    (b"29 " + b"x " * 27, [None] * 26 + [b"0.931035"]),  # double precision: 0.931034
    (b"20000 a", [b"5e-05"]),
    (b"1 a a a", [b"1", b"2", b"3"]),
    (b"2 a a a", [b"0.5", b"1", b"1.5"]),
]


def run(binary, data, **options):
    result = subprocess.run([binary], input=data, stdout=subprocess.PIPE, timeout=60, **options)
    return result.stdout, result.returncode


def check_cases(binary, checker):
    for case in sorted(CASES.glob("*.in")):
        data = case.read_bytes()
        status = int(case.with_suffix(".status").read_text())
        chunks, model_status = dialogue_model.transcript(data)
        model_output = b"".join(chunks)
        written = case.with_suffix(".out")
        if written.exists():
            want = written.read_bytes()
            checker.expect(case.stem + " (model against the written transcript)", model_output, want)
        else:
            want = model_output
        checker.expect(case.stem + " (exit status, model)", model_status, status)
        output, code = run(binary, data)
        checker.expect(case.stem, output, want)
        checker.expect(case.stem + " (exit status)", code, status)


def check_load_factors(binary, checker):
    for data, figures in LOAD_FACTORS:
        output, _ = run(binary, data)
        lines = [line[len(b"Table load factor = "):] for line in output.split(b"\n")
                 if line.startswith(b"Table load factor = ")]
        checker.expect("load factors of %r" % data[:20], len(lines), len(figures))
        for got, want in zip(lines, figures):
            if want is not None:
                checker.expect("load factor of %r" % data[:20], got, want)


def check_unreadable_input(binary, checker):
    # A directory opens for reading, but read(2) on it fails.
    directory = os.open("/", os.O_RDONLY)
    try:
        result = subprocess.run([binary], stdin=directory, stdout=subprocess.PIPE, timeout=60)
    finally:
        os.close(directory)
    checker.expect("directory as standard input", result.stdout, BANNER_AND_PROMPT)
    checker.expect("directory as standard input (exit status)", result.returncode, 2)


def check_table_out_of_memory(binary, checker):
    # A table's bookkeeping grows with its size, about 8 bytes for every
    # 1000 slots: under 12 MiB of address space the two large tables cannot
    # have theirs, and the size is asked for again; a small one can.
    if SANITIZED:
        return
    data = b"2147483647 rest of line\n1500000000\n2\n"
    range_line = b"Your hash function will create values from zero to %d\n"
    want = (BANNER_AND_PROMPT + range_line % 2147483646 +
            b"Not enough memory for a table of size 2147483647.\n" + dialogue_model.SIZE_PROMPT +
            range_line % 1499999999 + b"Not enough memory for a table of size 1500000000.\n" +
            dialogue_model.SIZE_PROMPT + range_line % 1 + dialogue_model.KEY_PROMPT + b"\n")
    output, code = run(binary, data, preexec_fn=address_space(12 << 20))
    checker.expect("tables too big for 12 MiB of address space", output, want)
    checker.expect("tables too big for 12 MiB of address space (exit status)", code, 0)
    # Free slots cost nothing, so the largest table starts at once in 1 GiB.
    for size in (2147483647, 900000000):
        output, code = run(binary, b"%d\n" % size, preexec_fn=address_space(1 << 30))
        checker.expect("a table of %d slots in 1 GiB of address space" % size, output,
                       BANNER_AND_PROMPT + range_line % (size - 1) + dialogue_model.KEY_PROMPT + b"\n")
        checker.expect("a table of %d slots in 1 GiB of address space (exit status)" % size, code, 0)


def main():
    binary = sys.argv[1]
    checker = Checker()
    check_cases(binary, checker)
    check_load_factors(binary, checker)
    check_unreadable_input(binary, checker)
    check_table_out_of_memory(binary, checker)
    return checker.finish()


if __name__ == "__main__":
    sys.exit(main())
