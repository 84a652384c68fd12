// F11 (Alt F1): the special function menu in a pop-up, one choice per use.
#include "disk/disk_menu.h"
#include "core/program.h"

namespace kestrel {

namespace {
constexpr int kMenuRows = 23;
constexpr int kPauseRow = 22;
constexpr int kLastCol = 79;
constexpr const char kMenu[] =
    "Special Function Menu:\r\n\n"
    "A. DIRECTORY of default disk.\r\n"
    "B. DIRECTORY of specified disk and/or files.\r\n"
    "C. CHANGE Directory\r\n\n"
    "D. DISPLAY definitions of User Defined Keys.\r\n"
    "E. RESET all User Defined Keys to start of sequence.\r\n"
    "Z. EXIT this Menu.\r\n\n"
    "Select desired function (A-E,Z): $";
constexpr const char kAskFiles[] = "\r\nDesired Disk Drive and/or Files: ";
constexpr const char kAskDirectory[] = "\r\nNew Default Directory: ";
constexpr const char kCommandError[] = "\r\nCommand error.\r\n";
}  // namespace

Entry DiskMenu::special_menu() {
    Dos& dos = p_.machine().dos();
    for (;;) {
        p_.open_popup(kMenuRows, true);
        p_.print_dollar(kMenu);
        menu_read_line();
        switch (line()[0] | 0x20) {
            case 'a':
                line_[2] = static_cast<uint8_t>(dos.files().current_drive_letter());
                line_[3] = ':';
                line_[4] = 0;
                line_[1] = 2;
                return list_directory();
            case 'b':
                p_.dos_print(kAskFiles);
                menu_read_line();
                return list_directory();
            case 'c':
                return change_directory();
            case 'd':
                return list_key_messages();
            case 'e':
                p_.parts().reset_key_playback();
                p_.close_popup();
                return Entry::LoopTop;
            case 'z':
                p_.close_popup();
                return Entry::LoopTop;
            default:
                break;  // the menu again
        }
    }
}

void DiskMenu::menu_read_line() {
    line_[0] = kLineSize;
    p_.machine().dos().buffered_input(line_.data());
    line_[2 + line_[1]] = 0;
    p_.dos_print("\r\n");
}

// A refusal stays on the screen until a key, as the answer to a change that worked does; the
// key goes on as typed input either way.
Entry DiskMenu::change_directory() {
    p_.dos_print(kAskDirectory);
    menu_read_line();
    if (!p_.machine().dos().files().change_directory(line()).ok()) p_.dos_print(kCommandError);
    p_.press_any_key(kPauseRow);
    return Entry::LoopTop;
}

// The messages are read with a position of their own: a message that plays or is stopped
// goes on as it was.
Entry DiskMenu::list_key_messages() {
    p_.print_text("\x1Bw");
    bool& cr_breaks_line = p_.cr_breaks_line();
    const bool kept = cr_breaks_line;
    cr_breaks_line = false;
    const uint8_t* area = p_.record().key_message_area();
    int pos = 1;
    for (int key = 1; key <= 8; ++key) {
        p_.dos_print("\r\nF");
        p_.machine().dos().display_char(static_cast<uint8_t>('0' + key));
        p_.dos_print(" ");
        // With wrap off every character past the last column would overwrite it: the text
        // stops there, so that the line shows the message's start and no later character.
        int col = p_.machine().cursor_col();
        for (++pos; area[pos] != 0; ++pos, ++col)
            if (col <= kLastCol) p_.visible_display(area[pos]);
        ++pos;
    }
    cr_breaks_line = kept;
    p_.print_text("\x1Bv");
    p_.press_any_key(kPauseRow);
    return Entry::LoopTop;
}

}  // namespace kestrel
