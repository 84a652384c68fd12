// In 4010 mode the receive stage takes runs of received bytes in one go from a port filled as a
// pty fills it; the picture, the 4010 state, the text screen, what is recorded and what goes
// back to the host must be what one pass per character leaves, as for a port filled as by the
// serial controller. Each piece of a stream reaches the program once it has taken the one
// before, so the cuts between pieces are where runs end.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/program.h"
#include "support/busy_host.h"
#include "support/program_session.h"
#include "support/tek_fixture.h"

namespace kestrel::testing {
namespace {

struct Outcome {
    std::string plane;
    std::string state;
    std::string screen;
    std::string recorded;
    std::string sent;
};

std::string state_text(const TekState& t) {
    std::string s;
    for (int v : {int{t.alpha_mode}, int{t.dark_next}, int{t.expect_hi_y}, int{t.ignore_input},
                  int{t.drawing}, int{t.tek_x}, int{t.tek_y}, int{t.beam_x}, int{t.beam_y},
                  int{t.last_x}, int{t.last_y}})
        s += std::to_string(v) + " ";
    return s;
}

// A LF on the bottom line holds the picture until a key is typed (Hold at the bottom line on);
// it has been taken, the beam not yet moved to the top.
bool holding(ProgramSession& s) {
    const RecordingState& rec = s.program.recording().state();
    return rec.pos > 0 && rec.buffer[rec.pos - 1] == '\n' && s.program.tek().state().beam_y <= 2;
}

// The stream in its pieces; with `hold`, Hold at the bottom line is on and the key that clears
// the picture (ESC L) ends each hold: the bytes after the LF are drawn on the cleared picture.
Outcome receive(const std::vector<std::string>& pieces, bool pty_like, bool hold) {
    ProgramSession s;
    if (pty_like) s.tm.stage_like_a_pty(PortId::J2);
    s.tm.env.then([&] { s.tm.type(kEnterTek); });
    s.tm.env.then([&] {
        s.program.record()[Field::hold_4010] = hold ? 1 : 0;
        s.program.recording().reset();
        s.tm.sent();
    });
    for (const std::string& piece : pieces)
        s.tm.env.then([&s, piece] {
            if (holding(s)) s.tm.type("\x1BL");
            s.tm.host(piece);
        });
    s.run();
    Outcome out;
    const Machine& m = s.tm.machine();
    out.plane.assign(reinterpret_cast<const char*>(m.video().plane()), VideoMemory::kPlaneSize);
    out.state = state_text(s.program.tek().state());
    const Screen& screen = m.console().screen();
    for (int r = 0; r < Screen::kRows; ++r)
        for (int c = 0; c < Screen::kCols; ++c)
            out.screen += static_cast<char>(screen.row(r)[c].ch);
    out.screen +=
        " cursor " + std::to_string(screen.cursor_row) + " " + std::to_string(screen.cursor_col);
    const RecordingState& rec = s.program.recording().state();
    out.recorded.assign(reinterpret_cast<const char*>(rec.buffer), rec.pos);
    out.sent = s.tm.sent();
    return out;
}

std::string without_flow_control(const std::string& bytes) {
    std::string rest;
    for (char c : bytes)
        if (c != 0x11 && c != 0x13) rest += c;
    return rest;
}

std::string point(uint16_t x, uint16_t y) {
    return tek_address(x, y);
}

const std::string kGs = "\x1D", kUs = "\x1F", kEsc = "\x1B";

// A zigzag of vectors from a dark move.
std::string zigzag(int n, uint16_t y0) {
    std::string s = kGs + point(0, y0);
    for (int i = 1; i <= n; ++i)
        s += point(static_cast<uint16_t>(i * 1023 / n), static_cast<uint16_t>(y0 + (i % 2) * 90));
    return s;
}

// Alpha text: the beam goes right, back and down, past the right margin, and twice from a LF on
// the bottom line to the top.
std::string alpha_lines(int lines) {
    std::string s = kUs;
    for (int i = 0; i < lines; ++i)
        s += "LINE " + std::to_string(i) + (i % 7 ? "\tTAB\bX" : std::string(90, 'w')) + "\r\n";
    return s;
}

std::string gnuplot_stream() {
    std::ifstream in(std::string(KESTREL_SOURCE_DIR) + "/tests/data/tek/gnuplot_sin.tek",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream cut into pieces of 1 to 200 bytes, small enough that flow control never starts on
// the serial controller's side.
std::vector<std::string> cut(const std::string& stream, uint32_t seed) {
    std::vector<std::string> pieces;
    ScriptRandom r{seed};
    for (size_t at = 0; at < stream.size();) {
        const size_t n = std::min<size_t>(1 + r.next(200), stream.size() - at);
        pieces.push_back(stream.substr(at, n));
        at += n;
    }
    return pieces;
}

struct Case {
    const char* what;
    std::vector<std::string> pieces;
    bool hold = false;
};

TEST(TekReceiveRun, InBulkEqualsOnePassPerCharacter) {
    const std::string v = zigzag(40, 300);
    const std::string a = point(700, 100), b = point(100, 700);
    const std::string text = alpha_lines(70);
    const Case cases[] = {
        {"vectors, runs ending after each byte of an address",
         {v.substr(0, 3), v.substr(3, 2), v.substr(5, 3), v.substr(8, 5), v.substr(13)}},
        {"a run ending on the Hi Y of a vector and on its Lo X",
         {kGs + a + b.substr(0, 1), b.substr(1, 3), b.substr(4) + a.substr(0, 3), a.substr(3)}},
        {"GS, US and ESC FF between vectors and text",
         {kGs + a + b + kUs + "AB", "C" + kGs + b + a + kEsc + "\x0C" + kGs + a + b,
          kUs + "TEXT\r\n" + kGs + b + a}},
        {"an ESC at the end of a run, its command in the next",
         {kGs + a + b + kEsc, "\x7F" + kGs + b + a + kEsc, "a" + a + b}},
        {"erasing vectors, ESC DEL then ESC a",
         {v + kEsc + "\x7F", v.substr(0, 60) + kEsc + "a" + b}},
        {"a status report, then text dropped until GS",
         {kGs + a + kEsc + "\x05" + "dropped\r" + kGs + b + a}},
        {"parity set: 80h-FFh in graph and alpha mode",
         {kGs + "\xA1\xE2\xA3\xC4\x81\xA5\xE6\xB7\xD8", kUs + "\xC1\xE2\x85\xFF" + "text"}},
        {"alpha text with CR, LF, BS and HT to the bottom line", cut(text, 3)},
        {"the same text holding at the bottom line", cut(text, 4), true},
        {"a gnuplot stream in pieces", cut(gnuplot_stream(), 5)},
        {"a gnuplot stream in other pieces", cut(gnuplot_stream(), 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome bytewise = receive(c.pieces, false, c.hold);
        const Outcome bulk = receive(c.pieces, true, c.hold);
        size_t size = 0;
        for (const std::string& p : c.pieces)
            size += p.size();
        ASSERT_EQ(bulk.recorded.size(), size);
        EXPECT_EQ(bulk.recorded, bytewise.recorded);
        EXPECT_TRUE(bulk.plane == bytewise.plane) << "the pictures differ";
        EXPECT_NE(bulk.plane.find_first_not_of('\0'), std::string::npos) << "nothing was drawn";
        EXPECT_EQ(bulk.state, bytewise.state);
        EXPECT_EQ(bulk.screen, bytewise.screen);
        // A port filled as a pty holds its reading where the serial controller's sends XOFF.
        EXPECT_EQ(without_flow_control(bulk.sent), without_flow_control(bytewise.sent));
        if (c.hold) {
            EXPECT_GE(std::count(bytewise.sent.begin(), bytewise.sent.end(), '\x13'), 1);
        }
    }
}

}  // namespace
}  // namespace kestrel::testing
