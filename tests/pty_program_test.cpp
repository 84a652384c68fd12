// The whole program with a real program on a pty: what the screen's cells hold beyond their
// text, and a flood that meets the hold screen.
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "support/headless_run.h"
#include "support/pty_machine.h"
#include "support/setup_image.h"
#include "ui/screen_dump.h"

namespace kestrel::testing {
namespace {

TEST(PtyProgram, ReverseVideoAndGraphicsFromTputMarkExactlyTheirCells) {
    PtyMachine m("sh " + test_program("tput_draw.sh"));
    ASSERT_EQ(m.run(), 0);
    const Screen& screen = m.machine.console().screen();
    auto flagged = [&](int row, uint8_t flag) {
        std::string marks;
        for (int c = 0; c < 18; ++c)
            marks += screen.row(row)[c].flags & flag ? '#' : '.';
        return marks;
    };
    EXPECT_EQ(flagged(12, kCellReverse), "..###.............");  // "  REV then plain"
    EXPECT_EQ(flagged(12, kCellGraphics), "..................");
    EXPECT_EQ(flagged(14, kCellGraphics), "..####............");
    EXPECT_EQ(flagged(15, kCellGraphics), "..#..#............");  // "ab" between the sides
    EXPECT_EQ(flagged(15, kCellReverse), "..................");
}

// Start-up throws away what waits on the line, here during the pause after an older setup
// layout's text; the program on the pty starts after it, so its first prompt stays.
TEST(PtyProgram, TheProgramsFirstPromptIsKept) {
    PtyMachine m("printf 'first prompt> '; exec cat", 10000);
    // Format 0100h: the key messages are taken, then a key is awaited.
    m.dir.write("KSTKEY.DAT", setup_image([](SetupRecord& r) { r.set_format(0x0100); }));
    bool key_typed = false;
    m.env.after_wait = [&] {
        const SerialPort& port = m.machine.port(PortId::J2);
        if (!key_typed) {
            // The key once the program has written to the line, if it runs at all by now. It
            // then does its work: HOME sends nothing.
            if (m.pty.pid() > 0 && port.staged_bytes() == 0 && port.rx_count() == 0) return;
            m.type("\x1BH");
            key_typed = true;
            return;
        }
        for (int r = 0; r < 24; ++r)
            if (screen_row_text(m.machine.console().screen(), r) == "first prompt>")
                m.machine.request_exit(0);
    };
    EXPECT_EQ(m.run(), 0);
}

// A pattern of numbered lines of many lengths, so that a byte lost, doubled or moved shows.
std::string numbered_lines(size_t size) {
    std::string text;
    text.reserve(size + 256);
    for (unsigned i = 0; text.size() < size; ++i) {
        text += std::to_string(i) + ':';
        text.append(i * 37 % 181, static_cast<char>('a' + i % 26));
        text += '\n';
    }
    text.resize(size);
    return text;
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// The program on the pty writes 10 MB (see below) and would take XOFF and XON as keys. At each
// hold the program waits for a key and holds the reading back instead of sending XOFF; at the
// first one the test waits until it is plain that the port takes no more while more waits in
// the kernel (the writer is held back), then types the continue key (^Q). With printer copy
// on, every byte the program receives is printed in order before it is shown, and nothing but
// the one key typed before the flood reaches the program.
TEST(PtyProgram, AFloodIsHeldBackAtTheHoldScreenWithoutXoffAndLosesNothing) {
#ifdef __OPTIMIZE__
    constexpr size_t kSize = 10 * 1024 * 1024;
#else
    // Unoptimised (the sanitizer build), the per-character receive path moves well under a
    // megabyte a second; one megabyte is still many times what the pty and the port hold.
    constexpr size_t kSize = 1024 * 1024;
#endif
    const std::string text = numbered_lines(kSize);
    TempDir data;
    data.write("flood.txt", text);
    PtyMachine m("stty raw -echo -ixon && head -c 1 >/dev/null && exec cat " +
                 data.file("flood.txt"));
    m.program.record()[Field::hold_vt52] = 1;
    m.type("\0331J");  // ESC 1 J: printer copy on

    SerialPort& port = m.machine.port(PortId::J2);
    bool started = false;
    size_t holds = 0;
    size_t printed_at_first_hold = 0;
    size_t staged_before = SIZE_MAX;
    m.env.after_wait = [&] {
        if (started) return;
        termios t{};
        // The go key only once the program's terminal is raw: sooner, it would be echoed.
        if (tcgetattr(m.pty.fd(), &t) == 0 && !(t.c_lflag & ECHO)) {
            m.type("g");
            started = true;
        }
    };
    m.env.before_wait = [&](WaitKind kind) {
        if (!started || kind != WaitKind::Key || m.machine.console().key_ready()) return false;
        if (holds == 0) {
            if (printed_at_first_hold == 0) printed_at_first_hold = m.printer.printed.size();
            const size_t staged = std::exchange(staged_before, port.staged_bytes());
            if (!(port.reading_held() && staged == staged_before && readable(m.pty.fd())))
                return false;
            EXPECT_EQ(m.printer.printed.size(), printed_at_first_hold) << "held while waiting";
        }
        m.type("\x11");
        ++holds;
        return true;
    };

    EXPECT_EQ(m.run(), 0);
    EXPECT_EQ(m.j2.sent, "g") << "no XOFF, XON or continue key reached the program";
    EXPECT_GT(printed_at_first_hold, 0u);
    EXPECT_GT(holds, kSize / (24 * 200));
    const std::string& printed = m.printer.printed;
    EXPECT_EQ(printed.size(), text.size());
    auto diverge = std::mismatch(printed.begin(), printed.end(), text.begin(), text.end());
    EXPECT_TRUE(diverge.first == printed.end() && diverge.second == text.end())
        << "first difference at byte " << diverge.first - printed.begin();
}

}  // namespace
}  // namespace kestrel::testing
