"""Runs hashprobe under faults and unusual input: output that cannot be
written, readers that go away, standard input that cannot be read, tight
memory, very large tables and very long words.

The checks come in two groups: quick ones, and slow ones that take tens of
seconds (the 2147483647-slot table, the runs under tight memory). Those that
need a lowered address-space limit, or tables of billions of slots, are left
out where HASHPROBE_SANITIZED is set: a sanitizer's shadow memory does not
fit under such limits. Those that need what only Linux has (rlimits, the
signal SIGPIPE) are left out for other systems' builds. One runs for the
WebAssembly build alone, whose runner (wasi_run.mjs) caps its memory.

  faults_test.py [--group quick|slow|all] COMMAND...
"""
import collections
import errno
import hashlib
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading

import dialogue_model
from checker import ON_LINUX, ON_WASI, PATIENCE, SANITIZED, Checker, address_space, arguments, run_program

BANNER_AND_PROMPT = dialogue_model.BANNER + dialogue_model.SIZE_PROMPT


def run(command, data, **options):
    result = run_program(command, data, **options)
    return result.stdout, result.returncode


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def default_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)


def expect_error_line(c, name, got, prefix, errno_value):
    """One line on standard error: prefix and the system's reason, which on
    Linux is strerror(errno_value) and elsewhere whatever the system says."""
    if ON_LINUX:
        c.expect(name, got, prefix + os.strerror(errno_value).encode() + b"\n")
    else:
        lines = got.split(b"\n")
        c.expect(name + " (one line)", (len(lines), lines[-1]), (2, b""))
        c.expect(name + " (its start)", lines[0][:len(prefix)], prefix)


def check_full_device(command, c):
    if not os.path.exists("/dev/full"):
        return
    # The input pipe is never written to: a program that went on reading would hang.
    read_end, write_end = os.pipe()
    with open("/dev/full", "wb") as full:
        result = run_program(command, stdin=read_end, stdout=full)
    os.close(read_end)
    os.close(write_end)
    c.expect("full device: exit status", result.returncode, 2)
    c.expect("full device: message", result.stderr, dialogue_model.WRITE_ERROR + b"No space left on device\n")


def check_reader_gone_at_start(command, c):
    # Where SIGPIPE exists and is left at its default, the signal ends the
    # program, as it ends any filter; elsewhere the write fails.
    cases = [("SIGPIPE ignored", ignore_sigpipe, 2, dialogue_model.WRITE_ERROR + b"Broken pipe\n")]
    if ON_LINUX:
        cases.append(("SIGPIPE at its default", default_sigpipe, -signal.SIGPIPE, b""))
    for name, preexec, status, message in cases:
        read_end, write_end = os.pipe()
        os.close(read_end)
        result = run_program(command, b"10\ncat\n", stdout=write_end, preexec_fn=preexec)
        os.close(write_end)
        c.expect("no reader, %s: exit status" % name, result.returncode, status)
        c.expect("no reader, %s: message" % name, result.stderr, message)


def check_reader_gone_midway(command, c):
    # The reader takes the first part of a long transcript and leaves.
    data = b"1\n" + b"word\n" * 200000
    with tempfile.TemporaryFile() as stdin:
        stdin.write(data)
        stdin.seek(0)
        program = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   preexec_fn=ignore_sigpipe)
    head = program.stdout.read(5000)
    program.stdout.close()
    status = program.wait(PATIENCE)
    c.expect("reader leaves midway: what it read", head, dialogue_model.transcript_of(data[:2000])[:5000])
    c.expect("reader leaves midway: exit status", status, 2)
    c.expect("reader leaves midway: message", program.stderr.read(), dialogue_model.WRITE_ERROR + b"Broken pipe\n")


