// The receive stage takes runs of received bytes in one go from a port filled as a pty fills
// it; what the user sees, what is recorded and what goes back to the host must be what one
// pass per character leaves, as it does for a port filled as by the serial controller.
#include <gtest/gtest.h>

#include <string>

#include "core/program.h"
#include "support/busy_host.h"
#include "support/program_session.h"

namespace kestrel::testing {
namespace {

struct Outcome {
    std::string screen;  // every cell with its flags, the cursor, the text shadow
    std::string recorded;
    std::string sent;
};

struct Options {
    const char* what;
    uint8_t rx_linefeeds;  // 0: a LF is added after each CR
    uint8_t echo_mode;     // 1: half duplex, the replies are shown where they are sent
};

Outcome receive(const std::string& input, bool pty_like, const Options& o) {
    ProgramSession s;
    if (pty_like) s.tm.stage_like_a_pty(PortId::J2);
    s.tm.env.then([&] {
        s.program.record()[Field::rx_linefeeds] = o.rx_linefeeds;
        s.program.record()[Field::echo_mode] = o.echo_mode;
        s.program.apply_echo_display();
        s.program.recording().reset();
        s.tm.sent();
    });
    // Pieces small enough that flow control never starts on the serial controller's side.
    ScriptRandom cut{7};
    for (size_t at = 0; at < input.size();) {
        const size_t n = std::min<size_t>(1 + cut.next(200), input.size() - at);
        s.tm.env.then([&s, piece = input.substr(at, n)] { s.tm.host(piece); });
        at += n;
    }
    s.run();
    Outcome out;
    const Machine& m = s.tm.machine();
    const Screen& screen = m.console().screen();
    for (int r = 0; r < Screen::kRows; ++r) {
        for (int c = 0; c < Screen::kCols; ++c) {
            out.screen += static_cast<char>(screen.row(r)[c].ch);
            out.screen += static_cast<char>('0' + screen.row(r)[c].flags);
        }
        out.screen.append(reinterpret_cast<const char*>(m.video().text_shadow(r)), Screen::kCols);
        out.screen += '\n';
    }
    out.screen +=
        "cursor " + std::to_string(screen.cursor_row) + " " + std::to_string(screen.cursor_col);
    const RecordingState& rec = s.program.recording().state();
    out.recorded.assign(reinterpret_cast<const char*>(rec.buffer), rec.pos);
    out.sent = s.tm.sent();
    return out;
}

TEST(ReceiveRun, InBulkEqualsOnePassPerCharacter) {
    const Options options[] = {
        {"linefeeds as received", 1, 0},
        {"linefeeds added", 0, 0},
        {"half duplex", 1, 1},
    };
    for (const Options& o : options) {
        for (uint32_t seed : {11u, 12u, 13u}) {
            SCOPED_TRACE(std::string(o.what) + ", seed " + std::to_string(seed));
            const std::string input = busy_host_script(seed, 1500, true);
            const Outcome bytewise = receive(input, false, o);
            const Outcome bulk = receive(input, true, o);
            ASSERT_EQ(bulk.recorded.size(), input.size());
            EXPECT_EQ(bulk.recorded, bytewise.recorded);
            EXPECT_EQ(bulk.screen, bytewise.screen);
            EXPECT_EQ(bulk.sent, bytewise.sent);
            EXPECT_NE(bulk.sent.find("\033/K"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace kestrel::testing
