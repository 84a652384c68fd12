# A host that takes Intel-hex records or S-records line by line into the file argv[1] and
# answers each with ACK, until the closing record (Intel-hex's of length 0, S7, S8 or S9).
import os
import sys
import termios

if os.isatty(0):
    attrs = termios.tcgetattr(0)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(0, termios.TCSANOW, attrs)
with open(sys.argv[1], "w") as out:
    for line in sys.stdin:
        record = line.strip()
        if not record.startswith((":", "S")):
            continue
        out.write(record + "\n")
        if record[1:3] == "00" if record[0] == ":" else record[1:2] in ("7", "8", "9"):
            break
        sys.stdout.write("\x06")
        sys.stdout.flush()
