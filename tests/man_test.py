"""Checks the manual pages as their readers meet them: groff with every
warning on and mandoc's lint (where mandoc is there) find nothing to say,
man -l renders each with a NAME line and the sections a reader looks for,
the version in the footer is the project's, and what hashprobe(1) shows of
the program's output (its texts and its example session) is what the
program writes. Given the programs, every command of each page's EXAMPLES
is run in order, as a reader would type them into one folder: each ends
with status 0 and says nothing on standard error, and every transcript and
page written holds a table.

  man_test.py SOURCE_DIR VERSION [HASHPROBE HASHPROBE-VIEW]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import dialogue_model
import host_tools
from checker import Checker

PAGES = {
    "hashprobe": ["NAME", "SYNOPSIS", "DESCRIPTION", "OUTPUT", "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES", "SEE ALSO"],
    "hashprobe-view": ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES", "SEE ALSO"],
}
# Sessions whose output, between them, holds every text of the dialogue.
SESSIONS = [b"", b"0\n10\ncat act cat tac\n"]
# The example session in hashprobe(1): what is typed after each prompt.
EXAMPLE_INPUT = [b"10", b"cat", b"act"]
# man(1) at a fixed width, in ASCII, straight to the pipe.
MAN_ENVIRONMENT = dict(os.environ, MANWIDTH="80", LC_ALL="C", LANG="C", MANPAGER="cat", PAGER="cat",
                       MANROFFOPT="", GROFF_NO_SGR="1")


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=MAN_ENVIRONMENT)
    return result.returncode, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")


def sections(rendered):
    """Heading to the lines under it, as man(1) lays a page out."""
    found, heading = {}, None
    for line in rendered.splitlines():
        if line and not line[0].isspace() and line == line.upper() and not line.startswith("HASHPROBE"):
            heading = line
            found[heading] = []
        elif heading:
            found[heading].append(line)
    return found


def normal(text):
    """One line with numbers made N, the session's words W, blanks collapsed."""
    text = re.sub(r"\b(cat|act|tac|WORD|OTHER)\b", "W", text)
    return " ".join(re.sub(r"\d+", "N", text).split())


def program_texts():
    """Every line the sessions' output holds but the table listing, normalized."""
    lines = set()
    for session in SESSIONS:
        chunks, _ = dialogue_model.transcript(session)
        for chunk in chunks:
            # A prompt stays on the line where input is then typed.
            for line in chunk.decode().split("\n"):
                if line.strip() and not line.startswith(","):
                    lines.add(normal(line))
    return lines


def terminal_session(typed):
    """What a terminal shows of the model's dialogue when each prompt is
    answered with one of the typed lines, until they run out."""
    chunks, _ = dialogue_model.transcript(b"".join(line + b"\n" for line in typed))
    shown, answers = b"", iter(typed)
    for chunk in chunks:
        shown += chunk
        if chunk.endswith(b": "):
            answer = next(answers, None)
            if answer is None:
                break
            shown += answer + b"\n"
    return [line.rstrip() for line in shown.decode().split("\n")]


def check_example(c, rendered):
    """The session in EXAMPLES, from its "$ hashprobe" line to the last prompt."""
    lines = [line[7:] if line.startswith("       ") else line for line in sections(rendered).get("EXAMPLES", [])]
    if "$ hashprobe" not in lines:
        c.expect("hashprobe(1) example starts with $ hashprobe", lines, ["$ hashprobe", "..."])
        return
    start = lines.index("$ hashprobe") + 1
    want = terminal_session(EXAMPLE_INPUT)
    c.expect("hashprobe(1) example session", [l.rstrip() for l in lines[start:start + len(want)]], want)


def example_commands(rendered):
    """The commands of EXAMPLES, in order: every line that starts with "$ ",
    but the session typed at a terminal, which check_example reads."""
    lines = [line.strip() for line in sections(rendered).get("EXAMPLES", [])]
    return [line[2:] for line in lines if line.startswith("$ ") and line != "$ hashprobe"]


