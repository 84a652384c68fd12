#!/usr/bin/env python3
"""How long a change on the line takes to reach the user's terminal.

kestrel runs with its terminal front end on a pseudo-terminal of the benchmark's own; its line
is cat reading a FIFO. The benchmark writes a mark to the FIFO (a new word on the 25th line,
which no scrolling moves) and times how long it takes until the front end has drawn it on the
terminal. Marks go out at random intervals on a quiet line, and on a line that also carries a
steady stream of text in bulk (scrolling rows 0-23). The front end draws at most 60 frames a
second, so a mark may wait up to a frame; the goal: every mark in the next frame drawn once it
has had 2 ms to travel from the host side into kestrel, none a frame late.

Beside it, where tmux is installed, the same marks through tmux: an attached client of 80x25
without a status line on a pty of the benchmark's own, the same cat in its pane, the stream
kept above the 25th line by a scrolling region, the marks as ANSI sequences.

    bench/line_latency.py build/kestrel [MARKS]
"""

import fcntl
import os
import pty
import random
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

FRAME_MS = 1000 / 60
FRAME_GAP = 0.002  # output after a pause this long is a new frame
DELIVERY = 0.002  # from the host side into kestrel: a frame begun sooner may miss the mark


class Terminal:
    """The user's terminal: reads what kestrel draws, remembering when each byte arrived."""

    def __init__(self, master):
        self.master = master
        self.lock = threading.Lock()
        self.output = bytearray()
        self.times = []  # (offset in output, monotonic time) of each read
        self.stop = False
        self.thread = threading.Thread(target=self.pump, daemon=True)
        self.thread.start()

    def pump(self):
        while not self.stop:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            now = time.monotonic()
            with self.lock:
                self.times.append((len(self.output), now))
                self.output += data

    def arrival(self, needle, since_offset, timeout):
        """When `needle` arrived in the output after since_offset, or None."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self.lock:
                at = self.output.find(needle, since_offset)
                if at >= 0:
                    last = at + len(needle)
                    for offset, when in self.times:
                        if offset >= last:
                            break
                        arrived = when
                    return arrived
            time.sleep(0.0005)
        return None

    def frames_between(self, start, end):
        """How many frames began in (start, end): output after a pause of 2 ms or more."""
        with self.lock:
            times = [when for _, when in self.times]
        return sum(1 for before, when in zip(times, times[1:])
                   if when - before >= FRAME_GAP and start < when < end)

    def offset(self):
        with self.lock:
            return len(self.output)


def stream(fifo, stop, bytes_per_ms):
    """Text lines in bulk, bytes_per_ms on average, in blocks every millisecond."""
    line = b"streamed text that scrolls the rows above the 25th line, in bulk .......\r\n"
    block = line * max(1, bytes_per_ms // len(line))
    while not stop.is_set():
        os.write(fifo, block)
        time.sleep(0.001)


class Kestrel:
    """kestrel with its terminal front end; the marks in VT52, on the 25th line."""

    name = "kestrel"
    rows = 26

    def __init__(self, binary):
        self.binary = binary

    def argv(self, work, line):
        return [self.binary, "--j2", line]

    # The 25th line on, and a first mark to know the line is up.
    start = b"\033x1\033j\033Y8 ready\033k"

    @staticmethod
    def mark(word):
        return b"\033j\033Y8 " + word + b"\033k"

    def end(self):
        pass


class Tmux:
    """A tmux client of 80x25 without a status line, the marks in ANSI on its 25th line."""

    name = "tmux"
    rows = 25

    def __init__(self):
        self.socket = None

    def argv(self, work, line):
        self.socket = os.path.join(work, "tmux.socket")
        config = os.path.join(work, "tmux.conf")
        with open(config, "w") as f:
            f.write("set -g status off\n")
        return ["tmux", "-S", self.socket, "-f", config, "new-session", line]

    # Rows 1-24 scroll, and a first mark to know the pane is up.
    start = b"\033[1;24r\0337\033[25;1H ready\0338"

    @staticmethod
    def mark(word):
        return b"\0337\033[25;1H " + word + b"\0338"

    def end(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], stderr=subprocess.DEVNULL)


def measure(peer, marks, bytes_per_ms):
    work = tempfile.mkdtemp(prefix="kestrel-latency-")
    fifo_path = os.path.join(work, "line")
    os.mkfifo(fifo_path)
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", peer.rows, 80, 0, 0))
    env = dict(os.environ, TERM="xterm-256color")
    env.pop("TMUX", None)
    proc = subprocess.Popen(
        peer.argv(work, "exec:stty raw -echo; exec cat " + fifo_path
                  if peer.name == "kestrel" else "stty raw -echo; exec cat " + fifo_path),
        stdin=slave, stdout=slave, stderr=subprocess.DEVNULL, env=env, cwd=work,
        start_new_session=True)
    os.close(slave)
    terminal = Terminal(master)
    fifo = os.open(fifo_path, os.O_RDWR)
    os.write(fifo, peer.start)
    if terminal.arrival(b"ready", 0, 20) is None:
        proc.kill()
        peer.end()
        raise SystemExit("line_latency.py: %s did not show its line" % peer.name)
    stop = threading.Event()
    streamer = None
    if bytes_per_ms:
        streamer = threading.Thread(target=stream, args=(fifo, stop, bytes_per_ms), daemon=True)
        streamer.start()
        time.sleep(0.2)
    latencies = []
    late = [0]  # marks that a frame drawn after their arrival did not show
    rnd = random.Random(19)
    word = b"ready "
    for _ in range(marks):
        time.sleep(rnd.uniform(0.02, 0.06))
        # A word that differs from the last in every letter, so that all of it is drawn.
        word = bytes(rnd.choice([c for c in b"abcdefghijklmnopqrstuvwxyz" if c != old])
                     for old in word)
        since = terminal.offset()
        sent = time.monotonic()
        os.write(fifo, peer.mark(word))
        arrived = terminal.arrival(word, since, 2)
        latencies.append(None if arrived is None else (arrived - sent) * 1000)
        if arrived is not None and terminal.frames_between(sent + DELIVERY, arrived - 0.0001):
            late[0] += 1
    stop.set()
    if streamer:
        streamer.join()
    peer.end()
    proc.terminate()
    proc.wait()
    terminal.stop = True
    os.close(fifo)
    return latencies, late[0]


def main():
    if len(sys.argv) < 2:
        raise SystemExit("usage: line_latency.py KESTREL-BINARY [MARKS]")
    kestrel = os.path.abspath(sys.argv[1])
    marks = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    peers = [Kestrel(kestrel)]
    if shutil.which("tmux"):
        peers.append(Tmux())
    print("\nLine to terminal: a mark on the 25th line, from the host side to the terminal "
          "(%d marks)" % marks)
    print("  %-38s %8s %8s %8s %6s %6s" % ("", "median", "p95", "max", "late", "lost"))
    missed = 0
    for title, rate in (("quiet line", 0), ("line carrying 4 MB/s of text", 4000)):
        for peer in peers:
            got, late = measure(peer, marks, rate)
            shown = sorted(x for x in got if x is not None)
            lost = len(got) - len(shown)
            if peer.name == "kestrel":
                missed += late + lost
            nan = float("nan")
            print("  %-38s %6.1fms %6.1fms %6.1fms %6d %6d" %
                  ("%s, %s" % (peer.name, title),
                   statistics.median(shown) if shown else nan,
                   shown[min(len(shown) - 1, int(0.95 * len(shown)))] if shown else nan,
                   shown[-1] if shown else nan, late, lost))
    if len(peers) == 1:
        print("  tmux was not measured: it is not installed")
    print("  late: marks missing from a frame drawn %.0f ms or more after they left the host side"
          % (DELIVERY * 1000))
    print("  kestrel: every mark in the next frame, within %.1f ms of frame pacing (goal: %s)" %
          (FRAME_MS, "met" if missed == 0 else "NOT MET"))


if __name__ == "__main__":
    main()
