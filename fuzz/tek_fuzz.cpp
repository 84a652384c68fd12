// 4010 mode of the whole program on the test machine, fed by a host that sends any bytes. The
// first byte chooses the size of the pieces the host sends and whether Hold at the bottom line
// is on; a key is typed after every third piece, so that crosshair inputs and holds end. The
// stream is received twice: by a port filled as by the serial controller, one pass per byte,
// and by one filled as a pty fills it, whose runs the interpreter takes in one go. Checked:
// both leave the same picture, 4010 state, text screen and bytes sent (but for flow control,
// which the pty's port does by holding its reading); nothing was written into video memory
// outside the 640x225 picture and the text shadow, the text shadow follows the cells, the
// cursor lies on the screen, and the program sends nothing but flow control, the typed keys
// and whole reports: a key or status byte, four address bytes 20h-3Fh and CR.
#include <string>
#include <string_view>

#include "core/program.h"
#include "host_run.h"
#include "screen_checks.h"
#include "tek/tek.h"

namespace {

using namespace kestrel;
using namespace kestrel::testing;

constexpr char kTypedKey = 'k';
constexpr char kEnterTek[] =
    "\x1B"
    "1I";

// The bytes of each scan line past its 80, the bytes of each text row past its text shadow and
// the rows past the 25th are never written.
void check_untouched(const VideoMemory& video) {
    const uint8_t* plane = video.plane();
    for (size_t at = 0; at < VideoMemory::kPlaneSize; ++at) {
        const size_t row = at / VideoMemory::kRowStride, in_row = at % VideoMemory::kRowStride;
        bool used;
        if (row >= VideoMemory::kTextRows)
            used = false;
        else if (in_row < VideoMemory::kTextShadowOffset)
            used = in_row % VideoMemory::kScanLineStride < VideoMemory::kTextCols;
        else
            used = in_row < VideoMemory::kTextShadowOffset + VideoMemory::kTextCols;
        if (!used) FUZZ_CHECK(plane[at] == 0);
    }
}

bool address_byte(char c) {
    return c >= 0x20 && c <= 0x3F;
}

void check_sent(std::string_view sent) {
    const std::string rest = kestrel::fuzz::without_flow_control(sent);
    for (std::string_view r = rest; !r.empty();) {
        if (r.size() >= 6 && address_byte(r[1]) && address_byte(r[2]) && address_byte(r[3]) &&
            address_byte(r[4]) && r[5] == '\r') {
            FUZZ_CHECK(r[0] == kTypedKey || (r[0] >= 0x20 && r[0] < 0x7F));
            r.remove_prefix(6);
            continue;
        }
        FUZZ_CHECK(r.front() == kTypedKey);
        r.remove_prefix(1);
    }
}

}  // namespace

namespace {

struct Received {
    std::string sent;
    std::string plane;
    std::string state;
    std::string screen;
};

Received receive(std::string_view host, size_t piece, bool hold, bool pty_like) {
    ProgramSession s;
    if (pty_like) s.tm.stage_like_a_pty(PortId::J2);
    s.tm.env.then([&] { s.tm.type(kEnterTek); });
    s.tm.env.then([&] {
        s.program.record()[Field::hold_4010] = hold ? 1 : 0;
        s.tm.sent();
    });
    Received r;
    r.sent = kestrel::fuzz::run_host(s, host, piece, 3, kTypedKey);

    const Machine& m = s.tm.machine();
    check_untouched(m.video());
    kestrel::fuzz::check_shadow(m.console().screen(), m.video());
    kestrel::fuzz::check_cursor(m.console().screen());
    check_sent(r.sent);
    r.plane.assign(reinterpret_cast<const char*>(m.video().plane()), VideoMemory::kPlaneSize);
    const TekState& t = s.program.tek().state();
    for (int v : {int{t.alpha_mode}, int{t.dark_next}, int{t.expect_hi_y}, int{t.ignore_input},
                  int{t.drawing}, int{t.tek_x}, int{t.tek_y}, int{t.beam_x}, int{t.beam_y},
                  int{t.last_x}, int{t.last_y}, int{t.cross_x}, int{t.cross_y}})
        r.state += std::to_string(v) + " ";
    const Screen& screen = m.console().screen();
    for (int row = 0; row < Screen::kRows; ++row)
        for (int col = 0; col < Screen::kCols; ++col)
            r.screen += static_cast<char>(screen.row(row)[col].ch);
    r.screen += std::to_string(screen.cursor_row) + " " + std::to_string(screen.cursor_col);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16 * 1024) return 0;
    const size_t piece = (data[0] & 0x7F) + 1u;
    const bool hold = data[0] & 0x80;
    const std::string_view host(reinterpret_cast<const char*>(data + 1), size - 1);

    const Received bytewise = receive(host, piece, hold, false);
    const Received bulk = receive(host, piece, hold, true);
    FUZZ_CHECK(bulk.plane == bytewise.plane);
    FUZZ_CHECK(bulk.state == bytewise.state);
    FUZZ_CHECK(bulk.screen == bytewise.screen);
    FUZZ_CHECK(kestrel::fuzz::without_flow_control(bulk.sent) ==
               kestrel::fuzz::without_flow_control(bytewise.sent));
    return 0;
}
