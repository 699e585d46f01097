"""Installs the build into a fresh prefix and checks what lands there: every
file where it belongs and nothing else, the manual pages and README as they
are in the source tree, and the installed program giving the transcript of
a short session, run from outside the build tree; every link of the
installed README and docs leads to an installed file.

  install_test.py CMAKE BUILD_DIR SOURCE_DIR MAN_FORM HAS_VIEWER

MAN_FORM is "gzipped" when the build compresses the manual pages, else "plain";
HAS_VIEWER is 1 when the build has hashprobe-view.
"""
import gzip
import os
import re
import subprocess
import sys
import tempfile

import dialogue_model
from checker import Checker

SESSION = b"10\ncat act cat\n"


DOC = "share/doc/hashprobe"
# A Markdown link or image to a file: [text](path) or ![text](path), with
# any #part of the address left off.
LINK = re.compile(r"\]\(([^)#\s]+)(?:#[^)]*)?\)")


def docs_files(source):
    """The docs folder's files as installed: its pages and pictures."""
    return {DOC + "/docs/" + name for name in os.listdir(os.path.join(source, "docs"))
            if name.endswith((".md", ".png"))}


def expected_files(source, man_suffix, has_viewer):
    files = {"bin/hashprobe", "share/man/man1/hashprobe.1" + man_suffix, DOC + "/README.md", DOC + "/copyright"}
    files |= docs_files(source)
    if has_viewer:
        files |= {"bin/hashprobe-view", "share/man/man1/hashprobe-view.1" + man_suffix}
    return files


def installed_files(prefix):
    found = set()
    for folder, _, names in os.walk(prefix):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), prefix))
    return found


def read_page(path):
    with open(path, "rb") as page:
        data = page.read()
    return gzip.decompress(data) if path.endswith(".gz") else data


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    cmake, build, source, man_form, has_viewer = sys.argv[1:6]
    man_suffix = ".gz" if man_form == "gzipped" else ""
    has_viewer = has_viewer == "1"
    c = Checker()
    with tempfile.TemporaryDirectory() as prefix:
        result = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            print("FAIL cmake --install:\n" + result.stdout.decode(errors="replace"))
            return 1

        found = installed_files(prefix)
        c.expect("installed files", sorted(found), sorted(expected_files(source, man_suffix, has_viewer)))
        for page in sorted(name for name in found if name.startswith(DOC) and name.endswith(".md")):
            with open(os.path.join(prefix, page), encoding="utf-8") as f:
                targets = [t for t in LINK.findall(f.read()) if "://" not in t]
            folder = os.path.dirname(page)
            c.expect(page + ": links that lead to no installed file",
                     [t for t in targets if os.path.normpath(os.path.join(folder, t)) not in found], [])
        programs = ["hashprobe"] + (["hashprobe-view"] if has_viewer else [])
        for program in programs:
            path = os.path.join(prefix, "bin", program)
            c.expect(program + " is executable", os.access(path, os.X_OK), True)
            page = os.path.join(prefix, "share/man/man1", program + ".1" + man_suffix)
            if os.path.exists(page):
                c.expect(program + ".1 as in the source tree", read_page(page),
                         read(os.path.join(source, "man", program + ".1")))
        readme = os.path.join(prefix, "share/doc/hashprobe/README.md")
        if os.path.exists(readme):
            c.expect("README.md as in the source tree", read(readme), read(os.path.join(source, "README.md")))

        chunks, status = dialogue_model.transcript(SESSION)
        run = subprocess.run([os.path.join(prefix, "bin", "hashprobe")], input=SESSION,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=prefix, timeout=60)
        c.expect("installed hashprobe: standard output", run.stdout, b"".join(chunks))
        c.expect("installed hashprobe: standard error", run.stderr, b"")
        c.expect("installed hashprobe: exit status", run.returncode, status)
        if has_viewer:
            version = subprocess.run([os.path.join(prefix, "bin", "hashprobe-view"), "--version"],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=prefix, timeout=60)
            c.expect("installed hashprobe-view --version: exit status", version.returncode, 0)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
