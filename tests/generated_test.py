"""Runs hashprobe on many generated inputs and compares each transcript, byte
for byte, and each exit status with what the dialogue model gives.

The inputs are made from a fixed seed, so every run tries the same ones:
sizes valid and not, tables from 1 to a few thousand slots, words with high
bytes, NUL bytes and control bytes, every kind of white space between them,
repeated words, tables filled until a walk ends in the abort, and random
bytes of every value after a size.

  generated_test.py [--count COUNT] COMMAND...
"""
import concurrent.futures
import random
import sys

import dialogue_model
from checker import Checker, arguments, run_program

WHITE_SPACE = [bytes([b]) for b in dialogue_model.WHITE_SPACE]
# Any byte but white space: NUL, control bytes, high bytes.
WORD_BYTES = [b for b in range(256) if bytes([b]) not in WHITE_SPACE]


def separator(rng):
    return b"".join(rng.choice(WHITE_SPACE) for _ in range(rng.choice([1, 1, 1, 2, 3])))


def word(rng):
    kind = rng.random()
    length = rng.choice([1, 1, 2, 3, 4, 5, 8, 13])
    if kind < 0.6:
        return bytes(rng.choice(b"abcdefghij") for _ in range(length))
    return bytes(rng.choice(WORD_BYTES) for _ in range(length))


def size_text(rng):
    kind = rng.random()
    if kind < 0.5:
        return b"%d" % rng.choice([1, 2, 3, 5, 7, 10, 11, 25, 97, 101])
    if kind < 0.75:
        return b"%d" % rng.randint(1, 3000)
    return rng.choice([b"0", b"-3", b"+8", b"007", b"abc", b"+", b"-", b"4294967296", b"2147483648",
                       b"12x", b"\x00", b"\xe9", b"1e3", b" "])


def generated_input(rng):
    if rng.random() < 0.1:
        # Random bytes of every value after a valid size.
        return size_text(rng) + b"\n" + bytes(rng.randrange(256) for _ in range(rng.choice([10, 100, 3000])))
    parts = [separator(rng) if rng.random() < 0.3 else b""]
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        parts.append(size_text(rng))
        parts.append(rng.choice([b"\n", b" ", b"\n", b"\t\n", b" junk\n"]))
    vocabulary = [word(rng) for _ in range(rng.choice([1, 3, 10, 40, 400]))]
    for _ in range(rng.choice([0, 1, 5, 30, 200, 1200])):
        parts.append(rng.choice(vocabulary))
        parts.append(separator(rng))
    if rng.random() < 0.3:
        parts.pop()  # the input ends inside a word
    return b"".join(parts)


def main():
    options = arguments(__doc__, lambda parser: parser.add_argument(
        "--count", type=int, default=400, help="how many inputs to try"))
    rng = random.Random(20261220)
    inputs = [generated_input(rng) for _ in range(options.count)]
    # A few runs at a time: under an emulator, starting the program is most of the time.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = pool.map(lambda data: run_program(options.command, data), inputs)
        c = Checker()
        for n, (data, result) in enumerate(zip(inputs, results)):
            chunks, status = dialogue_model.transcript(data)
            name = "input %d %r" % (n, data[:120])
            c.expect(name, result.stdout, b"".join(chunks))
            c.expect(name + ": exit status", result.returncode, status)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
