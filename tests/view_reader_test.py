"""Runs hashprobe-view on transcripts written from the rules of the dialogue
(by tests/dialogue_model.py or by hand) and reads back the session embedded in
the page: the steps, the words and the ending. Then cuts a session at every
byte, breaks transcripts in the ways a hand edit would, and checks the command
line and that -o never leaves a partial file.

  view_reader_test.py PATH/TO/hashprobe-view
  view_reader_test.py wine64 PATH/TO/hashprobe-view.exe
"""
import concurrent.futures
import json
import os
import pathlib
import random
import re
import stat
import subprocess
import sys
import tempfile
import threading

import dialogue_model
from dialogue_model import transcript_of
from checker import ON_LINUX, ON_WINDOWS, Checker, arguments, emulated_run

VIEW = arguments(__doc__).command
HERE = pathlib.Path(__file__).resolve().parent
DATA = re.compile(rb'<script type="application/json" id="session">(.*?)</script>', re.S)


def run(arguments, data=b"", **options):
    result = emulated_run(VIEW + arguments, input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, **options)
    return result.returncode, result.stdout, result.stderr


def native(path):
    """A path as the program takes it: under Wine the root folder is drive Z:."""
    return "Z:" + path.replace("/", "\\") if ON_WINDOWS else path


def reason(text):
    """What the system says of an error, as it must read on Linux; elsewhere
    the words differ, so only the line's start is held to them."""
    return text if ON_LINUX else ""


def session_of(page):
    found = DATA.search(page)
    return json.loads(found.group(1)) if found else None


def text(word):
    """A word as the page carries it: bytes that are not UTF-8 as U+DC80..U+DCFF."""
    return word.decode("utf-8", "surrogateescape")


def expected_steps(data):
    """(words, steps, aborted) for an input, by the model's rules: each word's
    home slot and the number of probe locations its walk writes."""
    parts = data.split()
    walked = list(dialogue_model.steps(int(parts[0]), parts[1:]))
    words, index, steps = [], {}, []
    for step in walked:
        if step.word not in index:
            index[step.word] = len(words)
            words.append(text(step.word))
        steps.append([index[step.word], step.home, len(step.probes)])
    return words, steps, bool(walked) and walked[-1].slot is None


def flat(steps):
    return [n for step in steps for n in step]


