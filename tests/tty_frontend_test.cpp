#include "ui/tty/tty_frontend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string_view>

#include "support/pty_pair.h"
#include "support/terminal_model.h"
#include "ui/tty/terminal_mode.h"

namespace kestrel::testing {
namespace {

struct Pipe {
    Pipe() {
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void close_write_end() {
        close(fds[1]);
        fds[1] = -1;
    }
    int fds[2];
};

void write_all(int fd, std::string_view bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string take_keys(Console& console) {
    std::string keys;
    while (console.key_ready())
        keys += static_cast<char>(console.take_key());
    return keys;
}

// One pass of the poll environment at virtual time `now_us`, waiting at most `wait_ms` of real
// time for a descriptor (the pty delivers typed bytes a little later than they are written).
void pump(EventSource& source, uint64_t now_us, int wait_ms = 0) {
    pollfd fds[8];
    int n = source.watch(fds, 8);
    poll(fds, static_cast<nfds_t>(n), wait_ms);
    source.service(fds, n, now_us);
}

// The front end on two pipes: keys typed into one, the terminal's output read from the other.
class TtyFrontendTest : public ::testing::Test {
  protected:
    TtyFrontendTest() { fcntl(output.fds[0], F_SETFL, O_NONBLOCK); }

    void type(std::string_view bytes) { write_all(input.fds[1], bytes); }
    void pump() { testing::pump(frontend, now); }
    // What the front end wrote since the last call.
    std::string drawn() {
        std::string out;
        char buffer[65536];
        ssize_t n;
        while ((n = read(output.fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        return out;
    }
    void show(std::string_view text) {
        console.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }

    VideoMemory video;
    Console console{video};
    Pipe input;
    Pipe output;
    TtyFrontend frontend{console, input.fds[0], output.fds[1]};
    uint64_t now = 1000000;
};

TEST_F(TtyFrontendTest, TypedKeysReachTheKeyboardQueueAsZ100Codes) {
    type("\033[1;2Pab\033[23;2~");
    pump();
    EXPECT_EQ(take_keys(console), "\0331Aab\0331K");

    type("\033");
    pump();
    EXPECT_EQ(take_keys(console), "");
    EXPECT_LE(frontend.deadline_us(), now + KeyDecoder::kEscTimeoutUs);
    now += KeyDecoder::kEscTimeoutUs;
    pump();
    EXPECT_EQ(take_keys(console), "\033");
}

TEST_F(TtyFrontendTest, KeysWaitWhileTheQueueIsFullAndNoneIsLost) {
    std::string typed;
    for (int i = 0; i < 1500; ++i)
        typed += static_cast<char>('a' + i % 26);
    type(typed);
    pump();
    ASSERT_EQ(console.key_room(), 0u);
    pollfd fds[4];
    EXPECT_EQ(frontend.watch(fds, 4), 0) << "reads on while the queue is full";

    std::string received;
    for (int pass = 0; pass < 100 && received.size() < typed.size(); ++pass) {
        // The program reads a few keys; the front end fills the queue again.
        for (int k = 0; k < 40 && console.key_ready(); ++k)
            received += static_cast<char>(console.take_key());
        pump();
    }
    EXPECT_EQ(received, typed);
}

// While the plane holds pixels the screen goes out as a picture, braille until the terminal's
// device attributes say sixel, at most 20 frames a second however fast vectors come; a blank
// plane brings the text back.
TEST_F(TtyFrontendTest, ThePlaneIsShownAsAPictureAtMostTwentyTimesASecond) {
    frontend.resize_to(100, 30);
    frontend.show_pictures(&video);
    show("text");
    pump();
    const std::string first = drawn();
    EXPECT_NE(first.find("\x1b[c"), std::string::npos);  // the device attributes query
    EXPECT_NE(first.find("text"), std::string::npos);

    int frames = 0;
    for (int i = 0; i < 100; ++i) {  // a dot every 10 ms for a second, down a diagonal
        now += 10000;
        const int x = 6 * i, y = 2 * i;
        video.plane()[y / 9 * 0x800 + y % 9 * 0x80 + x / 8] |= static_cast<uint8_t>(0x80 >> x % 8);
        ++video.graphics_changes;
        pump();
        const std::string out = drawn();
        if (out.empty()) continue;
        if (frames++ == 0) {
            // The terminal cleared, its cursor hidden, the row with text as text, braille below.
            EXPECT_NE(out.find("\x1b[2J\x1b[?25l\x1b[1;1Htext"), std::string::npos) << out;
            EXPECT_NE(out.find("\x1b[2;1H\xe2"), std::string::npos) << out;
        }
    }
    EXPECT_GE(frames, 18);
    EXPECT_LE(frames, 21);

    type("\x1b[?63;1;2;4;6;9c");  // xterm as a VT340
    now += TtyFrontend::kPictureFrameUs;
    testing::pump(frontend, now, 500);
    EXPECT_EQ(frontend.picture_kind(), PictureRenderer::Kind::Sixel);
    EXPECT_NE(drawn().find("\x1b[?80h\x1b[H\x1bP"), std::string::npos);
    EXPECT_EQ(take_keys(console), "");

    video.clear_all();
    ++video.graphics_changes;
    now += TtyFrontend::kPictureFrameUs;
    pump();
    const std::string text = drawn();
    EXPECT_NE(text.find("\x1b[?80l"), std::string::npos);
    EXPECT_NE(text.find("text"), std::string::npos);
}

TEST_F(TtyFrontendTest, RedrawsOnlyWhenTheScreenChangedAndAtMostOncePerFrame) {
    TerminalModel term{80, 25};
    show("first");
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(0), "first");

    show(" second");
    pump();
    EXPECT_EQ(drawn(), "");  // within the frame just drawn
    EXPECT_EQ(frontend.deadline_us(), now + FramePacer::kFrameUs);
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(0), "first second");
    EXPECT_TRUE(term.unknown.empty());

    now += 10 * FramePacer::kFrameUs;
    EXPECT_EQ(frontend.deadline_us(), kForever);
    pump();
    EXPECT_EQ(drawn(), "");
}

TEST_F(TtyFrontendTest, WhatTheConsoleShowsIsWhatTheTerminalShows) {
    show("\033Fa`fc\033G plain \033pinverse\033q\r\n\033x1\033Y8 status\033x4");
    pump();
    TerminalModel term{80, 25};
    term.feed(drawn());
    EXPECT_TRUE(term.unknown.empty());
    EXPECT_EQ(term.text(0), "\u2500\u2502\u250C\u2510 plain inverse");
    EXPECT_FALSE(term.reverse(0, 10));
    EXPECT_TRUE(term.reverse(0, 11));
    EXPECT_EQ(term.text(24), "status");
    EXPECT_EQ(term.cursor_row, 24);
    EXPECT_EQ(term.cursor_col, 6);
    EXPECT_EQ(term.cursor_shape, 2);  // block
}

// Shift PgUp shows the rows above the screen; a typed key brings the live screen back and
// reaches no one, nor does Shift PgUp.
TEST_F(TtyFrontendTest, ShiftPgUpShowsTheScrollbackAndATypedKeyGoesBackUnsent) {
    frontend.resize_to(80, 26);
    std::string lines;
    for (int n = 1; n <= 100; ++n)
        lines += std::to_string(n) + "\r\n";
    show(lines);
    frontend.set_status("kestrel  J2 exec:/bin/sh");
    pump();
    TerminalModel term{80, 26};
    term.feed(drawn());
    ASSERT_EQ(term.text(0), "78");

    type("\033[5;2~");
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(0), "54");
    EXPECT_EQ(term.text(23), "77");
    EXPECT_FALSE(term.cursor_visible);
    EXPECT_EQ(term.text(25).rfind("scrollback: 24 of 77 rows up", 0), 0u) << term.text(25);

    type("x");
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(0), "78");
    EXPECT_TRUE(term.cursor_visible);
    EXPECT_EQ(term.text(25), "kestrel  J2 exec:/bin/sh");
    EXPECT_EQ(take_keys(console), "");
    type("y");
    pump();
    EXPECT_EQ(take_keys(console), "y");
}

// On 24 rows the status text shows over the 24th row for a while when it changes, the 25th
// line when it does; Ctrl Alt S keeps the 25th line there until typed again.
TEST_F(TtyFrontendTest, TwentyFourRowsShowTheChangesOfTheRowsBelowForAWhile) {
    frontend.resize_to(80, 24);
    show("\033Y7 host row 24");
    frontend.set_status("kestrel  J2 exec:/bin/sh");
    pump();
    TerminalModel term{80, 24};
    term.feed(drawn());
    EXPECT_EQ(term.text(23), "kestrel  J2 exec:/bin/sh");
    EXPECT_EQ(term.title, "kestrel  J2 exec:/bin/sh");
    // A typed key ends it at once: it may stand over the row being typed on.
    type("z");
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(23), "host row 24");
    EXPECT_EQ(take_keys(console), "z");

