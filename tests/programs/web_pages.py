#!/usr/bin/env python3
"""kestrel --ui web in headless Chromium, as a person uses it.

  web_pages.py KESTREL DIR SCENARIO

Starts kestrel in DIR (its working directory) with a line of the scenario's, opens the address
it prints and checks what the scenario says. Scenarios:
  start-screen  the canvas shows the start screen exactly as `kestrel render` draws it, with
                no token in the page or its address, and Ctrl Shift S downloads that PNG
  shell         keys typed in the page reach a shell, whose output appears on the screen and
                never in the page's markup; a paste is typed; the strip names the line
  tek-plot      gnuplot's tek40xx plot from the line appears as `render --tek` draws it
  two-pages     a second page sees the same screen and its keys are refused
  reload        a reloaded page gets the whole screen again and still writes
Exit status 0 when it holds, 77 when Chromium, its driver or Selenium is missing, 1 otherwise.
"""
import os
import shutil
import subprocess
import sys
import time
import zlib

SKIP = 77
TIMEOUT = 30


RUNNING = []


def fail(message):
    print("FAIL: " + message)
    for k in RUNNING:
        print("The screen when kestrel ended:\n" + k.end())
    sys.exit(1)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print("SKIP: python3-selenium is not installed")
    sys.exit(SKIP)

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver")
if not CHROMIUM or not DRIVER:
    print("SKIP: chromium or chromium-driver is not installed")
    sys.exit(SKIP)

KESTREL, DIR, SCENARIO = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]


