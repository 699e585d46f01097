"""Drives hashprobe through a pipe a line at a time, as a person at a
terminal would, and shows that each prompt arrives before the program waits.

Standard output is a sequenced-packet socket, which keeps the boundary of
every write(2) as a message of its own; so the test also sees that each
flush point is exactly one write, neither split nor merged with the next.

  interactive_test.py COMMAND...
"""
import os
import select
import socket
import subprocess
import sys

import dialogue_model
from checker import Checker, arguments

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
    command = arguments(__doc__).command
    input_read, input_write = os.pipe()
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    program = subprocess.Popen(command, stdin=input_read, stdout=theirs.fileno())
    os.close(input_read)
    theirs.close()

    c, received, sent = Checker(), [], b""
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
        if not c.expect("writes after sending %r" % sent, received, want):
            break

    os.close(input_write)
    last = receive(ours, PATIENCE)
    end = receive(ours, PATIENCE)
    c.expect("the last write, at the end of input", last, dialogue_model.transcript(sent)[0][-1])
    c.expect("then the end of output", end, b"")
    c.expect("exit status at the end of input", program.wait(PATIENCE), 0)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