def check_unreadable_input(command, c):
    # A directory opens for reading, but read(2) on it fails; so does a read
    # of a descriptor opened for writing only, or of one that is closed.
    directory = os.open("/", os.O_RDONLY)
    write_only = os.open(os.devnull, os.O_WRONLY)
    closed = ["/bin/sh", "-c", 'exec "$@" <&-', "sh"] + command
    cases = [("directory as standard input", command, directory, errno.EISDIR),
             ("write-only standard input", command, write_only, errno.EBADF)]
    # node, which runs the WebAssembly build, opens /dev/null for a standard
    # descriptor that it finds closed: the program never sees it closed.
    if not ON_WASI:
        cases.append(("closed standard input", closed, None, errno.EBADF))
    for name, argv, stdin, reason in cases:
        result = run_program(argv, stdin=stdin)
        c.expect(name + ": output", result.stdout, BANNER_AND_PROMPT)
        c.expect(name + ": exit status", result.returncode, 2)
        expect_error_line(c, name + ": message", result.stderr, dialogue_model.READ_ERROR, reason)
    os.close(directory)
    os.close(write_only)


def check_long_word(command, c):
    # A word of 24 MiB, stored and then met again in its own slot.
    m = dialogue_model
    length = 24 << 20
    word = b"q" * length
    home = (length // 4 * 0x71717171) % (1 << 32) % 10
    listing = m.listing([word if slot == home else b"" for slot in range(10)])
    want = (BANNER_AND_PROMPT + m.size_accepted(10) +
            m.KEY_PROMPT + m.hashed(home) + m.stored(word, home) + listing + m.load_factor(b"0.1") +
            m.KEY_PROMPT + m.hashed(home) + m.collision(word, word) + m.START_PROBING +
            m.probe_stored(word, home) + listing + m.load_factor(b"0.2") + m.KEY_PROMPT + m.INPUT_ENDED)
    output, status = run(command, b"10\n" + word + b"\n" + word)
    c.expect("a word of 24 MiB", output, want)
    c.expect("a word of 24 MiB: exit status", status, 0)


def run_bounded(command, data, preexec, most=1 << 20):
    """(output, status) of a run whose output is read up to most bytes; past
    that the program is killed, so that a listing of gigabytes that should
    not have been written is not kept either. Exec failing counts as status
    None."""
    try:
        program = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, preexec_fn=preexec)
    except (OSError, subprocess.SubprocessError):
        return b"", None
    try:
        program.stdin.write(data)
        program.stdin.close()
    except BrokenPipeError:
        pass
    output = b""
    while len(output) <= most:
        block = program.stdout.read1(1 << 16)
        if not block:
            break
        output += block
    if len(output) > most:
        program.kill()
    program.stdout.close()
    return output, program.wait(PATIENCE)


def least_address_space(binary, data, want):
    """The least address-space limit, to 64 KiB, under which the program
    writes want for data and ends with status 0."""
    def enough(limit):
        return run_bounded(binary, data, address_space(limit)) == (want, 0)
    low, high = 0, 64 << 20
    if not enough(high):
        return None
    while high - low > 64 << 10:
        middle = (low + high) // 2
        if enough(middle):
            high = middle
        else:
            low = middle
    return high


