// The one-line editor over the key message area, shared by the key editor and the line input:
// the keys, the edits of the packed area and the edit line on the screen. Wrap at the end of
// the line is off while editing; the view shifts sideways in steps of 40 columns.
#include <algorithm>

#include "core/program.h"
#include "keys/key_area.h"
#include "keys/key_messages.h"
#include "platform/ascii.h"

namespace kestrel {

namespace {
constexpr int kLastCol = 79;
constexpr int kShiftCol = 78;
constexpr int kShiftStep = 40;
}  // namespace

void KeyMessages::begin_edit(Mode mode, int entry) {
    ed_.mode = mode;
    ed_.entry = entry;
    ed_.cursor = text_start();
    ed_.row = p_.machine().cursor_row();
    ed_.start_col = p_.machine().cursor_col();
    ed_.view_offset = 0;
    ed_.view_col = ed_.start_col;
}

bool KeyMessages::edit() {
    Dos& dos = p_.machine().dos();
    const bool line_input = ed_.mode == Mode::LineInput;
    for (bool first = true;; first = false) {
        const uint8_t key = dos.read_key_raw();
        KeyArea area(p_.record());
        if (key == kNul || (key == kCr && line_input)) {
            if (first && line_input) return false;
            p_.print_text("\x1Bx;");
            return true;
        }
        if (key == kDel) {
            delete_before_cursor(area);
        } else if (key != kEsc) {
            put_char(area, key);
        } else if (!dos.key_available()) {
            // A lone ESC: the key editor empties the message and goes on editing it; the line
            // input clears the line, and typing then starts a new entry.
            if (line_input) {
                erase_line();
                ed_.entry_shown = false;
            } else {
                delete_line(area);
            }
        } else {
            switch (dos.read_key_raw()) {
                case 'A':
                    choose_entry(area, true);
                    break;
                case 'B':
                    choose_entry(area, false);
                    break;
                case 'C':
                    cursor_right(area);
                    break;
                case 'D':
                    cursor_left(area);
                    break;
                case 'M':
                    delete_line(area);
                    break;
                case '@':
                    ed_.insert_mode = !ed_.insert_mode;
                    p_.print_text(ed_.insert_mode ? "\x1Bx;" : "\x1By;");
                    break;
                case '0':
                case '1':
                    // A function key of the "0" and "1" rows has no meaning here: its last code
                    // goes with it.
                    if (dos.key_available()) dos.read_key_raw();
                    bell();
                    break;
                default:
                    bell();
                    break;
            }
        }
    }
}

void KeyMessages::bell() {
    p_.machine().con_put(kBel);
}

void KeyMessages::put_char(KeyArea& area, uint8_t ch) {
    const bool new_entry = !ed_.entry_shown;
    int needed = 0;
    if (new_entry) {
        needed = area[area.first_history() + 1] == kNul ? 1 : 3;
    } else if (ed_.insert_mode || ed_.cursor == area.text_end(ed_.entry)) {
        needed = 1;
    }
    if (KeyArea::kSize - 1 - area.last_nul() < needed) {
        bell();
        return;
    }
    if (new_entry) start_new_entry(area);
    if (ed_.insert_mode || ed_.cursor == area.text_end(ed_.entry))
        area.insert(ed_.cursor, ch);
    else
        area.set(ed_.cursor, ch);
    area_changed(ed_.cursor);
    draw_from(area, ed_.cursor);
    ++ed_.cursor;
    if (cursor_column() >= kShiftCol)
        shift_view(area, ed_.cursor - text_start() - kShiftStep);
    else
        place_cursor();
}

void KeyMessages::start_new_entry(KeyArea& area) {
    const int first = area.first_history();
    if (area[first + 1] != kNul) area.insert_entry(first);
    ed_.entry = first;
    ed_.cursor = first + 1;
    ed_.entry_shown = true;
    ed_.view_offset = 0;
    ed_.view_col = ed_.start_col;
}

void KeyMessages::delete_before_cursor(KeyArea& area) {
    if (!ed_.entry_shown) return bell();
    if (ed_.cursor == text_start()) return;
    if (cursor_column() <= 0) shift_view(area, ed_.cursor - text_start() - kShiftStep);
    --ed_.cursor;
    area.remove(ed_.cursor, 1);
    area_changed(ed_.cursor);
    draw_from(area, ed_.cursor);
    place_cursor();
}

void KeyMessages::delete_line(KeyArea& area) {
    if (!ed_.entry_shown) return bell();
    const int end = area.text_end(ed_.entry);
    if (ed_.mode == Mode::LineInput && !area.is_last_entry(ed_.entry)) {
        area.remove(ed_.entry, end - ed_.entry + 1);
        area_changed(ed_.entry);
    } else if (end > text_start()) {
        area.remove(text_start(), end - text_start());
        area_changed(text_start());
    }
    ed_.cursor = text_start();
    erase_line();
    if (ed_.mode == Mode::LineInput) ed_.entry_shown = false;
}

void KeyMessages::choose_entry(KeyArea& area, bool up) {
    if (ed_.mode == Mode::KeyEditor) {
        const int n = ed_.key_number;
        ed_.key_number = static_cast<uint8_t>(up ? (n == 1 ? KeyArea::kKeyCount : n - 1)
                                                 : (n == KeyArea::kKeyCount ? 1 : n + 1));
        p_.print_text("\x1BY- Function key F");
        p_.machine().con_put(static_cast<uint8_t>('0' + ed_.key_number));
        p_.print_text("\r\n");
        ed_.entry = area.entry(ed_.key_number);
    } else {
        ed_.entry = up ? area.previous_history(ed_.entry) : area.next_history(ed_.entry);
    }
    show_entry(area);
}

void KeyMessages::cursor_right(KeyArea& area) {
    if (!ed_.entry_shown) return bell();
    if (ed_.cursor == area.text_end(ed_.entry)) return;
    if (cursor_column() >= kShiftCol) shift_view(area, ed_.cursor - text_start() - kShiftStep);
    ++ed_.cursor;
    place_cursor();
}

void KeyMessages::cursor_left(KeyArea& area) {
    if (!ed_.entry_shown) return bell();
    if (ed_.cursor == text_start()) return;
    if (cursor_column() <= 0) shift_view(area, ed_.cursor - text_start() - kShiftStep);
    --ed_.cursor;
    place_cursor();
}

int KeyMessages::cursor_column() const {
    return ed_.view_col + (ed_.cursor - text_start() - ed_.view_offset);
}

// The text from `pos` to its end, drawn where it stands in the view and cut at the right edge
// (past it the console would overwrite the last column), then the rest of the line erased.
void KeyMessages::draw_from(const KeyArea& area, int pos) {
    Machine& m = p_.machine();
    int col = ed_.view_col + (pos - text_start() - ed_.view_offset);
    p_.move_cursor(ed_.row, std::min(col, kLastCol));
    const int end = area.text_end(ed_.entry);
    bool edge_filled = col > kLastCol;
    for (int i = pos; i < end && col <= kLastCol; ++i, ++col) {
        const uint8_t ch = area[i];
        if (ch < 0x20)
            p_.put_glyph(ch);
        else
            m.con_put(ch);
        edge_filled = col == kLastCol;
    }
    if (!edge_filled) p_.print_text("\x1BK");
}

void KeyMessages::place_cursor() {
    p_.move_cursor(ed_.row, std::clamp(cursor_column(), 0, kLastCol));
}

// Erases what the edit line shows (from column 0 once the view has shifted) and puts the view
// back at the line start.
void KeyMessages::erase_line() {
    p_.move_cursor(ed_.row, ed_.view_col);
    p_.print_text("\x1BK");
    ed_.view_offset = 0;
    ed_.view_col = ed_.start_col;
    p_.move_cursor(ed_.row, ed_.start_col);
}

void KeyMessages::shift_view(const KeyArea& area, int first_offset) {
    ed_.view_offset = std::max(0, first_offset);
    ed_.view_col = 0;
    draw_from(area, text_start() + ed_.view_offset);
    place_cursor();
}

void KeyMessages::show_entry(const KeyArea& area) {
    erase_line();
    draw_from(area, text_start());
    ed_.cursor = text_start();
    ed_.entry_shown = true;
    place_cursor();
}

}  // namespace kestrel