def check_sessions(check):
    """Whole sessions: what the page holds is what the rules say."""
    hostile = b"</script><img/src=x/onerror=alert(1)>"
    inputs = [
        b"10\ncat act cat\n",
        b"10\ncat act tac\n",          # the abort with 8 slots free
        b"10\ncat act act\n",          # a probed word again repeats its walk
        b"1\na a b\n",                 # every probe location is 0
        b"7\n" + b" ".join(dialogue_model.words_with_slots([3, 3, 3, 3, 3, 3, 3], 7)) + b"\n",
        b"3 a",                        # a word on the size line
        b"202 a\n", b"20000 a\n",       # load factors 0.00495049 and 5e-05
        b"29 " + b" ".join(b"w%02d" % k for k in range(27)) + b"\n",  # 0.931035
        b"2 a a a\n",
        b"16777327\na b\n",            # M above 2^24: 5.96042e-08, then 1.19208e-07
        # Words are bytes: UTF-8, and sequences that are not (overlong, a
        # surrogate, past U+10FFFF, cut short), each byte of those kept apart.
        b"97\n\xe9 ab\xe9 \x01\x02 caf\xc3\xa9 " + hostile +
        b" \xc0\x80 \xed\xa0\x80 \xf4\x90\x80\x80 \xf0\x9f\x98\x80 \xe2\x82 \xe2\x82\xac\n",
        b"ten\n0\n-4 x\n2147483648\n5\nfive four\n",  # replies that make no table
        # 1001 slots: the abort while the 999th location written is free
        (HERE / "cases" / "abort_with_free_slots_left.in").read_bytes(),
    ]
    for data in inputs:
        code, page, err = run([], transcript_of(data))
        check.expect("status for %r" % data[:30], (code, err), (0, b""))
        session = session_of(page)
        if session is None:
            check.expect("page for %r" % data[:30], page[:200], b"a page with session data")
            continue
        sizes = [p for p in data.split() if re.fullmatch(rb"[+-]?\d+", p) and 1 <= int(p) < 2**31]
        number_data = data[data.index(sizes[0]):]
        words, steps, aborted = expected_steps(number_data)
        check.expect("M for %r" % data[:30], session["M"], int(sizes[0]))
        check.expect("words for %r" % data[:30], session["words"], words)
        check.expect("steps for %r" % data[:30], session["steps"], flat(steps))
        check.expect("ending for %r" % data[:30], session["ending"], "aborted" if aborted else "inputEnded")
    session = session_of(run([], transcript_of(b"ten\n0\n-4 x\n2147483648\n5\n"))[1])
    check.expect("size retries", (session["retryCount"], session["retries"]), (4, [0, 0, 0, 0]))

    # The endings before a table: no size at all, or only bad ones.
    for data, retries in ((b"", 0), (b" \n\t", 0), (b"abc", 1), (b"0\n-1\n", 2)):
        code, page, err = run([], transcript_of(data))
        session = session_of(page)
        check.expect("no table for %r" % data, (code, session["ending"], session["M"], session["retryCount"]),
                     (0, "noTableSize", 0, retries))

    # A table that could not be made, then one that could: written by hand.
    m = dialogue_model
    text_ = (m.BANNER + m.SIZE_PROMPT + m.size_accepted(2147483647) + m.no_memory(2147483647) + m.SIZE_PROMPT +
             m.size_accepted(10) + m.KEY_PROMPT + m.INPUT_ENDED)
    code, page, err = run([], text_)
    session = session_of(page)
    check.expect("no memory, then a table", (code, session["M"], session["retries"], session["ending"]),
                 (0, 10, [2147483647], "inputEnded"))


def step_ends(transcript):
    """Offsets just after each complete step: a load factor line or the abort text."""
    ends = [m.end() for m in re.finditer(re.escape(dialogue_model.LOAD_FACTOR) + rb"[^\n]*\n", transcript)]
    abort = transcript.find(dialogue_model.ABORT_END)
    if abort >= 0:
        ends.append(abort + len(dialogue_model.ABORT_END))
    return ends


def check_cuts(check):
    """A session cut anywhere is a page of its complete steps."""
    data = b"10\ncat act cat act tac\n"
    full = transcript_of(data)
    table_made = full.index(b"zero to 9\n") + len(b"zero to 9\n")
    ends = step_ends(full)
    short = full[:ends[3] + 40]  # four steps and into the fifth: every byte
    cuts = list(range(1, len(short) + 1))  # byte 0, the empty input, is no transcript: see check_broken
    if ON_WINDOWS:  # each run under Wine costs far more: every third byte
        cuts = cuts[::3]
    rng = random.Random(7)  # and through the abort's 999 probes, here and there
    cuts += sorted(rng.sample(range(len(short), len(full)), 150)) + list(range(len(full) - 120, len(full)))
    # A thousand runs, a few at a time: each is a process that mostly waits.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda cut: run([], full[:cut]), cuts))
    wrong = 0
    for cut, (code, page, err) in zip(cuts, results):
        session = session_of(page) or {}
        complete = sum(1 for end in ends if end <= cut)
        if cut == len(full):
            want = (0, "aborted", 10, 5, False)
        else:
            in_step = cut > max([table_made] + ends[:complete])
            want = (0, "cut", 10 if cut >= table_made else 0, complete, in_step and cut > table_made)
        got = (code, session.get("ending"), session.get("M"), len(session.get("steps", [])) // 3,
               session.get("cutInStep"))
        if got != want:
            wrong += 1
            if wrong <= 5:
                check.expect("cut at byte %d of %d" % (cut, len(full)), got + (err,), want + (b"",))
    check.expect("cuts that gave the wrong page", wrong, 0)