SESSION_DATA = re.compile(r'<script type="application/json" id="session(?:-2)?">(.*?)</script>', re.S)


def check_examples_run(c, programs, pages):
    """Runs the examples of every page in turn in one new folder, with the
    programs first on PATH, and reads the HTML pages they leave there."""
    with tempfile.TemporaryDirectory() as folder:
        tools, work = os.path.join(folder, "bin"), os.path.join(folder, "work")
        os.mkdir(tools)
        os.mkdir(work)
        for program in programs:
            os.symlink(os.path.abspath(program), os.path.join(tools, os.path.basename(program)))
        environment = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""))
        for name, rendered in pages:
            for command in example_commands(rendered):
                result = subprocess.run(["sh", "-c", command], cwd=work, env=environment,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        timeout=120)
                c.expect("%s.1 example %r: status and standard error" % (name, command),
                         (result.returncode, result.stderr.decode(errors="replace")), (0, ""))
        # A pipe's status is its last program's: a hashprobe that made no
        # table before a viewer shows in what they wrote.
        transcripts = []
        for name in sorted(f for f in os.listdir(work) if f.endswith(".txt")):
            with open(os.path.join(work, name), "rb") as f:
                text = f.read()
            if text.startswith(dialogue_model.BANNER):
                transcripts.append(name)
                c.expect(name + ": a table was made", b"Your hash function will create values" in text, True)
        written = sorted(f for f in os.listdir(work) if f.endswith(".html"))
        c.expect("the examples write transcripts and pages", bool(transcripts and written), True)
        for page in written:
            with open(os.path.join(work, page), encoding="utf-8") as f:
                sessions = [json.loads(data) for data in SESSION_DATA.findall(f.read())]
            c.expect(page + ": the sizes of its tables", [s.get("M", 0) > 0 for s in sessions] or ["no session"],
                     [True] * max(1, len(sessions)))


def main():
    source, version = sys.argv[1:3]
    programs = sys.argv[3:5]
    host_tools.require("groff", "man")
    if host_tools.in_ci():
        host_tools.require("mandoc")
    use_mandoc = shutil.which("mandoc") is not None
    if not use_mandoc:
        print("note: mandoc is not on PATH; its lint is left out")
    c = Checker()
    rendered_pages = []
    for name, headings in PAGES.items():
        page = os.path.join(source, "man", name + ".1")
        status, out, err = run(["groff", "-man", "-ww", "-z", page])
        c.expect(name + ".1: groff -man -ww -z says nothing", (status, out + err), (0, ""))
        if use_mandoc:
            status, out, err = run(["mandoc", "-T", "lint", "-W", "warning", page])
            c.expect(name + ".1: mandoc -T lint says nothing", (status, out + err), (0, ""))

        status, rendered, err = run(["man", "-l", page])
        c.expect(name + ".1: man -l status and standard error", (status, err), (0, ""))
        rendered_pages.append((name, rendered))
        c.expect(name + ".1: no warning in the rendered page", "warning" in rendered.lower(), False)
        found = sections(rendered)
        c.expect(name + ".1: sections", [h for h in headings if h in found], headings)
        name_line = " ".join(" ".join(found.get("NAME", [])).split())
        c.expect(name + ".1: NAME line %r" % name_line, bool(re.fullmatch(re.escape(name) + r" - \w.*[^.]", name_line)), True)
        c.expect(name + ".1: version in the footer", ("hashprobe " + version) in rendered.splitlines()[-1], True)
        if name == "hashprobe":
            shown = {normal(line) for line in rendered.splitlines()}
            c.expect("hashprobe.1 shows every text of the dialogue", sorted(program_texts() - shown), [])
            check_example(c, rendered)
    if programs:
        check_examples_run(c, programs, rendered_pages)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
