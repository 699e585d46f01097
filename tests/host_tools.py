"""What the tests that use tools of the machine's own (the manual-page tools,
dpkg, a browser) share: outside CI a missing tool skips the test with a line
that names it; in CI, which installs every tool, a missing one fails it."""
import os
import shutil
import sys

# CTest reads this status as a skipped test (SKIP_RETURN_CODE).
SKIPPED = 77


def in_ci():
    """True when CI is set as the build reads it: set, and neither empty nor "false"."""
    return os.environ.get("CI", "") not in ("", "false")


def unavailable(what):
    """Ends the script for something the machine lacks, what saying what:
    fails it in CI, else skips it."""
    if in_ci():
        print("FAIL: %s, though CI installs it" % what)
        sys.exit(1)
    print("SKIP: %s" % what)
    sys.exit(SKIPPED)


def missing(tools, why=None):
    """Ends the script for tools the machine lacks: fails it in CI, else
    skips it. why, when given, says what the tools are for."""
    unavailable("not on PATH: " + ", ".join(tools) + ("; " + why if why else ""))


def require(*tools, why=None):
    """Returns when every tool is on PATH; otherwise ends the script."""
    absent = [tool for tool in tools if shutil.which(tool) is None]
    if absent:
        missing(absent, why)
