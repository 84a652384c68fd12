// The console's escape sequences (Heath mode) and the modes of ESC x / ESC y.
#include "platform/ascii.h"
#include "platform/console.h"

namespace kestrel {

namespace {
// Row and column bytes of ESC Y travel with this added, so position 0 is sent as 20h.
constexpr uint8_t kArgBias = 0x20;
}  // namespace

// Carries out the byte that follows ESC. Sequences that need more bytes (Y, x, y, m) only set
// state_ here, and a byte with no case changes nothing.
void Console::escape(uint8_t ch) {
    Screen& s = screen_;
    switch (ch) {
        case 'A':
            // The upper bound holds the cursor on the 25th line: from there ESC A does not lead
            // back into the scrolling rows.
            if (s.cursor_row > 0 && s.cursor_row <= kLastScrollRow) --s.cursor_row;
            break;
        case 'B':
            // Stops at the last scrolling row without scrolling, unlike a line feed, and leaves a
            // cursor on the 25th line where it is.
            if (s.cursor_row < kLastScrollRow) ++s.cursor_row;
            break;
        case 'C':
            if (s.cursor_col < kLastCol) ++s.cursor_col;
            break;
        case 'D':
            if (s.cursor_col > 0) --s.cursor_col;
            break;
        case 'H':
            s.cursor_row = s.cursor_col = 0;
            break;
        case 'I':
            // At the top the text moves down and the cursor stays in row 0; on the 25th line
            // neither branch applies.
            if (s.cursor_row == 0) {
                scroll_down();
            } else if (s.cursor_row <= kLastScrollRow) {
                --s.cursor_row;
            }
            break;
        case 'Y':
            state_ = State::RowArg;
            break;
        case 'j':
            saved_row_ = s.cursor_row;
            saved_col_ = s.cursor_col;
            break;
        case 'k':
            // The row is checked now, not when it was saved, since the usable rows can change in
            // between. If it fails, the cursor keeps its row and takes only the saved column.
            if (row_usable(saved_row_)) s.cursor_row = saved_row_;
            s.cursor_col = saved_col_;
            break;
        case 'n':
            report_cursor();
            break;
        case 'Z': {
            static constexpr uint8_t kIdentify[] = {kEsc, '/', 'K'};
            push_reply(kIdentify, sizeof kIdentify);
            break;
        }
        case 'E':
            clear_screen();
            break;
        case 'J':
            erase_to_end_of_screen();
            break;
        case 'b':
            erase_from_start_of_screen();
            break;
        case 'K':
            erase(s.cursor_row, s.cursor_col, Screen::kCols);
            break;
        case 'l':
            erase_row(s.cursor_row);
            break;
        case 'o':
            // The end column is exclusive, so the + 1 takes in the cell under the cursor.
            erase(s.cursor_row, 0, s.cursor_col + 1);
            break;
        case 'L':
            insert_line();
            break;
        case 'M':
            delete_line();
            break;
        case 'N':
            delete_char();
            break;
        case '@':
            insert_chars_ = true;
            break;
        case 'O':
            insert_chars_ = false;
            break;
        case 'p':
        case 'q':
            reverse_ = ch == 'p';
            // The attributes given to new characters depend on reverse_, so they are brought up to
            // date after it changes.
            update_attributes();
            break;
        case 'F':
            // Graphics mode is kept as a threshold: character codes from this value up are drawn
            // as graphics, and kNoGraphics turns that off.
            graphics_from_ = kGraphicsFirst;
            break;
        case 'G':
            graphics_from_ = kNoGraphics;
            break;
        case 'x':
            state_ = State::SetMode;
            break;
        case 'y':
            state_ = State::ResetMode;
            break;
        case 'v':
        case 'w':
            s.wrap = ch == 'v';
            break;
        case 't':
        case 'u':
            keypad_shifted_ = ch == 't';
            break;
        case '=':
        case '>':
            alternate_keypad_ = ch == '=';
            break;
        case '[':
        case '\\':
            break;  // hold-screen mode: the program holds the screen itself
        case '{':
        case '}':
            keyboard_enabled_ = ch == '{';
            break;
        case 'z':
            reset();
            break;
        case 'm':
            state_ = State::Colour1;
            break;
        default:
            break;
    }
}

// Serves both ESC x (on) and ESC y (off). Modes 5 and ? are stored inverted: setting them hides
// the cursor and ends the crosshair keys.
void Console::set_mode(uint8_t mode, bool on) {
    Screen& s = screen_;
    switch (mode) {
        case '1':
            if (on) {
                s.line25_enabled = true;
                break;
            }
            // Enabling the line does not clear it, so its old text would come back later if it
            // were not erased here.
            erase_row(Screen::kStatusRow);
            s.line25_enabled = false;
            // A cursor left on the line that went away goes to the bottom row above it.
            if (s.cursor_row == Screen::kStatusRow) s.cursor_row = kLastScrollRow;
            break;
        case '4':
            s.block_cursor = on;
            break;
        case '5':
            s.cursor_visible = !on;
            break;
        case '6':
            keypad_shifted_ = on;
            break;
        case '7':
            alternate_keypad_ = on;
            break;
        case '8':
            lf_after_cr_ = on;
            break;
        case '9':
            cr_after_lf_ = on;
            break;
        case '?':
            crosshair_keys_ = !on;
            break;
        case ';':
            s.insert_indicator = on;
            break;
        default:  // 2 (key click) and 3 (hold screen) have nothing to do here
            break;
    }
}

// ESC Y: each axis moves only when its value is on the screen.
void Console::address(uint8_t row_byte, uint8_t col_byte) {
    // The cast back to a byte makes a value below the bias wrap high: 1Fh becomes 255, which is
    // off the screen, so that axis stays put. A row byte of 25h gives row 5.
    const int row = static_cast<uint8_t>(row_byte - kArgBias);
    const int col = static_cast<uint8_t>(col_byte - kArgBias);
    if (row_usable(row)) screen_.cursor_row = static_cast<uint8_t>(row);
    if (col <= kLastCol) screen_.cursor_col = static_cast<uint8_t>(col);
}

// The reply has the form of ESC Y itself, so a program can send it back to return the cursor. Row
// 5, column 10 is reported as ESC Y 25h 2Ah.
void Console::report_cursor() {
    const uint8_t report[] = {kEsc, 'Y', static_cast<uint8_t>(screen_.cursor_row + kArgBias),
                              static_cast<uint8_t>(screen_.cursor_col + kArgBias)};
    push_reply(report, sizeof report);
}

}  // namespace kestrel