def replace_once(data, old, new, after=0):
    at = data.index(old, after)
    return data[:at] + new + data[at + len(old):]


def line_of(data, needle, after=0):
    return data[:data.index(needle, after)].count(b"\n") + 1


def check_broken(check):
    """Transcripts that are not a session: status 1 and one line naming the line."""
    m = dialogue_model
    base = transcript_of(b"10\ncat act cat\n")
    abort = transcript_of(b"10\ncat act tac\n")
    second = base.index(m.collision(b"act", b"cat"))
    listing = b", , act, , , , , cat, , , \n"
    long_word = b"q" * 100000
    long_base = transcript_of(b"10\n" + long_word + b" " + long_word + b"r " + long_word + b"\n")
    # A listing of many words, and one of long runs of free slots: each
    # edited deep in its last listing line.
    dense = transcript_of(b"211\n" + b" ".join(b"w%d" % i for i in range(120)) + b"\n")
    sparse = transcript_of(b"100003\ncat dog\n")

    def last_listing(data):
        end = data.rindex(m.LOAD_FACTOR)
        return data.rindex(b"\n", 0, end - 1) + 1, end

    dense_start, dense_end = last_listing(dense)
    sparse_start, sparse_end = last_listing(sparse)
    deep_word = dense.rindex(b"w", dense_start, dense_end)  # the last word's first byte
    deep_free = sparse.index(b", , , , ", sparse_start + 150000) + 2
    dense_line, sparse_line = line_of(dense, b"", dense_start), line_of(sparse, b"", sparse_start)
    cases = [
        ("a bad byte deep in a long run of free slots", sparse[:deep_free] + b";" + sparse[deep_free + 1:], sparse_line),
        ("a word edited deep in a dense listing", dense[:deep_word + 1] + b"x" + dense[deep_word + 2:], dense_line),
        ("a separator missing in a dense listing",
         dense[:deep_word - 2] + dense[deep_word:], dense_line),
        ("a separator more in a dense listing", dense[:deep_word] + m.SEPARATOR + dense[deep_word:], dense_line),
        ("a separator more at the end of a listing",
         sparse[:sparse_end - 1] + m.SEPARATOR + sparse[sparse_end - 1:], sparse_line),
        ("a dense listing ended early", dense[:deep_word] + b"\n" + dense[dense_end:], dense_line),
        ("not a transcript", b"hello\n", 1),
        # Every transcript starts with the banner: nothing at all is no
        # session, and most likely the program before in a pipeline failed.
        ("an empty input", b"", 1),
        ("the banner with its capitals changed", base.replace(b"Random", b"random", 1), 1),
        ("a listing that disagrees with the stores",
         replace_once(base, listing, b", , , , , , , act, , , \n"), line_of(base, listing)),
        ("a listing without its last blank", replace_once(base, listing, listing[:-2] + b"\n"),
         line_of(base, listing)),
        ("a wrong probe location", replace_once(base, m.probe_location(2), m.probe_location(3)),
         line_of(base, m.probe_location(2))),
        ("a wrong load factor", replace_once(base, m.load_factor(b"0.2"), m.load_factor(b"0.20")),
         line_of(base, m.load_factor(b"0.2"))),
        ("a load factor in double precision",
         transcript_of(b"202 a\n").replace(m.load_factor(b"0.00495049"), m.load_factor(b"0.0049505")),
         line_of(transcript_of(b"202 a\n"), m.load_factor(b"0.00495049"))),
        ("a wrong hash", replace_once(base, m.hashed(7), m.hashed(3), second - 40),
         line_of(base, m.hashed(7), second - 40)),
        # A word edited where it is first named: the line of the edit, not
        # the hash line before it, which is as the program wrote it.
        ("a word edited on its store line", replace_once(base, m.stored(b"cat", 7), m.stored(b"dog", 7)),
         line_of(base, m.stored(b"cat", 7))),
        ("a word edited on its collision line", replace_once(base, m.collision(b"act", b"cat"), m.collision(b"axt", b"cat")),
         line_of(base, m.collision(b"act", b"cat"))),
        ("a hash edited before a collision", replace_once(base, m.hashed(7), m.hashed(4), second - 40),
         line_of(base, m.hashed(7), second - 40)),
        # A long word is named shortened: the line stays one a person can read.
        ("a long word edited on its store line",
         replace_once(long_base, m.STORING + long_word + b" ", m.STORING + long_word[:-1] + b"x "),
         line_of(long_base, m.STORING + long_word)),
        ("a long word edited in a listing",
         replace_once(long_base, long_word + m.SEPARATOR, long_word[:-1] + b"x" + m.SEPARATOR, long_base.index(m.LOAD_FACTOR)),
         line_of(long_base, long_word + m.SEPARATOR, long_base.index(m.LOAD_FACTOR))),
        ("a long word edited where another collides with it",
         replace_once(long_base, m.COLLIDES_WITH + long_word, m.COLLIDES_WITH + long_word[:-1] + b"x"),
         line_of(long_base, m.COLLIDES_WITH)),
        ("a hash outside the table", replace_once(base, m.hashed(7), m.hashed(10)), 4),
        ("a hash outside a table of one slot", transcript_of(b"1 a").replace(m.hashed(0), m.hashed(5)), 4),
        ("a direct store into a taken slot",
         replace_once(base, m.collision(b"act", b"cat"), m.stored(b"act", 7)),
         line_of(base, m.collision(b"act", b"cat"))),
        ("a store at the wrong slot", replace_once(base, m.stored(b"cat", 7), m.stored(b"cat", 6)),
         line_of(base, m.stored(b"cat", 7))),
        ("a collision with the wrong word", replace_once(base, m.collision(b"act", b"cat"), m.collision(b"act", b"dog")),
         line_of(base, m.collision(b"act", b"cat"))),
        ("a line more between steps", replace_once(base, m.KEY_PROMPT, b"\nhello" + m.KEY_PROMPT, second),
         line_of(base, m.KEY_PROMPT, second) + 1),
        ("bytes after the input ended", base + b"more\n", base.count(b"\n") + 1),
        ("bytes after the abort", abort + b"\n", abort.count(b"\n") + 1),
        ("an abort after 998 probe locations",
         abort.replace(m.probing(999) + m.probe_location(7), b""), line_of(abort, m.probing(999))),
        ("a word with a tab in it", transcript_of(b"10\ncat\n").replace(m.stored(b"cat", 7), m.stored(b"c\tt", 7)), 5),
        ("a size with a leading zero", base.replace(b"zero to 9", b"zero to 09"), 2),
    ]
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "table.html")
        for name, data, line in cases:
            code, page, err = run([], data)
            lines = err.decode("ascii", "replace").splitlines()
            ok = (code == 1 and page == b"" and len(lines) == 1 and len(lines[0]) < 400 and
                  lines[0].startswith("hashprobe-view: line %d: expected " % line) and ", found " in lines[0])
            check.expect(name, (code, page, err), (1, b"", "one line: hashprobe-view: line %d: expected ..., found ..." % line)
                         if not ok else (code, page, err))
            # With -o the file that was there stays as it was, and nothing is left beside it.
            with open(target, "wb") as f:
                f.write(b"old page")
            code, _, _ = run(["-o", native(target)], data)
            with open(target, "rb") as f:
                check.expect(name + ", with -o", (code, f.read(), sorted(os.listdir(folder))),
                             (1, b"old page", ["table.html"]))


