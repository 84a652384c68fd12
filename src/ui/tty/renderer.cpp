#include "ui/tty/renderer.h"

#include <algorithm>

#include "ui/cell_glyph.h"

namespace kestrel {

namespace {

// Unchanged cells between two changed ones on a row are written again, rather than moving the
// cursor over them, when there are at most this many.
constexpr int kMaxRewrittenGap = 3;

const Cell& shown_cell(const Screen& screen, int row, int col) {
    static const Cell kBlank{};
    if (row == Screen::kStatusRow && !screen.line25_enabled) return kBlank;
    return screen.row(row)[col];
}

void append_number(int n, std::string& out) {
    out += std::to_string(n);
}

}  // namespace

void Renderer::resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    valid_ = false;
    too_small_shown_ = false;
}

void Renderer::set_status(std::string_view text) {
    status_.clear();
    for (char c : text) {
        if (c >= 0x20 && c < 0x7F)
            status_ += c;
        else if (c == '\t')
            status_ += ' ';
    }
}

void Renderer::draw(const Screen& screen, std::string& out) {
    if (!fits()) {
        if (!too_small_shown_) draw_too_small(out);
        return;
    }
    if (!valid_) redraw_all(out);
    for (int row = 0; row < Screen::kRows; ++row)
        draw_row(screen, row, out);
    draw_status(out);
    draw_cursor(screen, out);
}

void Renderer::redraw_all(std::string& out) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    for (auto& row : drawn_)
        std::fill(std::begin(row), std::end(row), Cell{});
    pen_reverse_ = false;
    term_row_ = 0;
    term_col_ = 0;
    cursor_known_ = false;
    drawn_status_.clear();
    valid_ = true;
}

void Renderer::draw_row(const Screen& screen, int row, std::string& out) {
    for (int col = 0; col < Screen::kCols; ++col) {
        const Cell& cell = shown_cell(screen, row, col);
        if (cell == drawn_[row][col]) continue;
        const int gap = col - term_col_;
        if (term_row_ == row && gap > 0 && gap <= kMaxRewrittenGap) {
            for (int c = term_col_; c < col; ++c)
                put_cell(drawn_[row][c], out);
        } else if (term_row_ != row || term_col_ != col) {
            move_to(row, col, out);
        }
        put_cell(cell, out);
        drawn_[row][col] = cell;
    }
}

void Renderer::put_cell(const Cell& cell, std::string& out) {
    set_reverse(cell.flags & kCellReverse, out);
    out += cell_glyph(cell);
    // Past the last column the terminal's cursor waits to wrap; its position is then not
    // worth relying on.
    if (++term_col_ >= Screen::kCols) term_row_ = term_col_ = -1;
}

void Renderer::draw_status(std::string& out) {
    if (rows_ <= Screen::kRows) return;
    std::string_view text = status_;
    text = text.substr(0, static_cast<size_t>(cols_));
    if (text == drawn_status_) return;
    move_to(Screen::kRows, 0, out);
    out += "\x1b[0;2m";
    out += text;
    out += "\x1b[0m\x1b[K";
    pen_reverse_ = false;
    term_row_ = term_col_ = -1;
    drawn_status_ = text;
}

void Renderer::draw_cursor(const Screen& screen, std::string& out) {
    const CursorShape shape = cursor_shape(screen);
    if (!cursor_known_ || shape != cursor_shape_) {
        out += shape == CursorShape::Block ? "\x1b[2 q" : "\x1b[4 q";
        cursor_shape_ = shape;
    }
    if (!cursor_known_ || screen.cursor_visible != cursor_visible_) {
        out += screen.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
        cursor_visible_ = screen.cursor_visible;
    }
    cursor_known_ = true;
    if (!screen.cursor_visible) return;
    const int row = std::min<int>(screen.cursor_row, Screen::kRows - 1);
    const int col = std::min<int>(screen.cursor_col, Screen::kCols - 1);
    if (row != term_row_ || col != term_col_) move_to(row, col, out);
}

void Renderer::draw_too_small(std::string& out) {
    std::string message = "kestrel needs a terminal of at least 80x25; this one is " +
                          std::to_string(cols_) + "x" + std::to_string(rows_);
    out += "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
    // Broken into lines by hand at spaces, since the terminal does not wrap.
    const size_t width = static_cast<size_t>(std::max(cols_, 1));
    std::string_view rest = message;
    for (int row = 0; !rest.empty() && row < std::max(rows_, 1); ++row) {
        size_t n = std::min(rest.size(), width);
        if (n < rest.size()) {
            size_t space = rest.rfind(' ', n);
            if (space != std::string_view::npos && space > 0) n = space;
        }
        move_to(row, 0, out);
        out += rest.substr(0, n);
        rest.remove_prefix(n);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
    }
    too_small_shown_ = true;
    valid_ = false;
}

void Renderer::move_to(int row, int col, std::string& out) {
    out += "\x1b[";
    if (row != 0 || col != 0) append_number(row + 1, out);
    if (col != 0) {
        out += ';';
        append_number(col + 1, out);
    }
    out += 'H';
    term_row_ = row;
    term_col_ = col;
}

void Renderer::set_reverse(bool on, std::string& out) {
    if (on == pen_reverse_) return;
    out += on ? "\x1b[7m" : "\x1b[0m";
    pen_reverse_ = on;
}

}  // namespace kestrel
