// The CTRL code filter table editor: shows the substitute of every control code and changes
// one entry at a time, in memory only (Shift F1 saves it with the setup).
#include "core/program.h"
#include "setup/setup.h"

namespace kestrel {

namespace {
constexpr uint8_t kFirstPrintable = 0x20;
constexpr const char kHeading[] =
    "\x1B"
    "E\x1BY 1"
    "The Current CTRL Code Filter Table\r\n"
    "    Control   Its Hex    Subst.    Control   Its Hex    Subst.    \r\n"
    "      Code     Code      Value       Code     Code      Value\r\n"
    "\r\n";
constexpr const char kAskCode[] =
    "When Active this Filter Table Substitutes Characters for CTRL Characters\r\n"
    "received from the external computer.\r\n"
    "Enter CTRL Character to be Modified (Use SPACE BAR to EXIT): ";
constexpr const char kAskSubstitute[] =
    "\r\nEnter Character to be Substituted for above CTRL Character: ";
// A line of the table: the control code, its hexadecimal value and its substitute.
void show_filter_entry(Program& p, uint8_t code) {
    p.show_caret_char(code);
    p.print_spaces();
    p.show_hex_byte(code);
    p.print_spaces();
    p.show_caret_char(p.record().filter_table()[code]);
}
}  // namespace

Entry Setup::filter_editor() {
    p_.open_screen_popup();
    for (;;) {
        p_.print_text(kHeading);
        for (uint8_t code = 0; code < 16; ++code) {
            p_.dos_print("       ");
            show_filter_entry(p_, code);
            p_.print_bar();
            show_filter_entry(p_, static_cast<uint8_t>(code + 16));
            p_.dos_print("\r\n");
        }
        p_.print_text(kAskCode);
        const uint8_t code = m_.dos().read_key_raw();
        if (code >= kFirstPrintable) {
            p_.close_popup();
            return Entry::LoopTop;
        }
        p_.show_caret_char(code);
        p_.print_text(kAskSubstitute);
        const uint8_t substitute = m_.dos().read_key_raw();
        rec_.filter_table()[code] = substitute;
        p_.show_caret_char(substitute);
    }
}

}  // namespace kestrel
