#pragma once
// The received text as the screen shows it, line by line, for a text log: the console's screen
// operations (screen_operations.h) played on one line at a time. Characters land at the cursor's
// column (over what is there, or pushing it right in insert mode), CR, backspace, tabs and the
// erases and deletes within the line work as on the screen, and a line feed ends the line: it
// is written, its trailing blanks cut. A move to another row ends a line that holds anything.
// Each cell is written as the screen draws it (cell_glyph.h: graphics characters as their
// symbols), in UTF-8. A line longer than kMaxColumns is written in pieces of that length.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/screen_operations.h"

namespace kestrel {

class TextLogLines final : public ScreenOperations {
  public:
    static constexpr int kMaxColumns = 4096;
    // Called with each line that ends: its text and the instant its first character came.
    using LineEnd = std::function<void(const std::string& text, uint64_t at_us)>;

    explicit TextLogLines(LineEnd line_end) : line_end_(std::move(line_end)) {}

    // The instant of the bytes played next.
    void set_time(uint64_t at_us) { now_us_ = at_us; }
    // Ends the line in hand, if it holds anything (the log's end).
    void finish() { end_line(false); }

    void put_glyph(uint8_t ch) override {
        put_cell(Cell{
            ch, static_cast<uint8_t>(graphics_ && ch >= 0x5E && ch <= 0x7E ? kCellGraphics : 0)});
    }
    void put_character(uint8_t ch, bool graphic) override {
        put_cell(Cell{ch, static_cast<uint8_t>(graphic ? kCellGraphics : 0)});
    }
    void put_glyphs(const uint8_t* chars, size_t n) override {
        for (size_t i = 0; i < n; ++i)
            put_glyph(chars[i]);
    }
    void bell() override {}
    void cursor_up() override { to_row(row_ > 0 ? row_ - 1 : row_); }
    void cursor_down() override { to_row(row_ < kLastRow ? row_ + 1 : row_); }
    void cursor_right() override { ++col_; }
    void cursor_left() override {
        if (col_ > 0) --col_;
    }
    void cursor_home() override { move_to(0, 0); }
    void tab() override { col_ = (col_ / 8 + 1) * 8; }
    void line_feed() override;
    void carriage_return() override;
    void reverse_line_feed() override { to_row(row_ > 0 ? row_ - 1 : row_); }
    void move_to(int row, int col) override;
    void save_cursor() override {
        saved_row_ = row_;
        saved_col_ = col_;
    }
    void restore_cursor() override { move_to(saved_row_, saved_col_); }
    uint8_t cursor_row() const override { return static_cast<uint8_t>(row_); }
    uint8_t cursor_col() const override { return static_cast<uint8_t>(col_ < 80 ? col_ : 79); }

    void clear_screen() override { move_to(0, 0); }
    void erase(EraseRange range) override;
    void scroll_up() override {}
    void scroll_down() override {}
    void insert_line() override { end_line(false); }
    void delete_line() override { end_line(false); }
    void delete_char() override;

    void set_mode(ConsoleMode mode, bool on) override;
    bool reply(const uint8_t*, size_t) override { return false; }
    void reset() override;

  private:
    static constexpr int kLastRow = Screen::kStatusRow;

    void put_cell(const Cell& cell);
    void to_row(int row);
    // Writes the line; with `always`, a blank one too (a line feed).
    void end_line(bool always);

    LineEnd line_end_;
    uint64_t now_us_ = 0;
    std::vector<Cell> cells_;
    uint64_t line_at_us_ = 0;
    bool line_touched_ = false;  // a character has been put in the line
    int row_ = 0;
    int col_ = 0;
    int saved_row_ = 0;
    int saved_col_ = 0;
    bool graphics_ = false;
    bool insert_ = false;
    bool lf_after_cr_ = false;
    bool cr_after_lf_ = false;
};

}  // namespace kestrel
