// The console screen's characters, cursor moves and modes.
#include "platform/console_screen.h"

#include <algorithm>

namespace kestrel {

const GlyphTable kNormalFont{nullptr, 95};

ConsoleScreen::ConsoleScreen(VideoMemory& video, Keyboard& keyboard)
    : video_(video), keyboard_(keyboard) {
    // Also resets the keyboard's encoding and enables it, so the keyboard passed in must already
    // be constructed.
    reset();
}

// Draws one printable character at the cursor, keeping the cell, the text shadow and the pixels in
// step, then advances the cursor.
void ConsoleScreen::put_glyph(uint8_t ch) {
    // Everything is read before the first store: byte stores may alias any member.
    const int row = screen_.cursor_row, col = screen_.cursor_col;
    uint8_t* shadow = video_.text_shadow(row);
    const Cell cell{ch, static_cast<uint8_t>(
                            attributes_ | (ch >= graphics_from_ && ch < 0x7F ? kCellGraphics : 0))};
    // Must come before the store: done afterwards, it would push the new character one cell to the
    // right.
    if (insert_chars_) insert_char(row, col);
    screen_.row(row)[col] = cell;
    // The shadow holds the code less 20h, so a space is 0 and A (41h) is 21h; codes below 20h
    // would wrap.
    shadow[col] = static_cast<uint8_t>(ch - 0x20);
    video_.clear_cell(row, col);
    // In the last column without wrap the cursor stays, and the next character overwrites this
    // one. With wrap it moves on at once, not when the next character arrives.
    if (col < kLastCol) {
        screen_.cursor_col = static_cast<uint8_t>(col + 1);
    } else if (screen_.wrap) {
        screen_.cursor_col = 0;
        down_or_scroll();
    }
}

// Without insert mode the characters are written row by row, as put_glyph writes them one by
// one.
void ConsoleScreen::put_glyphs_across(const uint8_t* p, size_t n) {
    // Each inserted character shifts the rest of its row, so these go one at a time.
    if (insert_chars_) {
        for (size_t i = 0; i < n; ++i)
            put_glyph(p[i]);
        return;
    }
    while (n > 0) {
        const int row = screen_.cursor_row, col = screen_.cursor_col;
        const size_t room = static_cast<size_t>(Screen::kCols - col);
        // With 20 characters at column 70, room is 10: the first 9 fill columns 70-78 and the
        // twentieth goes to column 79.
        if (n >= room && !screen_.wrap) {
            // Past the right edge every character overwrites column 79: the last one stays.
            write_cells(row, col, p, room - 1);
            write_cells(row, kLastCol, p + n - 1, 1);
            screen_.cursor_col = kLastCol;
            return;
        }
        const size_t m = n < room ? n : room;
        write_cells(row, col, p, m);
        p += m;
        n -= m;
        // Only reached with wrap on, since a full row without it has returned above. A run that
        // ends exactly at the edge also moves down, as in put_glyph. On the 25th line the row does
        // not change, so longer text starts over on the same line.
        if (m == room) {
            screen_.cursor_col = 0;
            down_or_scroll();
        } else {
            screen_.cursor_col = static_cast<uint8_t>(col + m);
        }
    }
}

// Writes n characters within one row without moving the cursor; the caller makes sure that col + n
// does not pass the right edge.
void ConsoleScreen::write_cells(int row, int col, const uint8_t* p, size_t n) {
    if (n == 0) return;
    if (graphics_from_ == kNoGraphics) {
        write_text_cells(row, col, p, n);
        return;
    }
    Cell* cells = screen_.row(row) + col;
    uint8_t* shadow = video_.text_shadow(row) + col;
    // A local copy, because the byte stores in the loop could alias the member and force it to be
    // read again each time.
    const uint8_t attributes = attributes_;
    for (size_t i = 0; i < n; ++i) {
        const bool graphics = p[i] >= graphics_from_ && p[i] < 0x7F;
        cells[i] = Cell{p[i], static_cast<uint8_t>(attributes | (graphics ? kCellGraphics : 0))};
        shadow[i] = static_cast<uint8_t>(p[i] - 0x20);
    }
    video_.clear_cells(row, col, col + static_cast<int>(n));
}

void ConsoleScreen::cursor_up() {
    if (screen_.cursor_row > 0 && screen_.cursor_row <= kLastScrollRow) --screen_.cursor_row;
}

void ConsoleScreen::cursor_down() {
    if (screen_.cursor_row < kLastScrollRow) ++screen_.cursor_row;
}

void ConsoleScreen::cursor_right() {
    if (screen_.cursor_col < kLastCol) ++screen_.cursor_col;
}

void ConsoleScreen::cursor_left() {
    if (screen_.cursor_col > 0) --screen_.cursor_col;
}

void ConsoleScreen::cursor_home() {
    screen_.cursor_row = screen_.cursor_col = 0;
}

void ConsoleScreen::tab() {
    // Tab stops are every 8 columns: column 5 goes to 8, and 8 to 16. From 72 on the sum is 80,
    // which is held at column 79.
    screen_.cursor_col = static_cast<uint8_t>(std::min((screen_.cursor_col | 7) + 1, kLastCol));
}

void ConsoleScreen::line_feed() {
    down_or_scroll();
    // The column is cleared directly and not through carriage_return(), which with lf_after_cr_
    // set would move down a second time.
    if (cr_after_lf_) screen_.cursor_col = 0;
}

void ConsoleScreen::carriage_return() {
    screen_.cursor_col = 0;
    if (lf_after_cr_) down_or_scroll();
}

// A line feed's move: down a row, scrolling at the last row; the 25th line stays put.
void ConsoleScreen::down_or_scroll() {
    if (screen_.cursor_row < kLastScrollRow) {
        ++screen_.cursor_row;
    } else if (screen_.cursor_row == kLastScrollRow) {
        scroll_up();
    }
}

void ConsoleScreen::reverse_line_feed() {
    if (screen_.cursor_row == 0) {
        scroll_down();
    } else if (screen_.cursor_row <= kLastScrollRow) {
        --screen_.cursor_row;
    }
}

void ConsoleScreen::move_to(int row, int col) {
    // Each axis is judged alone: a bad row leaves the row as it was while a good column still
    // takes effect.
    if (row >= 0 && row_usable(row)) screen_.cursor_row = static_cast<uint8_t>(row);
    if (col >= 0 && col <= kLastCol) screen_.cursor_col = static_cast<uint8_t>(col);
}

void ConsoleScreen::save_cursor() {
    saved_row_ = screen_.cursor_row;
    saved_col_ = screen_.cursor_col;
}

void ConsoleScreen::restore_cursor() {
    // The saved row may have stopped being usable since it was saved; then only the column is
    // restored.
    if (row_usable(saved_row_)) screen_.cursor_row = saved_row_;
    screen_.cursor_col = saved_col_;
}

bool ConsoleScreen::mode(ConsoleMode mode) const {
    switch (mode) {
        case ConsoleMode::wrap:
            return screen_.wrap;
        case ConsoleMode::reverse:
            return reverse_;
        case ConsoleMode::graphics:
            // There is no separate flag: graphics mode is on whenever the threshold differs from
            // kNoGraphics.
            return graphics_from_ != kNoGraphics;
        case ConsoleMode::insert_chars:
            return insert_chars_;
        case ConsoleMode::lf_after_cr:
            return lf_after_cr_;
        case ConsoleMode::cr_after_lf:
            return cr_after_lf_;
        case ConsoleMode::line25:
            return screen_.line25_enabled;
        case ConsoleMode::block_cursor:
            return screen_.block_cursor;
        case ConsoleMode::cursor_visible:
            return screen_.cursor_visible;
        case ConsoleMode::insert_indicator:
            return screen_.insert_indicator;
        case ConsoleMode::keypad_shifted:
            // The key modes live in the keyboard's own encoding, not in the screen, so both sides
            // read the same values.
            return keyboard_.encoding.keypad_shifted;
        case ConsoleMode::alternate_keypad:
            return keyboard_.encoding.alternate_keypad;
        case ConsoleMode::crosshair_keys:
            return keyboard_.encoding.crosshair_keys;
        case ConsoleMode::keyboard_enabled:
            return keyboard_.enabled();
    }
    return false;
}

void ConsoleScreen::set_line25(bool on) {
    if (on) {
        screen_.line25_enabled = true;
        return;
    }
    // Erased while going off, because switching the line on leaves its contents alone.
    erase_row(Screen::kStatusRow);
    screen_.line25_enabled = false;
    // A cursor left on the line that went away goes to the bottom row above it.
    if (screen_.cursor_row == Screen::kStatusRow) screen_.cursor_row = kLastScrollRow;
}

void ConsoleScreen::reset() {
    video_.clear_all();
    // The two counters are carried over the reset: a reader that compares them with an earlier
    // value would be misled if they went back to zero.
    const uint32_t bells = screen_.bell_count;
    const uint64_t changes = screen_.changes;
    screen_ = Screen{};
    screen_.bell_count = bells;
    screen_.changes = changes;
    saved_row_ = saved_col_ = 0;
    reverse_ = false;
    graphics_from_ = kNoGraphics;
    insert_chars_ = false;
    lf_after_cr_ = cr_after_lf_ = false;
    // The reset reaches the keyboard too: its encoding returns to the defaults and a locked
    // keyboard is enabled again.
    keyboard_.encoding = KeyEncoding{};
    keyboard_.set_enabled(true);
    // Comes last so that the attributes are worked out from the cleared reverse_.
    update_attributes();
}

}  // namespace kestrel
