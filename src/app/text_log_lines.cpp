/*
 * Plays console operations on a single line of cells and hands each finished line to a callback.
 * Characters and edits change the cells at the cursor's column; a line feed, a move to another row
 * or a reset goes through end_line, which renders the cells and empties them. The column is kept
 * apart from the cells, so a line feed alone leaves it where it was.
 */
#include "app/text_log_lines.h"

#include "ui/cell_glyph.h"

namespace kestrel {

void TextLogLines::put_cell(const Cell& cell) {
    if (col_ >= kMaxColumns) {
        end_line(true);
        col_ = 0;
    }
    if (!line_touched_) {
        line_touched_ = true;
        line_at_us_ = now_us_;
    }
    if (insert_ && col_ < static_cast<int>(cells_.size()))
        cells_.insert(cells_.begin() + col_, cell);
    else if (col_ < static_cast<int>(cells_.size()))
        cells_[col_] = cell;
    else {
        // A cursor beyond the end is reached by padding: with 3 cells and column 8, five empty
        // cells go in before the new one.
        cells_.resize(col_, Cell{});
        cells_.push_back(cell);
    }
    ++col_;
}

void TextLogLines::line_feed() {
    end_line(true);
    // The row stops just above the status row, as on a screen that scrolls.
    if (row_ < kLastRow - 1) ++row_;
    if (cr_after_lf_) col_ = 0;
}

void TextLogLines::carriage_return() {
    col_ = 0;
    if (lf_after_cr_) line_feed();
}

void TextLogLines::move_to(int row, int col) {
    to_row(row);
    // A column out of range is ignored, but the row part of the move still counts.
    if (col >= 0 && col < Screen::kCols) col_ = col;
}

void TextLogLines::to_row(int row) {
    // A move within the same row does not end the line, so later characters can overwrite it.
    if (row < 0 || row > kLastRow || row == row_) return;
    end_line(false);
    row_ = row;
}

void TextLogLines::erase(EraseRange range) {
    const int size = static_cast<int>(cells_.size());
    switch (range) {
        case EraseRange::to_end_of_line:
        // Only one line is held, so erasing to the end of the screen comes down to the rest of
        // this line.
        case EraseRange::to_end_of_screen:
            if (col_ < size) cells_.resize(col_);
            break;
        case EraseRange::from_start_of_line:
        case EraseRange::from_start_of_screen:
            // The cursor's own cell is included: at column 2, cells 0 to 2 are emptied.
            for (int c = 0; c <= col_ && c < size; ++c)
                cells_[c] = Cell{};
            break;
        case EraseRange::line:
            cells_.clear();
            break;
    }
}

void TextLogLines::delete_char() {
    if (col_ < static_cast<int>(cells_.size())) cells_.erase(cells_.begin() + col_);
}

void TextLogLines::set_mode(ConsoleMode mode, bool on) {
    switch (mode) {
        case ConsoleMode::graphics:
            graphics_ = on;
            break;
        case ConsoleMode::insert_chars:
            insert_ = on;
            break;
        case ConsoleMode::lf_after_cr:
            lf_after_cr_ = on;
            break;
        case ConsoleMode::cr_after_lf:
            cr_after_lf_ = on;
            break;
        default:
            break;
    }
}

void TextLogLines::reset() {
    end_line(false);
    row_ = col_ = 0;
    graphics_ = insert_ = lf_after_cr_ = cr_after_lf_ = false;
}

void TextLogLines::end_line(bool always) {
    std::string text;
    size_t kept = 0;
    for (const Cell& cell : cells_) {
        const std::string_view glyph = cell_glyph(cell);
        text += glyph;
        // `kept` is the length up to the last glyph that is not a space, so "ab  " is cut to "ab"
        // and inner spaces stay.
        if (glyph != " ") kept = text.size();
    }
    text.resize(kept);
    // A line in which no character was put has no first instant, so it takes the current time.
    if (always || !text.empty()) line_end_(text, line_touched_ ? line_at_us_ : now_us_);
    cells_.clear();
    line_touched_ = false;
}

}  // namespace kestrel
