"""What the test scripts share: a checker that counts their checks and shows
each failure with where the bytes first differ, and the means to run the
program under a lowered address-space limit."""
import os
import resource

# A sanitizer's shadow memory does not fit under a lowered address-space limit.
SANITIZED = bool(os.environ.get("HASHPROBE_SANITIZED"))


def address_space(limit):
    """A preexec_fn that limits the child's address space to limit bytes."""
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def first_difference(got, want):
    return next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))


class Checker:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, name, got, want):
        if got == want:
            self.passed += 1
            return
        self.failed += 1
        print("FAIL %s" % name)
        if isinstance(got, bytes) and isinstance(want, bytes):
            at = first_difference(got, want)
            print("  %d bytes, want %d; first difference at byte %d:" % (len(got), len(want), at))
            got, want = got[max(0, at - 40):at + 120], want[max(0, at - 40):at + 120]
        print("  want: %r\n  got:  %r" % (want, got))

    def finish(self):
        """Prints the closing line; the script's exit status."""
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0
