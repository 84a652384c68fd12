# A host that asks kestrel for the crosshair. Once its line is raw (so that no key typed at it
# comes back as an echo, which 4010 mode would draw) it makes the file argv[1] + ".ready"; it
# waits until kestrel is in 4010 mode (the key "g" typed after Shift F9), sends ESC SUB, and then
# fills the line until kestrel stops reading it, which it does while the crosshair waits for
# keys. Given a FIFO argv[2], it then types the crosshair keys argv[3] (in hex) into kestrel's
# keyboard there. It reads the report up to its CR and writes it to argv[1].
import errno
import fcntl
import os
import sys
import termios
import tty

reply_file = sys.argv[1]
keys_fifo, keys = (sys.argv[2], bytes.fromhex(sys.argv[3])) if len(sys.argv) > 3 else (None, b"")
tty.setraw(0, termios.TCSANOW)
open(reply_file + ".ready", "w").close()
while os.read(0, 1) != b"g":
    pass
os.write(1, b"\x1b\x1a")
flags = fcntl.fcntl(1, fcntl.F_GETFL)
fcntl.fcntl(1, fcntl.F_SETFL, flags | os.O_NONBLOCK)
try:
    while True:
        os.write(1, b" " * 256)
except OSError as e:
    if e.errno != errno.EAGAIN:
        raise
fcntl.fcntl(1, fcntl.F_SETFL, flags)
if keys_fifo:
    with open(keys_fifo, "wb") as fifo:
        fifo.write(keys)
reply = b""
while not reply.endswith(b"\r"):
    b = os.read(0, 1)
    if b not in (b"\x11", b"\x13"):
        reply += b
with open(reply_file, "wb") as out:
    out.write(reply)
