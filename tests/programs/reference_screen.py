#!/usr/bin/python3
"""Draws a program's screen as a VT100 draws it, for kestrel's tests to compare against.

    reference_screen.py [--utf8] STEP... -- COMMAND

runs COMMAND with /bin/sh on a pty of 80 columns and 24 rows, with TERM=vt100 and a character
type of single bytes (as kestrel gives its programs), and feeds what it writes to pyte, a
terminal emulator, with the line-drawing set in G1. With --utf8 the terminal reads what the
program writes as UTF-8 (for programs told to write it whatever the character type). The
steps:

    wait=TEXT   wait until the screen shows TEXT (rows joined, each padded to 80 columns)
    keys=TEXT   type TEXT
    esc         type the ESC key alone
    show        print the 24 rows, trailing blanks trimmed, one line each

After the last step the program is hung up. A wait that takes more than 15 seconds ends the
run with status 2 and the screen on standard error.
"""

import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import time

import pyte

COLUMNS, ROWS = 80, 24
TIMEOUT = 15.0


class Screen(pyte.Screen):
    """A screen that answers the program's questions (device attributes, cursor reports)."""

    def __init__(self, fd):
        super().__init__(COLUMNS, ROWS)
        self.fd = fd

    def write_process_input(self, data):
        os.write(self.fd, data.encode())


def rows(screen):
    return [line.rstrip() for line in screen.display]


def joined(screen):
    return "".join(line.ljust(COLUMNS) for line in screen.display)


def main():
    args = sys.argv[1:]
    utf8 = args[:1] == ["--utf8"]
    if utf8:
        args = args[1:]
    split = args.index("--")
    steps, command = args[:split], " ".join(args[split + 1:])

    env = dict(os.environ)
    env.pop("LC_ALL", None)
    env.pop("TERMINFO", None)
    env.update(TERM="vt100", LC_CTYPE="C", LINES=str(ROWS), COLUMNS=str(COLUMNS))

    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    child = subprocess.Popen(["/bin/sh", "-c", command], stdin=slave, stdout=slave,
                             stderr=slave, env=env, start_new_session=True,
                             preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)

    screen = Screen(master)
    stream = pyte.ByteStream(screen)
    stream.use_utf8 = utf8  # else single bytes, as the programs' character type says
    # G1 holds the line-drawing set from the start, as on most VT100 emulators: programs that
    # draw lines with SO and SI (S-Lang's) do not designate it themselves.
    stream.feed(b"\x1b)0")

    def pump(timeout):
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(master, 65536)
        except OSError:
            return False
        if not data:
            return False
        stream.feed(data)
        return True

    for step in steps:
        if step.startswith("wait="):
            text = step[len("wait="):]
            end = time.monotonic() + TIMEOUT
            while text not in joined(screen):
                if time.monotonic() > end or not pump(0.05):
                    message = "no '%s' on the screen:\n%s\n" % (text, "\n".join(rows(screen)))
                    sys.stderr.buffer.write(message.encode("utf-8"))
                    sys.exit(2)
        elif step.startswith("keys="):
            os.write(master, step[len("keys="):].encode())
        elif step == "esc":
            os.write(master, b"\x1b")
        elif step == "show":
            while pump(0):
                if not select.select([master], [], [], 0)[0]:
                    break
            sys.stdout.buffer.write(("\n".join(rows(screen)) + "\n").encode("utf-8"))
            sys.stdout.flush()
        else:
            sys.exit("unknown step " + step)

    try:
        os.killpg(child.pid, signal.SIGHUP)
    except ProcessLookupError:
        pass
    try:
        child.wait(timeout=2)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()


if __name__ == "__main__":
    main()
