"""Drives hashprobe through a pipe a line at a time, as a person at a
terminal would, and shows that each prompt arrives before the program waits.

Standard output is a sequenced-packet socket, which keeps the boundary of
every write(2) as a message of its own; so the test also sees that each
flush point is exactly one write, neither split nor merged with the next.

  interactive_test.py PATH/TO/hashprobe
"""
import os
import select
import socket
import subprocess
import sys

import dialogue_model

LINES = [b"10\n", b"cat\n", b"act\n", b"dog pig\n", b"cat\n", b"\n", b"  elephant  \n"]
PATIENCE = 10  # seconds to wait for output that must come
QUIET = 0.3  # seconds in which output that must not come would show


def expected_writes(sent):
    """The writes the program owes for this much input, up to where it waits."""
    chunks, _ = dialogue_model.transcript(sent)
    return chunks[:-1]  # the last is what the end of input brings


def receive(sock, timeout):
    ready, _, _ = select.select([sock], [], [], timeout)
    return sock.recv(1 << 20) if ready else None


def main():
    binary = sys.argv[1]
    input_read, input_write = os.pipe()
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    program = subprocess.Popen([binary], stdin=input_read, stdout=theirs.fileno())
    os.close(input_read)
    theirs.close()

    failures, steps, received, sent = 0, 0, [], b""
    for line in [b""] + LINES:
        os.write(input_write, line)
        sent += line
        want = expected_writes(sent)
        while len(received) < len(want):
            message = receive(ours, PATIENCE)
            if not message:
                break
            received.append(message)
        extra = receive(ours, QUIET)
        if extra:
            received.append(extra)
        steps += 1
        if received != want:
            failures += 1
            print("FAIL after sending %r:" % sent)
            print("  want writes: %r" % want[len(want) - 4:])
            print("  got writes:  %r" % received[len(want) - 4:])
            break

    os.close(input_write)
    last = receive(ours, PATIENCE)
    end = receive(ours, PATIENCE)
    status = program.wait(PATIENCE)
    steps += 1
    if last != b"\n" or end != b"" or status != 0:
        failures += 1
        print("FAIL at the end of input: last write %r, then %r, exit status %d" % (last, end, status))
    print("%d passed, %d failed" % (steps - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