def check_command_line(check):
    transcript = transcript_of(b"10\ncat act cat\n")
    code, out, err = run(["--version"])
    check.expect("--version", (code, out, err), (0, b"hashprobe-view 1.0.0\n", b""))
    for option in ("-h", "--help"):
        code, out, err = run([option])
        check.expect(option, (code, out.startswith(b"usage: hashprobe-view [-o FILE] [TRANSCRIPT [SECOND]]\n"), err),
                     (0, True, b""))
    usage = b"usage: hashprobe-view [-o FILE] [TRANSCRIPT [SECOND]]\n"
    # Two transcripts make a page of two; three, or standard input twice, are no command.
    for arguments in (["-x"], ["--output"], ["a", "b", "c"], ["-", "-"], ["-o"], ["-o", "x", "-o", "y"]):
        code, out, err = run(arguments)
        check.expect("usage error for %s" % arguments, (code, out, err), (2, b"", usage))

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "session.txt")
        with open(path, "wb") as f:
            f.write(transcript)
        code, from_file, err = run([native(path)])
        code2, from_pipe, _ = run(["-"], transcript)
        code3, from_stdin, _ = run([], transcript)
        check.expect("file, - and standard input give one page", (code, code2, code3, from_file == from_pipe == from_stdin),
                     (0, 0, 0, True))
        target = os.path.join(folder, "out", "table.html")
        os.mkdir(os.path.dirname(target))
        code, out, err = run(["-o", native(target), native(path)])
        with open(target, "rb") as f:
            check.expect("-o writes the page", (code, out, err, f.read() == from_file), (0, b"", b"", True))
        check.expect("-o leaves nothing beside the page", os.listdir(os.path.dirname(target)), ["table.html"])
        if not ON_WINDOWS:
            mask = os.umask(0)
            os.umask(mask)
            check.expect("a new page has the usual permissions", os.stat(target).st_mode & 0o777, 0o666 & ~mask)
            os.chmod(target, 0o640)
            run(["-o", target, path])
            check.expect("a page replaced keeps its permissions", os.stat(target).st_mode & 0o777, 0o640)

        def failure(name, arguments, about, why):
            """Status 2, nothing on standard output, and one line naming about."""
            code, out, err = run(arguments)
            lines = err.splitlines(keepends=True)
            head = b"hashprobe-view: %s: " % native(about).encode()
            ok = len(lines) == 1 and err.startswith(head) and err.endswith(reason(why).encode() + b"\n")
            check.expect(name, (code, out, err if not ok else b"one line"),
                         (2, b"", b"one line" if ok else head + reason(why).encode() + b"\n"))

        missing = os.path.join(folder, "missing.txt")
        failure("an input that is not there", [native(missing)], missing, "No such file or directory")
        failure("an input that is a folder", [native(folder)], folder, "Is a directory")
        nowhere = os.path.join(folder, "no", "table.html")
        failure("an output in a folder that is not there", ["-o", native(nowhere), native(path)], nowhere,
                "No such file or directory")
        if ON_LINUX and os.path.exists("/dev/full"):
            with open("/dev/full", "wb") as full:
                result = subprocess.run(VIEW + [path], stdout=full, stderr=subprocess.PIPE, timeout=60)
            check.expect("standard output on a full device", (result.returncode, result.stderr),
                         (2, b"hashprobe-view: standard output: No space left on device\n"))
        # A page that cannot be finished leaves no file: the target is a folder.
        blocked = os.path.join(folder, "blocked")
        os.mkdir(blocked)
        code, out, err = run(["-o", native(blocked), native(path)])
        check.expect("-o onto a folder fails whole", (code, sorted(os.listdir(folder)), os.listdir(blocked)),
                     (2, sorted(["session.txt", "out", "blocked"]), []))
        check.expect("-o onto a folder says so", err.startswith(b"hashprobe-view: %s: " % native(blocked).encode()), True)
        check_special_outputs(check, transcript, from_file)