def check_table_out_of_memory(binary, checker):
    # A table's bookkeeping is its separators, up to 1 MiB, from the first
    # size past 32768 slots. Just above the least address space in which a
    # session with a 1-slot table runs, the two large tables cannot have
    # theirs, and the size is asked for again; a small one can. Output past
    # 1 MiB, which only a wrongly made table would write, is not read.
    if SANITIZED:
        return
    m = dialogue_model
    least = least_address_space(binary, b"1\n", BANNER_AND_PROMPT + m.size_accepted(1) + m.KEY_PROMPT + m.INPUT_ENDED)
    if not checker.expect("a 1-slot session runs in 64 MiB of address space", least is not None, True):
        return
    data = b"2147483647 rest of line\n1500000000\n2\n"
    want = (BANNER_AND_PROMPT + m.size_accepted(2147483647) + m.no_memory(2147483647) + m.SIZE_PROMPT +
            m.size_accepted(1500000000) + m.no_memory(1500000000) +
            m.SIZE_PROMPT + m.size_accepted(2) + m.KEY_PROMPT + m.INPUT_ENDED)
    output, code = run_bounded(binary, data, address_space(least + (256 << 10)))
    checker.expect("tables too big for 256 KiB more address space than 1 slot needs", output, want)
    checker.expect("tables too big for 256 KiB more address space than 1 slot needs (exit status)", code, 0)
    # Free slots cost nothing, so the largest table starts at once in 1 GiB.
    for size in (2147483647, 900000000):
        output, code = run(binary, b"%d\n" % size, preexec_fn=address_space(1 << 30))
        checker.expect("a table of %d slots in 1 GiB of address space" % size, output,
                       BANNER_AND_PROMPT + m.size_accepted(size) + m.KEY_PROMPT + m.INPUT_ENDED)
        checker.expect("a table of %d slots in 1 GiB of address space (exit status)" % size, code, 0)


def check_word_too_long_for_memory(command, c):
    # A word that cannot be held under the limit ends the program with a
    # message, not a crash.
    # From a file too: the word is too long to be mapped there either.
    data = b"10\n" + b"z" * (400 << 20)
    with tempfile.TemporaryFile() as given:
        given.write(data)
        for source, options in (("a pipe", {}), ("a file", {"stdin": given})):
            given.seek(0)
            result = run_program(command, data, preexec_fn=address_space(256 << 20), **options)
            what = "word from %s beyond the memory limit" % source
            c.expect(what + ": output", result.stdout,
                     BANNER_AND_PROMPT + dialogue_model.size_accepted(10) + dialogue_model.KEY_PROMPT)
            c.expect(what + ": exit status", result.returncode, 2)
            c.expect(what + ": message", result.stderr, dialogue_model.OUT_OF_MEMORY)


def check_word_beyond_wasm_memory(command, c):
    # The WebAssembly build with its memory capped at 64 MiB by the runner,
    # as an address-space limit caps the native program: a word that cannot
    # be held ends it the same way.
    data = b"10\n" + b"z" * (100 << 20)
    result = run_program(command, data, env=dict(os.environ, HASHPROBE_WASM_MEMORY=str(64 << 20)))
    c.expect("word beyond a 64 MiB WebAssembly memory: output", result.stdout,
             BANNER_AND_PROMPT + dialogue_model.size_accepted(10) + dialogue_model.KEY_PROMPT)
    c.expect("word beyond a 64 MiB WebAssembly memory: exit status", result.returncode, 2)
    c.expect("word beyond a 64 MiB WebAssembly memory: message", result.stderr, dialogue_model.OUT_OF_MEMORY)


# A word of 100 MiB between two short ones, each stored in its home slot of 7:
# a long word is kept once, where it was read, so the session runs in half
# as much memory again as the word, with a few MiB for the program itself.
LONG_WORD = b"x" * (100 << 20)


def long_word_session():
    """(input, SHA-256 of its transcript) for ab, LONG_WORD and cd in 7 slots,
    written from the rules; LONG_WORD's fold is that of its 4-byte groups."""
    m = dialogue_model
    long_home = len(LONG_WORD) // 4 * 0x78787878 % (1 << 32) % 7
    words = [(b"ab", m.my_hash(b"ab", 7)), (LONG_WORD, long_home), (b"cd", m.my_hash(b"cd", 7))]
    assert len({home for _, home in words}) == 3, "the words' homes must differ"
    want = hashlib.sha256(BANNER_AND_PROMPT + m.size_accepted(7))
    keys = [b""] * 7
    for stores, (word, home) in enumerate(words, 1):
        keys[home] = word
        for piece in (m.KEY_PROMPT, m.hashed(home), m.stored(word, home), m.listing(keys),
                      m.load_factor(b"%g" % m.float32(m.float32(stores) / m.float32(7)))):
            want.update(piece)
    want.update(m.KEY_PROMPT + m.INPUT_ENDED)
    return b"7\nab\n" + LONG_WORD + b"\ncd\n", want.hexdigest()


