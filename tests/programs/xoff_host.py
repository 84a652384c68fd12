# A host that takes a file line by line into the file argv[1] until a line "quit"; after the
# 50th line it holds the sender with XOFF for three seconds, then lets it go on with XON.
import sys
import time

with open(sys.argv[1], "w") as out:
    for n, line in enumerate(sys.stdin, 1):
        if line.rstrip("\n") == "quit":
            break
        out.write(line)
        if n == 50:
            sys.stdout.write("\x13")
            sys.stdout.flush()
            time.sleep(3)
            sys.stdout.write("\x11")
            sys.stdout.flush()