SECOND = re.compile(rb'<script type="application/json" id="session-2">(.*?)</script>', re.S)


def check_side_by_side(check):
    """Two transcripts, one page: each session read and checked as one alone
    is, each named; a rule broken in either is told with its file and line;
    one transcript gives the page it gave before, with no second session."""
    first_data, second_data = b"100\ncat act cat tac dog god\n", b"101\ncat act\n"
    first, second = transcript_of(first_data), transcript_of(second_data)
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for name, transcript in (("m100.txt", first), ("m101.txt", second)):
            paths.append(os.path.join(folder, name))
            with open(paths[-1], "wb") as f:
                f.write(transcript)
        code, page, err = run([native(p) for p in paths])
        one = session_of(page)
        found = SECOND.search(page)
        two = json.loads(found.group(1)) if found else None
        check.expect("two transcripts: one page", (code, err, one is not None, two is not None), (0, b"", True, True))
        if one and two:
            check.expect("the first session as read alone", (one["M"], one["steps"], one["words"]),
                         (100, flat(expected_steps(first_data)[1]), expected_steps(first_data)[0]))
            check.expect("the second session as read alone", (two["M"], two["steps"], two["words"]),
                         (101, flat(expected_steps(second_data)[1]), expected_steps(second_data)[0]))
            check.expect("each named, both stepped to the longer one's end",
                         (one["name"], two["name"], one["pageSteps"], two["pageSteps"]),
                         (native(paths[0]), native(paths[1]), 6, 6))
        code, page, _ = run([native(paths[0])])
        check.expect("one transcript: no second session on the page", (code, SECOND.search(page), b'"pageSteps"' in page),
                     (0, None, False))
        # A rule broken in the second file, then in the first: the file and the line.
        stored = dialogue_model.STORING + b"cat"
        broken = second.replace(stored + b" at location", stored + b" at place")
        line = second[:second.index(stored)].count(b"\n") + 1
        bad = os.path.join(folder, "broken.txt")
        with open(bad, "wb") as f:
            f.write(broken)
        target = os.path.join(folder, "pair.html")
        for order, named in (([paths[0], bad], bad), ([bad, paths[1]], bad)):
            code, out, err = run(["-o", native(target)] + [native(p) for p in order])
            lines = err.decode("utf-8", "replace").splitlines()
            check.expect("a rule broken in %s of two" % ("the second" if order[1] == bad else "the first"),
                         (code, len(lines), lines[0].startswith("hashprobe-view: %s: line %d: expected " % (native(named), line)),
                          os.path.exists(target)), (1, 1, True, False))
        code, _, err = run([native(paths[0]), native(os.path.join(folder, "missing.txt"))])
        check.expect("a second file that is not there", (code, err.startswith(b"hashprobe-view: " + native(
            os.path.join(folder, "missing.txt")).encode() + b": ")), (2, True))


