"""What the install, package and manual-page tests need from the machine:
outside CI a missing tool skips the test with a line that names it; in CI,
which installs every tool, a missing one fails it."""
import os
import shutil
import sys

# CTest reads this status as a skipped test (SKIP_RETURN_CODE).
SKIPPED = 77


def in_ci():
    """True when CI is set as the build reads it: set, and neither empty nor "false"."""
    return os.environ.get("CI", "") not in ("", "false")


def require(*tools):
    """Returns when every tool is on PATH; otherwise ends the script."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if not missing:
        return
    if in_ci():
        print("FAIL: not on PATH, though CI installs it: %s" % ", ".join(missing))
        sys.exit(1)
    print("SKIP: not on PATH: %s" % ", ".join(missing))
    sys.exit(SKIPPED)

