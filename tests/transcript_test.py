"""Runs hashprobe on every case in cases/ and compares its standard output,
byte for byte, and its exit status with what the case expects.

A case is NAME.in (standard input) and NAME.status (exit status), with the
expected transcript in NAME.out where it is short enough to write by hand;
for the long ones (walks of 999 probes) the dialogue model writes it. Every
hand-written transcript is checked against the model as well, so the model
the long cases rely on is itself held to the hand-written ones.

  transcript_test.py COMMAND...
"""
import pathlib
import sys

import dialogue_model
from checker import Checker, arguments, run_program

HERE = pathlib.Path(__file__).resolve().parent
CASES = HERE / "cases"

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
    # Sizes a float cannot hold: M is rounded to a float before it divides.
    # 16777327 becomes 16777328, and 1 / 16777328 = 5.96041...e-08 where the
    # exact 1 / 16777327 would print 5.96043e-08 (2 / M: 1.19209e-07);
    # 16777497 becomes 16777496, 1 / 16777496 printing 5.96037e-08 against
    # the exact quotient's 5.96036e-08.
    (b"16777327 a b", [b"5.96042e-08", b"1.19208e-07"]),
    (b"16777497 a", [b"5.96037e-08"]),
]


def check_cases(command, checker):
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
        result = run_program(command, data)
        checker.expect(case.stem, result.stdout, want)
        checker.expect(case.stem + " (exit status)", result.returncode, status)
        checker.expect(case.stem + " (standard error)", result.stderr, b"")


def check_load_factors(command, checker):
    prefix = dialogue_model.load_factor(b"")[:-1]
    for data, figures in LOAD_FACTORS:
        output = run_program(command, data).stdout
        lines = [line[len(prefix):] for line in output.split(b"\n") if line.startswith(prefix)]
        checker.expect("load factors of %r" % data[:20], len(lines), len(figures))
        for got, want in zip(lines, figures):
            if want is not None:
                checker.expect("load factor of %r" % data[:20], got, want)


def main():
    command = arguments(__doc__).command
    checker = Checker()
    check_cases(command, checker)
    check_load_factors(command, checker)
    return checker.finish()


if __name__ == "__main__":
    sys.exit(main())
