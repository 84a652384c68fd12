// F0: the eight function-key messages edited in place, one at a time, in a pop-up.
#include "core/program.h"
#include "keys/key_area.h"
#include "keys/key_messages.h"

namespace kestrel {

namespace {
constexpr int kPopupRows = 8;
constexpr const char kHeading[] =
    "To DEFINE a message to be stored in a FUNCTION KEY:\r\n"
    "1) Press the DownArrow or UpArrow to display desired function key.\r\n"
    "2) Enter or edit message, using ~ commands for automatic logon; stop entering\r\n"
    "   message(s) with NULL (CRTL-SHIFT-@).\x1BY- Function key F1\r\n";
}  // namespace

Entry KeyMessages::key_editor() {
    // Wrap goes off inside the pop-up, which draws in modes of its own.
    p_.open_popup(kPopupRows, true);
    p_.print_text("\x1Bw");
    ed_.key_number = 1;
    p_.print_text(kHeading);
    KeyArea area(p_.record());
    begin_edit(Mode::KeyEditor, area.entry(1));
    show_entry(area);
    edit();
    p_.print_text("\x1Bv");
    ed_.mode = Mode::LineInput;
    p_.close_popup();
    return Entry::LoopTop;
}

}  // namespace kestrel
