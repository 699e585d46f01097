"""What the test scripts share: the command that runs the program, a checker
that counts their checks and shows each failure with where the bytes first
differ, and the means to run the program under a lowered address-space limit.

Every script takes the program to run as its last words, the way one would
type it: PATH/hashprobe, or wine64 PATH/hashprobe.exe for the Windows build.
"""
import argparse
import os
import subprocess
import threading

# A sanitizer's shadow memory does not fit under a lowered address-space limit.
SANITIZED = bool(os.environ.get("HASHPROBE_SANITIZED"))
# The system the program was built for, where CTest says; checks that need
# what only Linux has (a full device, rlimits, signals) run only there.
TARGET_SYSTEM = os.environ.get("HASHPROBE_TARGET_SYSTEM", "Linux")
ON_LINUX = TARGET_SYSTEM == "Linux"
ON_WINDOWS = TARGET_SYSTEM == "Windows"
ON_WASI = TARGET_SYSTEM == "WASI"  # the WebAssembly build, run under node

PATIENCE = 120  # seconds a run may take before it counts as hung


def arguments(description, configure=None):
    """The script's options; .command is the program to run, a list of words.
    configure(parser), when given, adds the script's own options."""
    parser = argparse.ArgumentParser(description=description)
    if configure:
        configure(parser)
    parser.add_argument("command", nargs=argparse.REMAINDER,
                        help="the program to run: PATH/hashprobe, or wine64 PATH/hashprobe.exe")
    options = parser.parse_args()
    if not options.command:
        parser.error("no program to run")
    return options


# Under a loaded machine Wine now and then fails to start a program at all:
# a failure status with not a byte written, which neither program ever gives
# (each writes its banner or a message first). Such a run is tried again.
EMULATOR_TRIES = 3


def emulated_run(command, **options):
    """subprocess.run, with a run that Wine could not start tried again."""
    for _ in range(EMULATOR_TRIES if ON_WINDOWS else 1):
        result = subprocess.run(command, timeout=PATIENCE, **options)
        if result.returncode == 0 or result.stdout != b"" or result.stderr != b"":
            break
    return result


def run_program(command, data=b"", **options):
    """Runs the program with data on standard input; its output and status."""
    options.setdefault("stdout", subprocess.PIPE)
    options.setdefault("stderr", subprocess.PIPE)
    if "stdin" not in options:
        options["input"] = data
    return emulated_run(command, **options)


def address_space(limit):
    """A preexec_fn that limits the child's address space to limit bytes."""
    import resource  # POSIX only

    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def first_difference(got, want):
    return next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))


class Checker:
    """Counts checks; checks made from several threads at once count right."""

    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.lock = threading.Lock()

    def expect(self, name, got, want):
        """Counts one check; a failure is shown with the first byte that differs."""
        with self.lock:
            if got == want:
                self.passed += 1
                return True
            self.failed += 1
            print("FAIL %s" % name)
            if isinstance(got, bytes) and isinstance(want, bytes):
                at = first_difference(got, want)
                print("  %d bytes, want %d; first difference at byte %d:" % (len(got), len(want), at))
                got, want = got[max(0, at - 40):at + 120], want[max(0, at - 40):at + 120]
            print("  want: %r\n  got:  %r" % (want, got))
            return False

    def finish(self):
        """Prints the closing line; the script's exit status."""
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0