def check_special_outputs(check, transcript, page):
    """-o into what is not a regular file: a device, a FIFO, a terminal and
    a descriptor are written straight into and stay what they are; a
    symbolic link is written through, its target replaced whole."""
    with tempfile.TemporaryDirectory() as folder:
        transcript_path = os.path.join(folder, "session.txt")
        with open(transcript_path, "wb") as f:
            f.write(transcript)

        def written(name, target, want_code=0, want_err=b"", **options):
            code, out, err = run(["-o", native(target), native(transcript_path)], **options)
            check.expect(name, (code, err), (want_code, want_err))
            return out

        if ON_WINDOWS:
            # NUL is a device in every folder: no file of that name is made.
            written("-o NUL", "NUL", cwd=folder)
            check.expect("-o NUL makes no file", sorted(os.listdir(folder)), ["session.txt"])
            return
        # Devices: nodes of their own, so that a fault replaces no device of
        # the system's; as root only, where replacing one would succeed.
        devices = []
        if os.geteuid() == 0:
            for name, minor in (("null", 3), ("full", 7)):
                node = os.path.join(folder, name)
                os.mknod(node, 0o666 | stat.S_IFCHR, os.makedev(1, minor))
                devices.append(node)
        else:
            devices = ["/dev/null", "/dev/full"]
        null, full = devices
        written("-o a null device", null)
        written("-o a full device", full, 2, b"hashprobe-view: %s: No space left on device\n" % full.encode())
        check.expect("devices stay devices", [stat.S_ISCHR(os.stat(d).st_mode) for d in devices], [True, True])

        # The names of standard output. As root they are reached through
        # links of the test's own, so that a fault replaces the link and not
        # the system's /dev/stdout.
        for name in ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"):
            target = name
            if os.geteuid() == 0:
                target = os.path.join(folder, "to-" + name.replace("/", "-"))
                os.symlink(name, target)
            out = written("-o " + name, target)
            check.expect("-o %s writes the page on standard output" % name, out == page, True)

        fifo = os.path.join(folder, "fifo")
        os.mkfifo(fifo)
        received = []
        reader = threading.Thread(target=lambda: received.append(open(fifo, "rb").read()))
        reader.start()
        written("-o a FIFO", fifo)
        reader.join(timeout=60)
        check.expect("the FIFO's reader gets the page, and it stays a FIFO",
                     (received == [page], stat.S_ISFIFO(os.stat(fifo).st_mode)), (True, True))

        if ON_LINUX:
            master, slave = os.openpty()
            terminal = os.ttyname(slave)
            drained = threading.Thread(target=lambda: drain(master))
            drained.start()
            written("-o a terminal", terminal)
            check.expect("a terminal stays a terminal", stat.S_ISCHR(os.stat(terminal).st_mode), True)
            os.close(slave)
            drained.join(timeout=60)

        # Links: to a page that is there, to a name that is not yet, to a link to a device.
        target = os.path.join(folder, "page.html")
        with open(target, "wb") as f:
            f.write(b"old page")
        link = os.path.join(folder, "link.html")
        os.symlink("page.html", link)
        written("-o a link to a page", link)
        with open(target, "rb") as f:
            check.expect("the link stays, its target is the page", (os.path.islink(link), f.read() == page), (True, True))
        dangling = os.path.join(folder, "dangling.html")
        os.symlink("new.html", dangling)
        written("-o a link to a name not there yet", dangling)
        new = os.path.join(folder, "new.html")
        check.expect("the link's target is made", (os.path.islink(dangling), os.path.isfile(new) and
                                                    open(new, "rb").read() == page), (True, True))
        chain = os.path.join(folder, "chain")
        os.symlink(null, chain)
        written("-o a link to a null device", chain)
        check.expect("the device behind the link stays", stat.S_ISCHR(os.stat(null).st_mode), True)
        leftovers = [n for n in os.listdir(folder) if n.startswith(".")]
        check.expect("no temporary file left", leftovers, [])


