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


def missing(tools, why=None):
    """Ends the script for tools the machine lacks: fails it in CI, else
    skips it. why, when given, says what the tools are for."""
    names = ", ".join(tools) + ("; " + why if why else "")
    if in_ci():
        print("FAIL: not on PATH, though CI installs it: %s" % names)
        sys.exit(1)
    print("SKIP: not on PATH: %s" % names)
    sys.exit(SKIPPED)


def require(*tools):
    """Returns when every tool is on PATH; otherwise ends the script."""
    absent = [tool for tool in tools if shutil.which(tool) is None]
    if absent:
        missing(absent)