def run_hashed(command, data, piped=False, **options):
    """(SHA-256 of standard output, exit status, standard error) of a run whose
    output is hashed as it comes rather than kept. Standard input is a file
    holding data, or with piped a pipe it is written into."""
    with tempfile.TemporaryFile() as given, tempfile.TemporaryFile() as error:
        if not piped:
            given.write(data)
            given.seek(0)
        program = subprocess.Popen(command, stdin=subprocess.PIPE if piped else given, stdout=subprocess.PIPE,
                                   stderr=error, **options)
        widen_pipe(program.stdout)
        if piped:
            def feed():
                try:
                    program.stdin.write(data)
                except BrokenPipeError:
                    pass
                program.stdin.close()
            writer = threading.Thread(target=feed)
            writer.start()
        got = hashlib.sha256()
        for block in iter(lambda: program.stdout.read(1 << 20), b""):
            got.update(block)
        program.stdout.close()
        if piped:
            writer.join()
        status = program.wait(PATIENCE)
        error.seek(0)
        return got.hexdigest(), status, error.read()


def check_long_word_near_its_size(command, c):
    # From a file the word is mapped where it lies; from a pipe it is read.
    data, want = long_word_session()
    limit = len(LONG_WORD) * 3 // 2 + (24 << 20)
    for piped, source in ((False, "a file"), (True, "a pipe")):
        got = run_hashed(command, data, piped=piped, preexec_fn=address_space(limit))
        c.expect("a word of 100 MiB from %s in 1.5 times its size of address space" % source, got, (want, 0, b""))


def check_long_word_near_its_size_in_wasm(command, c):
    data, want = long_word_session()
    limit = len(LONG_WORD) * 3 // 2 + (8 << 20)
    got = run_hashed(command, data, env=dict(os.environ, HASHPROBE_WASM_MEMORY=str(limit)))
    c.expect("a word of 100 MiB in a WebAssembly memory of 1.5 times its size", got, (want, 0, b""))


def check_large_table_in_little_memory(command, c):
    # 30000000 slots, under a limit of 48 bytes a slot.
    M = 30000000
    result = run_program(command, b"%d\ncat dog\n" % M, preexec_fn=address_space(48 * M))
    cat, dog = dialogue_model.my_hash(b"cat", M), dialogue_model.my_hash(b"dog", M)
    first, second = sorted([(cat, b"cat"), (dog, b"dog")])
    free = dialogue_model.SEPARATOR
    listing = (free * first[0] + first[1] + free + free * (second[0] - first[0] - 1) + second[1] + free +
               free * (M - 1 - second[0]))
    c.expect("30000000 slots: the last listing", result.stdout.split(b"\n")[-5], listing)
    c.expect("30000000 slots: exit status", result.returncode, 0)


def check_scattered_words_in_little_memory(command, c):
    # 1000 words whose home slots lie far apart, into 2147483647 slots, under
    # 256 MiB of address space: every listing is 4.3 GB, whose free slots
    # cost nothing. The listings go to /dev/null (reading 4.3 TB back would
    # take hours); the dialogue's bytes are checked elsewhere.
    rng = random.Random(18)
    words = list(dict.fromkeys(bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(8))
                               for _ in range(1000)))
    homes = sorted(dialogue_model.my_hash(word, 2147483647) for word in words)
    apart = sum(1 for a, b in zip(homes, homes[1:]) if b - a > 100)
    c.expect("1000 scattered words: their homes lie apart", apart >= 990, True)
    with open(os.devnull, "wb") as devnull:
        result = run_program(command, b"2147483647\n" + b"\n".join(words) + b"\n", stdout=devnull,
                             preexec_fn=address_space(256 << 20))
    c.expect("1000 scattered words into 2147483647 slots in 256 MiB: exit status", result.returncode, 0)
    c.expect("1000 scattered words into 2147483647 slots in 256 MiB: standard error", result.stderr, b"")