def png_rows(path):
    """The rows of a PNG as strings of "0" and "1", lit where the red (or grey) is over half:
    one-bit grey as kestrel render writes it, 8-bit RGB or RGBA as a browser does."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is no PNG")
    at, idat, width, height, depth, kind = 8, b"", 0, 0, 0, 0
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        name = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if name == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, kind = body[8], body[9]
            if body[12] != 0 or (depth, kind) not in ((1, 0), (8, 2), (8, 6)):
                fail(path + ": a PNG of a kind this reader does not know")
        elif name == b"IDAT":
            idat += body
        at += 12 + length
    channels = {0: 1, 2: 3, 6: 4}[kind]
    step = max(1, channels * depth // 8)
    stride = (width * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        filter_type = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            upleft = previous[i - step] if i >= step else 0
            if filter_type == 1:
                line[i] = (line[i] + left) & 255
            elif filter_type == 2:
                line[i] = (line[i] + up) & 255
            elif filter_type == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif filter_type == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else upleft
                line[i] = (line[i] + pred) & 255
        previous = line
        if depth == 1:
            rows.append("".join("1" if line[x >> 3] & (0x80 >> (x & 7)) else "0"
                                for x in range(width)))
        else:
            rows.append("".join("1" if line[x * step] > 127 else "0" for x in range(width)))
    return rows


def render(args, stream_name, stream):
    with open(os.path.join(DIR, stream_name), "wb") as f:
        f.write(stream)
    out = os.path.join(DIR, stream_name + ".png")
    subprocess.run([KESTREL, "render", *args, stream_name, "-o", out], cwd=DIR, check=True)
    return png_rows(out)


# The canvas's pixels, a row of "0" and "1" a row (lit where its red is over half).
CANVAS_ROWS = """
const c = document.getElementById('picture');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const rows = [];
for (let y = 0; y < c.height; y++) {
    let r = '';
    for (let x = 0; x < c.width; x++) r += d[(y * c.width + x) * 4] > 127 ? '1' : '0';
    rows.push(r);
}
return rows;
"""


def differing_cells(shown, expected):
    """The 8x9 cells of the screen whose pixels differ, both pictures 1280 x 960."""
    if len(shown) != len(expected) or len(shown[0]) != len(expected[0]):
        return None
    cells = set()
    for y in range(len(shown)):
        if shown[y] == expected[y]:
            continue
        for x in range(len(shown[y])):
            if shown[y][x] != expected[y][x]:
                cells.add(((y * 225 // len(shown)) // 9, (x // 2) // 8))
    return cells


class Kestrel:
    def __init__(self, args):
        self.error = open(os.path.join(DIR, "kestrel.err"), "w+")
        self.process = subprocess.Popen([KESTREL, "--ui", "web", "--j1", "none", *args,
                                         "--dump-screen", "screen.txt"],
                                        cwd=DIR, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.error)
        deadline = time.time() + TIMEOUT
        self.url = None
        while time.time() < deadline and not self.url:
            self.error.seek(0)
            for line in self.error.read().splitlines():
                if line.startswith("kestrel: open "):
                    self.url = line[len("kestrel: open "):].strip()
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        if not self.url:
            self.error.seek(0)
            fail("kestrel printed no address: " + self.error.read())
        RUNNING.append(self)

    def end(self):
        if self in RUNNING:
            RUNNING.remove(self)
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                fail("kestrel did not end on SIGTERM")
        path = os.path.join(DIR, "screen.txt")
        return open(path).read() if os.path.exists(path) else ""


def browser():
    options = Options()
    options.binary_location = CHROMIUM
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1400,1200",
              "--force-device-scale-factor=1", "--disable-dev-shm-usage"):
        options.add_argument(a)
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def eventually(what, check):
    deadline = time.time() + TIMEOUT
    while time.time() < deadline:
        if check():
            return
        time.sleep(0.1)
    fail(what)


def connected(driver):
    return driver.execute_script("return document.body.dataset.connected === '1';")


def canvas(driver):
    return driver.execute_script(CANVAS_ROWS)


def note(driver):
    return driver.execute_script("return document.getElementById('note').textContent;")


def type_keys(driver, keys):
    from selenium.webdriver.common.action_chains import ActionChains
    ActionChains(driver).send_keys(keys).perform()


def shows(driver, expected, most_cells=0):
    """The canvas shows `expected` (1280 x 960) but for at most `most_cells` cells (the cursor's
    blink phase may differ from the picture's)."""
    cells = differing_cells(canvas(driver), expected)
    return cells is not None and len(cells) <= most_cells


def start_screen():
    expected = render([], "empty.bin", b"")
    k = Kestrel(["--j2", "exec:sleep 60"])
    driver = browser()
    try:
        driver.get(k.url)
        eventually("the page did not connect", lambda: connected(driver))
        if "?t=" in driver.current_url:
            fail("the address still carries the token: " + driver.current_url)
        if driver.execute_script("return document.cookie;") != "":
            fail("the page's script can read the cookie")
        source = driver.page_source
        token = k.url.split("?t=")[1]
        if token in source:
            fail("the token is in the page")
        eventually("the canvas never showed the start screen as kestrel render draws it",
                   lambda: shows(driver, expected))
        # Ctrl Shift S downloads the screen as kestrel render writes it.
        downloads = os.path.join(DIR, "downloads")
        os.mkdir(downloads)
        driver.execute_cdp_cmd("Page.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        ActionChains(driver).key_down(Keys.CONTROL).key_down(Keys.SHIFT).send_keys("s") \
            .key_up(Keys.SHIFT).key_up(Keys.CONTROL).perform()
        saved = []
        eventually("Ctrl Shift S downloaded no PNG", lambda: saved.extend(
            f for f in os.listdir(downloads) if f.startswith("kestrel-") and f.endswith(".png"))
            or saved)
        cells = differing_cells(png_rows(os.path.join(downloads, saved[0])), expected)
        if cells is None or len(cells) > 1:
            fail("the downloaded PNG is not the screen: %s" % (cells if cells is None else len(cells)))
    finally:
        driver.quit()
        k.end()


PASTE = """
const data = new DataTransfer();
data.setData('text/plain', arguments[0]);
document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true}));
"""


def shell():
    k = Kestrel(["--j2", "exec:/bin/sh"])
    driver = browser()
    try:
        driver.get(k.url)
        eventually("the page did not connect", lambda: connected(driver))
        eventually("the strip does not say what the line is wired to",
                   lambda: "exec:/bin/sh" in driver.execute_script(
                       "return document.getElementById('strip').textContent;"))
        before = canvas(driver)
        # What the host writes reaches the page as pixels only, never as markup.
        type_keys(driver, "echo '<b id=host>x</b>' web-$((6*7)) > out.txt; echo shell-$((6*7)) '<i id=host>'\n")
        out = os.path.join(DIR, "out.txt")
        eventually("the typed command did not reach the shell",
                   lambda: os.path.exists(out) and open(out).read() == "<b id=host>x</b> web-42\n")
        eventually("the page never showed the shell's output", lambda: canvas(driver) != before)
        if driver.execute_script("return document.getElementById('host') !== null;") or \
                "shell-42" in driver.page_source:
            fail("the host's text reached the page's markup")
        # A paste is typed, each line end a RETURN, its control characters left out.
        driver.execute_script(PASTE, "echo pasted\x1b[2J > pasted.txt\r\n")
        pasted = os.path.join(DIR, "pasted.txt")
        eventually("the pasted text did not reach the shell",
                   lambda: os.path.exists(pasted) and open(pasted).read() == "pasted[2J\n")
    finally:
        driver.quit()
    screen = k.end()
    if "shell-42" not in screen:
        fail("the shell's output is not on the screen:\n" + screen)


GNUPLOT = "gnuplot -e \"set term tek40xx; plot sin(x)\""


def tek_plot():
    stream = subprocess.run(["sh", "-c", GNUPLOT], cwd=DIR, check=True,
                            stdout=subprocess.PIPE).stdout
    expected = render(["--tek"], "plot.tek", stream)
    # The shell on the line waits for the "g" typed after Shift F9, then runs gnuplot.
    host = ("stty raw -echo; until [ \"$(dd bs=1 count=1 2>/dev/null)\" = g ]; do :; done; "
            + GNUPLOT + "; sleep 60")
    with open(os.path.join(DIR, "plot_host.sh"), "w") as f:
        f.write(host + "\n")
    k = Kestrel(["--j2", "exec:sh plot_host.sh"])
    driver = browser()
    try:
        driver.get(k.url)
        eventually("the page did not connect", lambda: connected(driver))
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.F9).key_up(Keys.SHIFT).perform()
        time.sleep(0.3)
        type_keys(driver, "g")
        eventually("the page never showed the plot as kestrel render --tek draws it",
                   lambda: shows(driver, expected, 1))
    finally:
        driver.quit()
        k.end()


def two_pages():
    k = Kestrel(["--j2", "exec:/bin/sh"])
    first, second = browser(), browser()
    try:
        first.get(k.url)
        eventually("the first page did not connect", lambda: connected(first))
        second.get(k.url)
        eventually("the second page did not connect", lambda: connected(second))
        if note(first) != "":
            fail("the first page is not the writer: " + note(first))
        eventually("the second page does not say it is read-only",
                   lambda: note(second).startswith("Read-only"))
        type_keys(second, "echo refused > refused.txt\n")
        type_keys(first, "echo written > written.txt\n")
        eventually("the first page's keys did not reach the shell",
                   lambda: os.path.exists(os.path.join(DIR, "written.txt")))
        eventually("the two pages do not show the same screen",
                   lambda: canvas(first) == canvas(second))
        if os.path.exists(os.path.join(DIR, "refused.txt")):
            fail("the read-only page's keys reached the shell")
    finally:
        first.quit()
        second.quit()
    screen = k.end()
    if "refused" in screen:
        fail("the read-only page's keys reached the screen:\n" + screen)


def steady_canvas(driver):
    """The canvas once two looks a moment apart differ at most in the cursor's cell."""
    shown = canvas(driver)
    for _ in range(TIMEOUT * 4):
        time.sleep(0.25)
        again = canvas(driver)
        if len(differing_cells(shown, again)) <= 1:
            return again
        shown = again
    fail("the canvas never stood still")


def reload():
    k = Kestrel(["--j2", "exec:/bin/sh"])
    driver = browser()
    try:
        driver.get(k.url)
        eventually("the page did not connect", lambda: connected(driver))
        type_keys(driver, "echo before > before.txt\n")
        eventually("the page's keys did not reach the shell",
                   lambda: os.path.exists(os.path.join(DIR, "before.txt")))
        shown = steady_canvas(driver)
        driver.refresh()
        eventually("the reloaded page did not connect", lambda: connected(driver))
        eventually("the reloaded page does not show the screen again",
                   lambda: shows(driver, shown, 1))
        if note(driver) != "":
            fail("the reloaded page does not write: " + note(driver))
        type_keys(driver, "echo after > after.txt\n")
        eventually("the reloaded page's keys did not reach the shell",
                   lambda: os.path.exists(os.path.join(DIR, "after.txt")))
    finally:
        driver.quit()
        k.end()


SCENARIOS = {"start-screen": start_screen, "shell": shell, "tek-plot": tek_plot,
             "two-pages": two_pages, "reload": reload}
if SCENARIO not in SCENARIOS:
    fail("no scenario " + SCENARIO)
SCENARIOS[SCENARIO]()
print("OK")