    show("\033x1\033j\033Y8 Printer\033k");
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(23), "Printer");
    EXPECT_EQ(term.title, "Printer  kestrel  J2 exec:/bin/sh");
    EXPECT_LE(frontend.deadline_us(), now + TtyFrontend::kOverlayUs);
    now += TtyFrontend::kOverlayUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(23), "host row 24");

    type("\033\x13");
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(23), "Printer");
    now += 10 * TtyFrontend::kOverlayUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(23), "Printer");
    type("\033\x13");
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(23), "host row 24");
    EXPECT_EQ(take_keys(console), "");
    EXPECT_TRUE(term.unknown.empty()) << ::testing::PrintToString(term.unknown);
}

TEST_F(TtyFrontendTest, BellsRingTheTerminalAFewTimesASecondAtMost) {
    pump();
    drawn();
    show("\a\a\a");
    pump();
    EXPECT_EQ(drawn(), "\a");
    show("\a");
    now += FramePacer::kFrameUs;
    pump();
    EXPECT_EQ(drawn(), "");
    EXPECT_EQ(frontend.deadline_us(), now - FramePacer::kFrameUs + FramePacer::kBellIntervalUs);
    now = frontend.deadline_us();
    pump();
    EXPECT_EQ(drawn(), "\a");
}