def widen_pipe(reader):
    """Makes the pipe that reader reads 1 MiB where the system lets it, so
    that gigabytes through it take a sixteenth of the wake-ups."""
    try:
        import fcntl
        fcntl.fcntl(reader.fileno(), getattr(fcntl, "F_SETPIPE_SZ", 1031), 1 << 20)
    except (ImportError, OSError):
        pass


def check_largest_table(command, c):
    # Home slot 2147483646 for both words: the probe location passes
    # 2^31 - 1 before it is reduced. Listings of 4 GiB are skipped unread.
    m = dialogue_model
    data = b"2147483647\n\xfd\n\xfe\x00\x00\x80\n"
    program = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    program.stdin.write(data)
    program.stdin.close()
    widen_pipe(program.stdout)
    short_lines, line = [], b""
    while True:
        block = program.stdout.read1(1 << 20)
        if not block:
            break
        if b"\n" not in block:  # the inside of a listing: most of the 8.6 GB
            if len(line) < 1000:
                line = (line + block)[:1000]
            continue
        pieces = block.split(b"\n")
        for piece in pieces[:-1]:
            line += piece
            short_lines.append(line + b"\n" if len(line) < 1000 else b"(listing)")
            line = b""
        line = (line + pieces[-1])[:1000]
    status = program.wait(PATIENCE)
    first, then = m.steps(2147483647, [b"\xfd", b"\xfe\x00\x00\x80"], collections.defaultdict(bytes))
    c.expect("2147483647 slots: the walk", (first.home, then.home, then.probes, then.slot),
             (2147483646, 2147483646, [4], 4))
    want = [m.BANNER, m.SIZE_PROMPT + m.size_accepted(2147483647), b"\n",
            m.KEY_PROMPT[1:] + m.hashed(first.home), m.stored(first.word, first.slot), b"(listing)",
            m.load_factor(b"4.65661e-10"), b"\n",
            m.KEY_PROMPT[1:] + m.hashed(then.home), m.collision(then.word, then.held), m.START_PROBING,
            m.probing(1), m.probe_location(then.probes[0]), m.probe_stored(then.word, then.slot), b"(listing)",
            m.load_factor(b"9.31323e-10"), b"\n", m.KEY_PROMPT[1:] + m.INPUT_ENDED]
    c.expect("2147483647 slots", short_lines, want)
    c.expect("2147483647 slots: the end", line, b"")
    c.expect("2147483647 slots: exit status", status, 0)


QUICK = [check_full_device, check_reader_gone_at_start, check_reader_gone_midway, check_unreadable_input,
         check_long_word, check_word_beyond_wasm_memory, check_long_word_near_its_size_in_wasm]
# Only the WebAssembly build's runner can cap its memory.
WASI_ONLY = [check_word_beyond_wasm_memory, check_long_word_near_its_size_in_wasm]
# Each needs rlimits, or a table that takes tens of seconds to list.
SLOW = [check_table_out_of_memory, check_word_too_long_for_memory, check_large_table_in_little_memory,
        check_scattered_words_in_little_memory, check_largest_table, check_long_word_near_its_size]


def main():
    options = arguments(__doc__, lambda parser: parser.add_argument(
        "--group", choices=["quick", "slow", "all"], default="all", help="which checks to run"))
    checks = {"quick": QUICK, "slow": SLOW, "all": QUICK + SLOW}[options.group]
    if SANITIZED or not ON_LINUX:
        checks = [check for check in checks if check not in SLOW]
    if not ON_WASI:
        checks = [check for check in checks if check not in WASI_ONLY]
    c = Checker()
    for check in checks:
        check(options.command, c)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
