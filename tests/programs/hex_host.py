# A host that takes Intel-hex records line by line into the file argv[1] and answers each
# with ACK, until the closing record (length 0).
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
        if not record.startswith(":"):
            continue
        out.write(record + "\n")
        if len(record) >= 3 and record[1:3] == "00":
            break
        sys.stdout.write("\x06")
        sys.stdout.flush()