TEST_F(TtyFrontendTest, CrosshairModeOfTheConsoleChangesTheCursorKeys) {
    show("\033y?");
    ASSERT_TRUE(console.crosshair_keys());
    type("\033[A\033[1;2D");
    pump();
    EXPECT_EQ(take_keys(console), "\xa5\xe8");
}

// The keypad's keys are the crosshair's only when the terminal sends them as the keypad's: its
// application mode, and for xterm without NumLock's digits (mode 1035), until the crosshair
// ends; the console's alternate keypad mode keeps the application mode.
TEST_F(TtyFrontendTest, TheCrosshairTakesTheTerminalsKeypadForItself) {
    pump();
    drawn();
    show("\033y?");
    pump();
    const std::string on = drawn();
    EXPECT_NE(on.find("\033="), std::string::npos);
    EXPECT_NE(on.find("\033[?1035l"), std::string::npos);
    type("\033Ou\033Ox5");  // keypad 5 and 8 as the application keypad sends them, then 5
    pump();
    EXPECT_EQ(take_keys(console),
              "\xb5\xb8"
              "5");

    show("\033x?");
    now += FramePacer::kFrameUs;
    pump();
    const std::string off = drawn();
    EXPECT_NE(off.find("\033>"), std::string::npos);
    EXPECT_NE(off.find("\033[?1035h\033[?1035r"), std::string::npos);

    show("\033=\033y?");
    now += FramePacer::kFrameUs;
    pump();
    drawn();
    show("\033x?");
    now += FramePacer::kFrameUs;
    pump();
    const std::string alternate = drawn();
    EXPECT_EQ(alternate.find("\033>"), std::string::npos);
    EXPECT_NE(alternate.find("\033[?1035r"), std::string::npos);
}

TEST_F(TtyFrontendTest, SmallTerminalShowsAMessageUntilEnlarged) {
    show("hello");
    frontend.resize_to(70, 23);
    pump();
    TerminalModel small{70, 23};
    small.feed(drawn());
    EXPECT_EQ(small.text(0), "kestrel needs a terminal of at least 24 rows; this one is 70x23");

    frontend.resize_to(80, 26);
    now += FramePacer::kFrameUs;
    pump();
    TerminalModel term{80, 26};
    term.feed(drawn());
    EXPECT_EQ(term.text(0), "hello");
}

