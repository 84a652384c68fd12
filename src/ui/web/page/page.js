// kestrel's page: the Z-100 screen kestrel sends, drawn on the canvas, and the keys typed here
// sent back. The messages are those of web_wire.h. What the host writes reaches this page only
// as the picture's bits; the texts of the strip and the note are set as text.
"use strict";
(function () {
    const WIDTH = 640, HEIGHT = 225, STRIDE = 80;
    const canvas = document.getElementById("picture");
    const context = canvas.getContext("2d");
    const strip = document.getElementById("strip");
    const note = document.getElementById("note");
    const bits = new Uint8Array(STRIDE * HEIGHT);
    let lit = [255, 255, 255], dark = [0, 0, 0];
    let image = null;
    let flashUntil = 0;
    let readOnly = false;
    let socket = null;

    // The picture 640 pixels wide times the largest whole step that fits with the strip.
    function layout() {
        const room = window.innerHeight - 2 * strip.offsetHeight - 8;
        let scale = Math.floor(window.innerWidth / WIDTH);
        while (scale > 1 && (scale * WIDTH * 3) / 4 > room) scale--;
        scale = Math.max(scale, 1);
        const width = scale * WIDTH, height = (width * 3) / 4;
        if (canvas.width !== width || canvas.height !== height || !image) {
            canvas.width = width;
            canvas.height = height;
            image = context.createImageData(width, height);
        }
        paintLines(0, HEIGHT);
    }

    // Paints the canvas rows that show picture lines [first, last): each the nearest line.
    function paintLines(first, last) {
        if (!image) return;
        const width = canvas.width, height = canvas.height;
        const inverted = performance.now() < flashUntil;
        const on = inverted ? dark : lit, off = inverted ? lit : dark;
        const top = Math.ceil((first * height) / HEIGHT);
        const bottom = Math.min(height, Math.ceil((last * height) / HEIGHT));
        const scale = width / WIDTH;
        const data = image.data;
        for (let y = top; y < bottom; y++) {
            const line = Math.floor((y * HEIGHT) / height) * STRIDE;
            let at = y * width * 4;
            for (let x = 0; x < width; x++) {
                const sx = Math.floor(x / scale);
                const colour = bits[line + (sx >> 3)] & (0x80 >> (sx & 7)) ? on : off;
                data[at++] = colour[0];
                data[at++] = colour[1];
                data[at++] = colour[2];
                data[at++] = 255;
            }
        }
        if (bottom > top) context.putImageData(image, 0, 0, 0, top, width, bottom - top);
    }

    // PackBits into exactly `size` bytes of `out` from `at`; the bytes taken, or -1.
    function unpack(message, at, out, offset, size) {
        let done = 0;
        while (done < size) {
            if (at >= message.length) return -1;
            const n = message[at++];
            if (n < 128) {
                const count = n + 1;
                if (at + count > message.length || done + count > size) return -1;
                out.set(message.subarray(at, at + count), offset + done);
                at += count;
                done += count;
            } else if (n > 128) {
                const count = 257 - n;
                if (at >= message.length || done + count > size) return -1;
                out.fill(message[at++], offset + done, offset + done + count);
                done += count;
            } else {
                return -1;
            }
        }
        return at;
    }

    // A frame of rows, shown whole or not at all.
    function rows(message) {
        const next = bits.slice();
        const runs = [];
        let at = 1;
        while (at < message.length) {
            if (at + 2 > message.length) return;
            const first = message[at], count = message[at + 1];
            at += 2;
            if (count < 1 || first + count > HEIGHT) return;
            at = unpack(message, at, next, first * STRIDE, count * STRIDE);
            if (at < 0) return;
            runs.push([first, first + count]);
        }
        bits.set(next);
        for (const [first, last] of runs) paintLines(first, last);
    }

    function colour(message, at) {
        return [message[at], message[at + 1], message[at + 2]];
    }

    function showRole() {
        note.className = "";
        note.textContent = readOnly ? "Read-only: another page writes; keys typed here are refused" : "";
    }

    function receive(event) {
        const message = new Uint8Array(event.data);
        if (message.length === 0) return;
        switch (message[0]) {
            case 1:  // hello
                if (message.length < 12) return;
                readOnly = message[2] === 1;
                lit = colour(message, 3);
                dark = colour(message, 6);
                strip.style.color = "rgb(" + colour(message, 9).join(",") + ")";
                document.body.style.background = "rgb(" + dark.join(",") + ")";
                showRole();
                layout();
                break;
            case 2:
                rows(message);
                break;
            case 3:  // bell
                flashUntil = performance.now() + 100;
                paintLines(0, HEIGHT);
                setTimeout(function () { paintLines(0, HEIGHT); }, 110);
                break;
            case 4:
                strip.textContent = new TextDecoder("ascii").decode(message.subarray(1));
                break;
            case 5:  // refused
                note.className = "alert";
                setTimeout(showRole, 1500);
                break;
        }
    }

    function connect() {
        const scheme = location.protocol === "https:" ? "wss://" : "ws://";
        socket = new WebSocket(scheme + location.host + "/ws", "kestrel");
        socket.binaryType = "arraybuffer";
        socket.onmessage = receive;
        socket.onopen = function () { document.body.dataset.connected = "1"; };
        socket.onclose = function () {
            document.body.dataset.connected = "0";
            note.className = "alert";
            note.textContent = "kestrel is not answering; trying again";
            setTimeout(connect, 1000);
        };
    }

    function send(text) {
        if (socket && socket.readyState === WebSocket.OPEN) socket.send(text);
    }

    function pad(n) { return (n < 10 ? "0" : "") + n; }

    // The screen as kestrel render writes it: 1280 x 960, two pixels a pixel across.
    function saveScreen() {
        const png = document.createElement("canvas");
        png.width = 1280;
        png.height = 960;
        const c = png.getContext("2d");
        const out = c.createImageData(1280, 960);
        for (let y = 0; y < 960; y++) {
            const line = Math.floor((y * HEIGHT) / 960) * STRIDE;
            for (let x = 0; x < 1280; x++) {
                const sx = x >> 1;
                const v = bits[line + (sx >> 3)] & (0x80 >> (sx & 7)) ? 255 : 0;
                const at = (y * 1280 + x) * 4;
                out.data[at] = out.data[at + 1] = out.data[at + 2] = v;
                out.data[at + 3] = 255;
            }
        }
        c.putImageData(out, 0, 0);
        const d = new Date();
        const name = "kestrel-" + d.getFullYear() + pad(d.getMonth() + 1) + pad(d.getDate()) +
            "-" + pad(d.getHours()) + pad(d.getMinutes()) + pad(d.getSeconds()) + ".png";
        png.toBlob(function (blob) {
            const link = document.createElement("a");
            link.download = name;
            link.href = URL.createObjectURL(blob);
            link.click();
            setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
        }, "image/png");
    }

    const MODIFIER_CODES = /^(Shift|Control|Alt|Meta|OS)(Left|Right)$|^(CapsLock|NumLock|ScrollLock|ContextMenu)$/;

    document.addEventListener("keydown", function (event) {
        if (event.isComposing || MODIFIER_CODES.test(event.code)) return;
        if (event.ctrlKey && event.shiftKey && !event.altKey && event.code === "KeyS") {
            event.preventDefault();
            if (!event.repeat) saveScreen();
            return;
        }
        if (event.shiftKey && !event.ctrlKey && !event.altKey && event.code === "Insert") {
            event.preventDefault();
            if (navigator.clipboard && navigator.clipboard.readText)
                navigator.clipboard.readText().then(function (text) { send("P" + text); }, function () {});
            return;
        }
        event.preventDefault();
        // kestrel's own keys (Ctrl Alt and a letter) held down act once, as in the window.
        if (event.repeat && event.ctrlKey && event.altKey) return;
        const altGraph = event.getModifierState && event.getModifierState("AltGraph");
        const mods = (event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.ctrlKey ? 4 : 0) |
            (altGraph ? 8 : 0);
        send("K" + mods + "\t" + event.code + "\t" + event.key);
    });
    document.addEventListener("paste", function (event) {
        event.preventDefault();
        send("P" + event.clipboardData.getData("text/plain"));
    });
    window.addEventListener("resize", layout);

    layout();
    connect();
})();
