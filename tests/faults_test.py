"""Runs hashprobe under faults and unusual input: output that cannot be
written, readers that go away, standard input that cannot be read, tight
memory, very large tables and very long words.

Tests that need a lowered address-space limit, or tables of billions of
slots, are left out where HASHPROBE_SANITIZED is set: a sanitizer's shadow
memory does not fit under such limits.

  faults_test.py PATH/TO/hashprobe
"""
import os
import signal
import subprocess
import sys
import tempfile

import dialogue_model
from checker import SANITIZED, Checker, address_space

BANNER_AND_PROMPT = dialogue_model.BANNER + dialogue_model.SIZE_PROMPT
PATIENCE = 120


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def default_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)


def check_full_device(binary, c):
    # The input pipe is never written to: a program that went on reading would hang.
    read_end, write_end = os.pipe()
    with open("/dev/full", "wb") as full:
        result = subprocess.run([binary], stdin=read_end, stdout=full, stderr=subprocess.PIPE, timeout=PATIENCE)
    os.close(read_end)
    os.close(write_end)
    c.expect("full device: exit status", result.returncode, 2)
    c.expect("full device: message", result.stderr, b"hashprobe: write error: No space left on device\n")


def check_reader_gone_at_start(binary, c):
    for name, preexec, status, message in [
            ("SIGPIPE ignored", ignore_sigpipe, 2, b"hashprobe: write error: Broken pipe\n"),
            ("SIGPIPE at its default", default_sigpipe, -signal.SIGPIPE, b"")]:
        read_end, write_end = os.pipe()
        os.close(read_end)
        result = subprocess.run([binary], input=b"10\ncat\n", stdout=write_end, stderr=subprocess.PIPE,
                                preexec_fn=preexec, timeout=PATIENCE)
        os.close(write_end)
        c.expect("no reader, %s: exit status" % name, result.returncode, status)
        c.expect("no reader, %s: message" % name, result.stderr, message)


def check_reader_gone_midway(binary, c):
    # The reader takes the first part of a long transcript and leaves.
    data = b"1\n" + b"word\n" * 200000
    with tempfile.TemporaryFile() as stdin:
        stdin.write(data)
        stdin.seek(0)
        program = subprocess.Popen([binary], stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   preexec_fn=ignore_sigpipe)
    head = program.stdout.read(5000)
    program.stdout.close()
    status = program.wait(PATIENCE)
    c.expect("reader leaves midway: what it read", head, b"".join(dialogue_model.transcript(data[:2000])[0])[:5000])
    c.expect("reader leaves midway: exit status", status, 2)
    c.expect("reader leaves midway: message", program.stderr.read(), b"hashprobe: write error: Broken pipe\n")


def check_unreadable_input(binary, c):
    write_only = os.open("/dev/null", os.O_WRONLY)
    for name, command, stdin in [("closed standard input", ["/bin/sh", "-c", 'exec "$0" <&-', binary], None),
                                 ("write-only standard input", [binary], write_only)]:
        result = subprocess.run(command, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=PATIENCE)
        c.expect(name + ": output", result.stdout, BANNER_AND_PROMPT)
        c.expect(name + ": exit status", result.returncode, 2)
        c.expect(name + ": nothing on standard error", result.stderr, b"")
    os.close(write_only)


