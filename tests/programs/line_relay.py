# A line between the terminal it runs on and a program it starts on a pty of its own: bytes
# pass both ways, paced as a serial line of the given baud rate would pace them, and damaged
# at random as a noisy line damages them (a bit changed, a byte lost, a byte twice).
#
#   python3 line_relay.py [--baud N] [--latency MS] [--corrupt P] [--drop P] [--repeat P]
#                         [--damage both|to-program|from-program] [--seed N] [--log FILE]
#                         [--pipes] -- COMMAND [ARG...]
#
# P is the chance for each byte of the direction --damage names (default both). --latency
# holds what the program sends for MS milliseconds before it goes on, as a line's transit
# time does (an Xmodem receiver that empties its input right after its ACK needs that time).
# --pipes gives the program pipes in place of a pty: lrzsz's rx flushes its terminal's
# output as it ends, which on a pty can throw away its last ACK before the relay has read it.
# It ends when the program ends, with its exit status.
import argparse
import errno
import os
import pty
import random
import select
import subprocess
import sys
import time
import tty


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--baud", type=int, default=0)
    parser.add_argument("--corrupt", type=float, default=0.0)
    parser.add_argument("--drop", type=float, default=0.0)
    parser.add_argument("--repeat", type=float, default=0.0)
    parser.add_argument("--latency", type=float, default=0.0)
    parser.add_argument("--damage", choices=["both", "to-program", "from-program"],
                        default="both")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--log", default=None)
    parser.add_argument("--pipes", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    rng = random.Random(args.seed)
    log = open(args.log, "w") if args.log else None
    damaged = 0

    def damage(data, from_program):
        nonlocal damaged
        if args.damage == ("to-program" if from_program else "from-program"):
            return data
        out = bytearray()
        for b in data:
            r = rng.random()
            if r < args.drop:
                damaged += 1
                continue
            r -= args.drop
            if r < args.corrupt:
                damaged += 1
                out.append(b ^ (1 << rng.randrange(8)))
                continue
            r -= args.corrupt
            out.append(b)
            if r < args.repeat:
                damaged += 1
                out.append(b)
        return bytes(out)

    if os.isatty(0):
        tty.setraw(0)
    if args.pipes:
        program = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        child, to_child = program.stdout.fileno(), program.stdin.fileno()
    else:
        pid, child = pty.fork()
        if pid == 0:
            tty.setraw(0)
            os.execvp(command[0], command)
        to_child = child

    # 10 bits a byte, one after the other: each direction's line is busy until `free`, the
    # time its last byte has gone through; a byte that finds it idle starts at once.
    byte_time = 10.0 / args.baud if args.baud else 0.0
    queues = {0: bytearray(), child: bytearray()}
    target = {0: to_child, child: 1}
    free = {0: 0.0, child: 0.0}
    open_ends = {0, child}
    held = []  # (when, bytes) from the program, waiting out the latency

    def enqueue(src, data, when):
        if not queues[src]:
            free[src] = max(free[src], when)
        queues[src] += data

    while child in open_ends or queues[child] or held:
        timeout = None
        if held:
            timeout = max(0.0, held[0][0] - time.monotonic())
        for src, queue in queues.items():
            if queue:
                wait = max(0.0, free[src] + byte_time - time.monotonic())
                timeout = wait if timeout is None else min(timeout, wait)
        readable, _, _ = select.select(list(open_ends), [], [], timeout)
        for src in readable:
            try:
                data = os.read(src, 4096)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
                data = b""
            if not data:
                open_ends.discard(src)
                continue
            if src == child and args.latency:
                held.append((time.monotonic() + args.latency / 1000.0, damage(data, True)))
            else:
                enqueue(src, damage(data, src == child), time.monotonic())
        now = time.monotonic()
        while held and held[0][0] <= now:
            when, data = held.pop(0)
            enqueue(child, data, when)
        for src, queue in queues.items():
            if not queue:
                continue
            n = len(queue) if not byte_time else min(len(queue), int((now - free[src]) / byte_time))
            if n == 0:
                continue
            try:
                os.write(target[src], bytes(queue[:n]))
            except OSError:
                pass
            del queue[:n]
            free[src] += n * byte_time
    if log:
        log.write("damaged %d\n" % damaged)
        log.close()
    if args.pipes:
        sys.exit(program.wait())
    _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status) if hasattr(os, "waitstatus_to_exitcode")
             else (status >> 8))


if __name__ == "__main__":
    main()