def drain(descriptor):
    try:
        while os.read(descriptor, 65536):
            pass
    except OSError:  # the terminal's other end closed
        pass
    os.close(descriptor)


def check_huge_table(check):
    """A table of more than 4194304 slots, whose taken slots are kept sparsely:
    written from the rules by the model, for words that all land in free home
    slots."""
    M = 4194319
    words = [b"cat", b"elephant", b"\xe9"]
    homes = [dialogue_model.my_hash(w, M) for w in words]
    transcript = dialogue_model.stores_transcript(M, words)
    code, page, err = run([], transcript)
    session = session_of(page) or {}
    check.expect("a huge table", (code, session.get("M"), session.get("steps")),
                 (0, M, [0, homes[0], 0, 1, homes[1], 0, 2, homes[2], 0]))
    # A word moved by one slot in the middle of the last listing.
    last = transcript.rindex(dialogue_model.LOAD_FACTOR)
    listing_start = transcript.rindex(b"\n", 0, last - 1) + 1
    at = transcript.index(b"cat, ", listing_start)
    moved = transcript[:at] + b", cat" + transcript[at + 5:]
    code, page, err = run([], moved)
    line = transcript[:listing_start].count(b"\n") + 1
    check.expect("a huge listing that disagrees", (code, err.startswith(b"hashprobe-view: line %d: expected " % line),
                                                   b"(slot %d holding \"cat\"" % homes[0] in err), (1, True, True))


check = Checker()
check_huge_table(check)
check_sessions(check)
check_command_line(check)
check_side_by_side(check)
check_broken(check)
check_cuts(check)
sys.exit(check.finish())
