#!/usr/bin/env python3
# The host of the 4010 benchmark, on the terminal's pty: sends a stream and then ESC ENQ, and
# writes down the nanoseconds from its first byte to the status report that answers the
# ESC ENQ. A terminal answers it only once it has taken every byte before it, so the time is
# that of drawing the whole stream. With "wait" it first waits for a typed "g", sent once the
# terminal is in 4010 mode.
#     tek_host.py STREAM RESULT-FILE wait|nowait
import os
import sys
import termios
import time
import tty

stream, result, wait = sys.argv[1], sys.argv[2], sys.argv[3] == "wait"
with open(stream, "rb") as f:
    data = f.read() + b"\x1b\x05"
# Raw at once: a "g" already typed stays to be read.
tty.setraw(0, termios.TCSANOW)
if wait:
    while os.read(0, 1) != b"g":
        pass
start = time.monotonic_ns()
view = memoryview(data)
while view:
    view = view[os.write(1, view):]
# The report: a status byte and four address bytes (a CR may follow); XON and XOFF may come
# between them.
report = b""
while len(report) < 5:
    report += bytes(b for b in os.read(0, 64) if b not in (0x11, 0x13))
end = time.monotonic_ns()
with open(result, "w") as f:
    f.write("%d\n" % (end - start))
