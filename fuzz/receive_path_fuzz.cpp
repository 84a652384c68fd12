// The whole receive path of the program on the test machine, fed by a host that sends any
// bytes. The first bytes choose the options: byte 0 the hold screen, visible control codes,
// printer copy, the filter, Receiving Linefeeds, a port filled as a pty fills it, Special
// Echo and a printer that fails; byte 1 the size of the pieces the host sends; bytes 2 and 3
// one filter table entry. A key is typed after every fourth piece, so that holds go on.
// Checked: the cursor lies on the screen, the text shadow follows the cells, and without
// Special Echo the program sends the host nothing but flow control, the typed keys and whole
// replies of the console.
#include <string>
#include <string_view>

#include "core/program.h"
#include "host_run.h"
#include "screen_checks.h"

namespace {

using namespace kestrel;
using namespace kestrel::testing;

constexpr char kTypedKey = 'k';

enum Option : uint8_t {
    kHold = 0x01,
    kVisible = 0x02,
    kPrinterCopy = 0x04,
    kFilter = 0x08,
    kAddLinefeeds = 0x10,
    kPtyLike = 0x20,
    kSpecialEcho = 0x40,
    kFailingPrinter = 0x80,
};

void set_options(Program& program, TestMachine& tm, uint8_t options, uint8_t filter_code,
                 uint8_t substitute) {
    SetupRecord& rec = program.record();
    rec[Field::hold_vt52] = options & kHold ? 1 : 0;
    rec[Field::ctrl_visible] = options & kVisible ? 1 : 0;
    rec[Field::rx_linefeeds] = options & kAddLinefeeds ? 0 : 1;
    rec[Field::echo_mode] = options & kSpecialEcho ? 2 : 0;
    program.apply_echo_display();
    if (options & kFilter) {
        rec.filter_table()[filter_code & 0x1F] = substitute;
        rec.set_hook(Slot::filter_choice, Routine::ctrl_filter);
        program.apply_protocol();
    }
    if (options & kPrinterCopy) program.printer_copy_on();
    if (options & kFailingPrinter) tm.printer.set_failed(true);
}

// XON and XOFF may go out between any two bytes, as flow control does on a serial line; the
// rest is typed keys and whole replies.
void check_sent(std::string_view sent) {
    const std::string rest = kestrel::fuzz::without_flow_control(sent);
    for (std::string_view r = rest; !r.empty();)
        r = r.front() == kTypedKey ? r.substr(1) : kestrel::fuzz::take_reply(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 16 * 1024) return 0;
    const uint8_t options = data[0];
    const size_t piece = data[1] + 1u;
    const uint8_t filter_code = data[2], substitute = data[3];
    const std::string_view host(reinterpret_cast<const char*>(data + 4), size - 4);

    ProgramSession s;
    if (options & kPtyLike) s.tm.stage_like_a_pty(PortId::J2);
    s.tm.env.then([&] {
        set_options(s.program, s.tm, options, filter_code, substitute);
        s.tm.sent();  // what start-up sent
    });
    const std::string sent = kestrel::fuzz::run_host(s, host, piece, 4, kTypedKey);

    const Machine& m = s.tm.machine();
    kestrel::fuzz::check_cursor(m.console().screen());
    kestrel::fuzz::check_shadow(m.console().screen(), m.video());
    if (!(options & kSpecialEcho)) check_sent(sent);
    return 0;
}
