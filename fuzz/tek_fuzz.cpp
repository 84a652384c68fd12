// 4010 mode of the whole program on the test machine, fed by a host that sends any bytes. The
// first byte chooses the size of the pieces the host sends; a key is typed after every third
// piece, so that crosshair inputs and holds end. Checked: nothing was written into video
// memory outside the 640x225 picture and the text shadow, the text shadow follows the cells,
// the cursor lies on the screen, and the program sends nothing but flow control, the typed
// keys and whole reports: a key or status byte, four address bytes 20h-3Fh and CR.
#include <string>
#include <string_view>

#include "core/program.h"
#include "host_run.h"
#include "screen_checks.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16 * 1024) return 0;
    const size_t piece = data[0] + 1u;
    const std::string_view host(reinterpret_cast<const char*>(data + 1), size - 1);

    ProgramSession s;
    s.tm.env.then([&] { s.tm.type(kEnterTek); });
    s.tm.env.then([&] { s.tm.sent(); });
    const std::string sent = kestrel::fuzz::run_host(s, host, piece, 3, kTypedKey);

    const Machine& m = s.tm.machine();
    check_untouched(m.video());
    kestrel::fuzz::check_shadow(m.console().screen(), m.video());
    kestrel::fuzz::check_cursor(m.console().screen());
    check_sent(sent);
    return 0;
}