def check_long_word(binary, c):
    # A word of 24 MiB, stored and then met again in its own slot.
    length = 24 << 20
    word = b"q" * length
    home = (length // 4 * 0x71717171) % (1 << 32) % 10
    listing = b", " * home + word + b", " + b", " * (9 - home)
    want = (BANNER_AND_PROMPT + b"Your hash function will create values from zero to 9\n" +
            dialogue_model.KEY_PROMPT + b"Your key word hashed to %d\n" % home +
            b"storing " + word + b" at location %d\n" % home + listing + b"\n" + b"Table load factor = 0.1\n" +
            dialogue_model.KEY_PROMPT + b"Your key word hashed to %d\n" % home +
            b"COLLISION - " + word + b" collides with " + word + b"\n" + b".... start probing \n" +
            b"Probe Succeeded: storing " + word + b" at location %d\n" % home + listing + b"\n" +
            b"Table load factor = 0.2\n" + dialogue_model.KEY_PROMPT + b"\n")
    result = subprocess.run([binary], input=b"10\n" + word + b"\n" + word, stdout=subprocess.PIPE, timeout=PATIENCE)
    c.expect("a word of 24 MiB", result.stdout, want)
    c.expect("a word of 24 MiB: exit status", result.returncode, 0)


def check_word_too_long_for_memory(binary, c):
    # A word that cannot be held under the limit ends the program with a
    # message, not a crash.
    data = b"10\n" + b"z" * (400 << 20)
    result = subprocess.run([binary], input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=address_space(256 << 20), timeout=PATIENCE)
    c.expect("word beyond the memory limit: output", result.stdout,
             BANNER_AND_PROMPT + b"Your hash function will create values from zero to 9\n" + dialogue_model.KEY_PROMPT)
    c.expect("word beyond the memory limit: exit status", result.returncode, 2)
    c.expect("word beyond the memory limit: message", result.stderr, b"hashprobe: out of memory\n")


def check_large_table_in_little_memory(binary, c):
    # 30000000 slots, under a limit of 48 bytes a slot.
    M = 30000000
    result = subprocess.run([binary], input=b"%d\ncat dog\n" % M, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=address_space(48 * M), timeout=PATIENCE)
    cat, dog = dialogue_model.my_hash(b"cat", M), dialogue_model.my_hash(b"dog", M)
    first, second = sorted([(cat, b"cat"), (dog, b"dog")])
    listing = (b", " * first[0] + first[1] + b", " + b", " * (second[0] - first[0] - 1) + second[1] + b", " +
               b", " * (M - 1 - second[0]))
    c.expect("30000000 slots: the last listing", result.stdout.split(b"\n")[-5], listing)
    c.expect("30000000 slots: exit status", result.returncode, 0)


def check_largest_table(binary, c):
    # Home slot 2147483646 for both words: the probe location passes
    # 2^31 - 1 before it is reduced. Listings of 4 GiB are skipped unread.
    data = b"2147483647\n\xfd\n\xfe\x00\x00\x80\n"
    program = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    program.stdin.write(data)
    program.stdin.close()
    short_lines, line = [], b""
    while True:
        block = program.stdout.read1(1 << 20)
        if not block:
            break
        pieces = block.split(b"\n")
        for piece in pieces[:-1]:
            line += piece
            short_lines.append(line if len(line) < 1000 else b"(listing)")
            line = b""
        line = (line + pieces[-1])[:1000]
    status = program.wait(PATIENCE)
    want = [b"Hash Table - Random Probing (Drovix Start)",
            dialogue_model.SIZE_PROMPT + b"Your hash function will create values from zero to 2147483646", b"",
            b"Enter a key word to insert: Your key word hashed to 2147483646",
            b"storing \xfd at location 2147483646", b"(listing)", b"Table load factor = 4.65661e-10", b"",
            b"Enter a key word to insert: Your key word hashed to 2147483646",
            b"COLLISION - \xfe\x00\x00\x80 collides with \xfd", b".... start probing ",
            b"*** LINEAR probing after collision 1...", b"Possible probe location = 4",
            b"Probe Succeeded: storing \xfe\x00\x00\x80 at location 4", b"(listing)",
            b"Table load factor = 9.31323e-10", b"", b"Enter a key word to insert: "]
    c.expect("2147483647 slots", short_lines, want)
    c.expect("2147483647 slots: the end", line, b"")
    c.expect("2147483647 slots: exit status", status, 0)


def main():
    binary = sys.argv[1]
    c = Checker()
    check_full_device(binary, c)
    check_reader_gone_at_start(binary, c)
    check_reader_gone_midway(binary, c)
    check_unreadable_input(binary, c)
    check_long_word(binary, c)
    if not SANITIZED:
        check_word_too_long_for_memory(binary, c)
        check_large_table_in_little_memory(binary, c)
        check_largest_table(binary, c)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
