"""Builds the Debian package with CPack and checks it as dpkg would see it:
its name, its fields (Depends worked out from the binaries), every file with
Debian's owner and mode and nothing else, and the program unpacked from it
giving the transcript of a short session.

  package_test.py CPACK BUILD_DIR SOURCE_DIR VERSION MAN_FORM HAS_VIEWER

Needs dpkg-deb, and for Depends dpkg-shlibdeps and file(1), as CPack does;
outside CI the test is skipped where one is missing.
"""
import gzip
import os
import re
import subprocess
import sys
import tempfile

import dialogue_model
import host_tools
from checker import Checker

SESSION = b"10\ncat act cat\n"


def expected_entries(source, man_suffix, has_viewer):
    """Path to mode, for every file the package must hold: the programs, their
    manual pages, and in the doc folder the README, the docs it links to and
    the copyright file that Debian's policy asks of every package."""
    doc = "./usr/share/doc/hashprobe/"
    entries = {
        "./usr/bin/hashprobe": "-rwxr-xr-x",
        "./usr/share/man/man1/hashprobe.1" + man_suffix: "-rw-r--r--",
        doc + "README.md": "-rw-r--r--",
        doc + "copyright": "-rw-r--r--",
    }
    for name in os.listdir(os.path.join(source, "docs")):
        if name.endswith((".md", ".png")):
            entries[doc + "docs/" + name] = "-rw-r--r--"
    if has_viewer:
        entries["./usr/bin/hashprobe-view"] = "-rwxr-xr-x"
        entries["./usr/share/man/man1/hashprobe-view.1" + man_suffix] = "-rw-r--r--"
    return entries


def listing(deb):
    """(path to mode of every file, owners of files and folders alike, modes of the folders)."""
    files, owners, folder_modes = {}, set(), set()
    for line in subprocess.run(["dpkg-deb", "-c", deb], stdout=subprocess.PIPE, check=True).stdout.decode().splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        owners.add(owner)
        if mode.startswith("d"):
            folder_modes.add(mode)
        else:
            files[path] = mode
    return files, owners, folder_modes


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], stdout=subprocess.PIPE, check=True).stdout.decode().strip()


def main():
    cpack, build, source, version, man_form, has_viewer = sys.argv[1:7]
    man_suffix = ".gz" if man_form == "gzipped" else ""
    has_viewer = has_viewer == "1"
    host_tools.require("dpkg", "dpkg-deb", "dpkg-shlibdeps", "file")
    c = Checker()
    with tempfile.TemporaryDirectory() as out:
        made = subprocess.run([cpack, "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "DEB", "-B", out],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if made.returncode != 0:
            print("FAIL cpack -G DEB:\n" + made.stdout.decode(errors="replace"))
            return 1
        architecture = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE,
                                      check=True).stdout.decode().strip()
        name = "hashprobe_%s_%s.deb" % (version, architecture)
        debs = sorted(f for f in os.listdir(out) if f.endswith(".deb"))
        c.expect("package file", debs, [name])
        if debs != [name]:
            return c.finish()
        deb = os.path.join(out, name)

        c.expect("Package", field(deb, "Package"), "hashprobe")
        c.expect("Version", field(deb, "Version"), version)
        c.expect("Architecture", field(deb, "Architecture"), architecture)
        c.expect("Section", field(deb, "Section"), "education")
        maintainer = field(deb, "Maintainer")
        c.expect("Maintainer is a name and an address: %r" % maintainer,
                 bool(re.fullmatch(r"[^<>]+ <[^<>@ ]+@[^<>@ ]+>", maintainer)), True)
        description = field(deb, "Description").splitlines()
        c.expect("Description has a summary and an extended text", len(description) >= 2, True)
        c.expect("Description lines fit in 80 columns", [l for l in description if len(l) > 80], [])
        depends = field(deb, "Depends")
        for library in ("libc6", "libstdc++6"):
            c.expect("Depends names %s: %r" % (library, depends),
                     bool(re.search(r"(^|, )%s( \(|,|$)" % re.escape(library), depends)), True)

        files, owners, folder_modes = listing(deb)
        c.expect("files and their modes", files, expected_entries(source, man_suffix, has_viewer))
        c.expect("owners", owners, {"root/root"})
        c.expect("folder modes", folder_modes, {"drwxr-xr-x"})

        root = os.path.join(out, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        page = os.path.join(root, "usr/share/man/man1/hashprobe.1" + man_suffix)
        if os.path.exists(page):
            with open(page, "rb") as f:
                data = f.read()
            with open(os.path.join(source, "man/hashprobe.1"), "rb") as f:
                c.expect("hashprobe.1 as in the source tree", gzip.decompress(data) if man_suffix else data, f.read())
        with open(os.path.join(root, "usr/share/doc/hashprobe/copyright"), "rb") as f:
            notice = f.read().decode()
        c.expect("copyright: machine-readable, naming the package",
                 (notice.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
                  "\nUpstream-Name: hashprobe\n" in notice, "\nFiles: *\n" in notice), (True, True, True))
        chunks, status = dialogue_model.transcript(SESSION)
        run = subprocess.run([os.path.join(root, "usr/bin/hashprobe")], input=SESSION,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=out, timeout=60)
        c.expect("unpacked hashprobe: standard output", run.stdout, b"".join(chunks))
        c.expect("unpacked hashprobe: standard error", run.stderr, b"")
        c.expect("unpacked hashprobe: exit status", run.returncode, status)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
