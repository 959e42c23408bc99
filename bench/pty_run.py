#!/usr/bin/env python3
"""Times one simulator command on a pseudo-terminal.

  pty_run.py TIRREL CODE-FILE COMMAND [EXPECTED]

Starts TIRREL CODE-FILE on a new pseudo-terminal, answers the Return
question, types COMMAND and Return at the first prompt, and prints the
seconds from sending the command to the next prompt. Then it quits the
simulator. When EXPECTED is given, the screen drawn after the command must
contain it (for instance "Executed: 200000000"), else the exit status is 1.
"""

import os
import pty
import select
import sys
import time

PROMPT = b" Command: "
TIMEOUT_SECONDS = 600


class Session:
    def __init__(self, argv):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execv(argv[0], argv)
            finally:
                os._exit(127)
        self.output = bytearray()

    def read_some(self, deadline):
        ready, _, _ = select.select([self.fd], [], [], max(deadline - time.monotonic(), 0))
        if not ready:
            raise TimeoutError("no output from the simulator")
        try:
            chunk = os.read(self.fd, 1 << 16)
        except OSError:  # the other side has closed
            chunk = b""
        if not chunk:
            raise EOFError("the simulator ended early")
        self.output += chunk

    def wait_for(self, text, since):
        deadline = time.monotonic() + TIMEOUT_SECONDS
        while self.output.find(text, since) < 0:
            self.read_some(deadline)
        return self.output.find(text, since) + len(text)

    def send(self, text):
        os.write(self.fd, text)

    def finish(self):
        try:
            while True:
                self.read_some(time.monotonic() + 10)
        except (EOFError, TimeoutError):
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def main(argv):
    if len(argv) not in (4, 5):
        sys.stderr.write(__doc__)
        return 2
    tirrel, code_file, command = argv[1], argv[2], argv[3].encode()
    expected = argv[4].encode() if len(argv) == 5 else None
    session = Session([tirrel, code_file])
    mark = session.wait_for(b"Press Return", 0)
    session.send(b"\r")
    mark = session.wait_for(PROMPT, mark)
    start = time.perf_counter()
    session.send(command + b"\r")
    end_mark = session.wait_for(PROMPT, mark)
    elapsed = time.perf_counter() - start
    screen = bytes(session.output[mark:end_mark])
    session.send(b"q\r")
    session.finish()
    print("%.6f" % elapsed)
    if expected is not None and expected not in screen:
        sys.stderr.write("pty_run: %r not on the screen after %r\n" % (expected, command))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