TEST_F(TtyFrontendTest, AFileOnTheMoveTakesTheStatusRowAFewTimesASecond) {
    TransferProgress progress;
    frontend.resize_to(80, 26);
    frontend.set_status("J2 exec:sh");
    frontend.show_progress(&progress);
    TerminalModel term{80, 26};
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "J2 exec:sh");

    progress.start("IN.TXT", false, now);
    progress.bytes = 1000;
    EXPECT_EQ(frontend.deadline_us(), 0u);
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "Receiving IN.TXT  1,000 bytes");

    // The count moves at every byte; the row follows four times a second.
    progress.bytes = 1001;
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "Receiving IN.TXT  1,000 bytes");
    EXPECT_EQ(frontend.deadline_us(), now - FramePacer::kFrameUs + TtyFrontend::kProgressUs);
    progress.bytes = 2 * 1024 * 1024;
    now = progress.start_us + 1000000;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "Receiving IN.TXT  2,097,152 bytes  2.0 MB/s");

    progress.stop();
    now += TtyFrontend::kProgressUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "J2 exec:sh");
}

// The note comes at once, though nothing else changed, and stays until the next transfer
// starts; one left at the end of a transfer shows once it has stopped.
TEST_F(TtyFrontendTest, TheNoteStandsBeforeTheLinesUntilTheNextTransferStarts) {
    TransferProgress progress;
    frontend.resize_to(80, 26);
    frontend.set_status("J2 exec:sh");
    frontend.show_progress(&progress);
    TerminalModel term{80, 26};
    pump();
    term.feed(drawn());

    progress.set_note("cannot create R:OUT.TXT: read-only directory /srv");
    EXPECT_EQ(frontend.deadline_us(), 0u);
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "cannot create R:OUT.TXT: read-only directory /srv  J2 exec:sh");

    progress.start("IN.TXT", false, now);
    progress.set_note("Intel-hex: first missing address 0100h");
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "Receiving IN.TXT  0 bytes");
    progress.stop();
    now += TtyFrontend::kProgressUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "Intel-hex: first missing address 0100h  J2 exec:sh");

    progress.start("OUT.TXT", true, now);
    progress.stop();
    now += TtyFrontend::kProgressUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "J2 exec:sh");
}

TEST_F(TtyFrontendTest, StatusTextIsDrawnBelowTheScreenAndTellsOfAKeyboardLock) {
    frontend.resize_to(80, 30);
    frontend.set_status("J2 connected to host");
    pump();
    TerminalModel term{80, 30};
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "J2 connected to host");
    EXPECT_TRUE(term.dim(25, 0));

    show("\033}");
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "keyboard locked by the host; EXIT still works  J2 connected to host");
    show("\033{");
    now += FramePacer::kFrameUs;
    pump();
    term.feed(drawn());
    EXPECT_EQ(term.text(25), "J2 connected to host");
}

TEST_F(TtyFrontendTest, HangupOfTheTerminalAsksToStop) {
    int stopped = 0;
    frontend.on_end_request([&stopped](int sig) { stopped = sig; });
    input.close_write_end();
    pump();
    EXPECT_EQ(stopped, SIGHUP);
    pollfd fds[4];
    EXPECT_EQ(frontend.watch(fds, 4), 0);
}

TEST(TtyFrontendOnAPty, ServesKeysResizeAndStopSignalsOfItsTerminal) {
    PtyPair pty(80, 25);
    VideoMemory video;
    Console console(video);
    TtyFrontend frontend(console, std::make_unique<TerminalMode>(pty.terminal(), pty.terminal()));
    int stopped = 0;
    frontend.on_end_request([&stopped](int sig) { stopped = sig; });
    uint64_t now = 1000000;

    pump(frontend, now);
    EXPECT_NE(pty.read_until("\033[2J").find("\033[2J"), std::string::npos);

    pty.type("\033OP");
    for (int i = 0; i < 10 && !console.key_ready(); ++i)
        pump(frontend, now, 500);
    EXPECT_EQ(take_keys(console), "\033S");

    pty.resize(100, 40);
    raise(SIGWINCH);
    now += FramePacer::kFrameUs;
    pump(frontend, now);
    EXPECT_NE(pty.read_until("\033[2J").find("\033[2J"), std::string::npos);

    raise(SIGTERM);
    pump(frontend, now);
    EXPECT_EQ(stopped, SIGTERM);
}

}  // namespace
}  // namespace kestrel::testing
