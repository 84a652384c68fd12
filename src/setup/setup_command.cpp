// The Communications and Options Setup key: the setup screen, then the line device gets the
// serial configuration if the screen changed it, and a warning when Xmodem meets parity.
#include "core/program.h"
#include "setup/setup.h"
#include "setup/setup_menu.h"

namespace kestrel {

namespace {
constexpr const char kXmodemParityWarning[] =
    "Message from KESTREL:\r\nSelection of XMODEM protocol and PARITY may cause MS-DOS 2.0+ to "
    "hang-up \r\nthe modem.  See discussion of this in KESTREL.DOC under XMODEM.";
constexpr int kWarningRows = 5;
constexpr int kWarningPauseRow = 13;
}  // namespace

Entry Setup::setup_command() {
    const SerialConfig before = rec_.serial_config();
    auto push_if_changed = [&] {
        if (rec_.serial_config() == before) return;
        // A rate chosen on the screen ends the serial device's rate of its own.
        if (rec_.serial_config().baud_code() != before.baud_code()) m_.line_end_exact_rate();
        p_.apply_serial_config();
        if (line_.line_port == PortId::J1)
            p_.mark_restore_printer();
        else
            p_.mark_restore_line();
    };
    // A break at the screen still gives the device what the record now says.
    try {
        setup_screen(kSetupMenu);
    } catch (const Jump&) {
        push_if_changed();
        throw;
    }
    push_if_changed();
    if (rec_.protocol_info().blocks && (line_.user_format & 0x0F) != 0x0C) {
        p_.open_popup(kWarningRows, true);
        p_.print_text(kXmodemParityWarning);
        p_.press_any_key(kWarningPauseRow);
    }
    return Entry::KeyStage;
}

}  // namespace kestrel
