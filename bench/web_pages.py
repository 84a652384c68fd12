#!/usr/bin/env python3
"""Pages of kestrel --ui web that come and go: reads the address from kestrel's standard
error (the file ERRFILE), then keeps PAGES WebSockets open, each reading FRAMES messages
before it leaves and another takes its place, until kestrel stops answering.

    web_pages.py ERRFILE [PAGES [FRAMES]]

Prints the pages that came and the bytes they read.
"""
import os
import select
import socket
import sys
import time

errfile = sys.argv[1]
pages = int(sys.argv[2]) if len(sys.argv) > 2 else 50
frames = int(sys.argv[3]) if len(sys.argv) > 3 else 50

url = None
deadline = time.time() + 30
while not url and time.time() < deadline:
    try:
        for line in open(errfile):
            if line.startswith("kestrel: open "):
                url = line[len("kestrel: open "):].strip()
    except FileNotFoundError:
        pass
    time.sleep(0.01)
if not url:
    sys.exit("web_pages.py: kestrel printed no address")
host_port = url.split("://")[1].split("/")[0]
port = int(host_port.rsplit(":", 1)[1])
token = url.split("?t=")[1]


def request(text):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(text.encode())
    return s


def cookie():
    s = request("GET /?t=%s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n" % (token, host_port))
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = s.recv(4096)
        if not chunk:
            break
        head += chunk
    s.close()
    for line in head.decode().split("\r\n"):
        if line.lower().startswith("set-cookie:"):
            return line.split(":", 1)[1].strip().split(";")[0]
    sys.exit("web_pages.py: the token bought no cookie")


the_cookie = cookie()


class Page:
    def __init__(self):
        self.sock = request(
            "GET /ws HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
            "Sec-WebSocket-Protocol: kestrel\r\nOrigin: http://%s\r\nCookie: %s\r\n\r\n"
            % (host_port, host_port, the_cookie))
        self.buffer = b""
        self.upgraded = False
        self.messages = 0

    def read(self):
        chunk = self.sock.recv(1 << 16)
        if not chunk:
            return -1
        self.buffer += chunk
        if not self.upgraded:
            end = self.buffer.find(b"\r\n\r\n")
            if end < 0:
                return len(chunk)
            self.upgraded = True
            self.buffer = self.buffer[end + 4:]
        while len(self.buffer) >= 2:
            length, head = self.buffer[1] & 0x7F, 2
            if length == 126:
                if len(self.buffer) < 4:
                    break
                length, head = int.from_bytes(self.buffer[2:4], "big"), 4
            elif length == 127:
                if len(self.buffer) < 10:
                    break
                length, head = int.from_bytes(self.buffer[2:10], "big"), 10
            if len(self.buffer) < head + length:
                break
            self.buffer = self.buffer[head + length:]
            self.messages += 1
        return len(chunk)


came, read = 0, 0
open_pages = []
try:
    while True:
        while len(open_pages) < pages:
            open_pages.append(Page())
            came += 1
        ready, _, _ = select.select([p.sock for p in open_pages], [], [], 5)
        if not ready:
            break
        for page in [p for p in open_pages if p.sock in ready]:
            n = page.read()
            if n < 0 or page.messages >= frames:
                page.sock.close()
                open_pages.remove(page)
            else:
                read += n
except (ConnectionError, OSError):
    pass
print("%d pages came and read %d bytes" % (came, read))
