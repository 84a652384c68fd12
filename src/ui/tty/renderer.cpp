#include "ui/tty/renderer.h"

#include <algorithm>

#include "ui/cell_glyph.h"

namespace kestrel {

namespace {

// Unchanged cells between two changed ones on a row are written again, rather than moving the
// cursor over them, when there are at most this many.
constexpr int kMaxRewrittenGap = 3;

// A cell no screen holds: the terminal's row under it is to be drawn again.
constexpr Cell kUnknownCell{0, 0xFF};

void append_number(int n, std::string& out) {
    out += std::to_string(n);
}

// Printable ASCII, tabs as blanks; nothing that could end or break a sequence.
std::string plain_text(std::string_view text) {
    std::string plain;
    for (char c : text) {
        if (c >= 0x20 && c < 0x7F)
            plain += c;
        else if (c == '\t')
            plain += ' ';
    }
    return plain;
}

}  // namespace

std::string title_text(const Screen& screen, std::string_view status) {
    std::string text;
    if (screen.line25_enabled) {
        for (int col = 0; col < Screen::kCols; ++col) {
            const Cell& cell = screen.cell(Screen::kStatusRow, col);
            const bool plain = cell.ch >= 0x20 && cell.ch < 0x7F &&
                               !(cell.flags & (kCellGraphics | kCellControlGlyph));
            text += plain ? static_cast<char>(cell.ch) : ' ';
        }
        text += "  ";
    }
    text += plain_text(status);
    std::string title;
    int blanks = 0;
    for (char c : text) {
        blanks = c == ' ' ? blanks + 1 : 0;
        if (blanks <= 2 && (c != ' ' || !title.empty())) title += c;
    }
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    return title;
}

void Renderer::resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    left_ = 0;
    valid_ = false;
    too_small_shown_ = false;
    // Taken again after a stop, the terminal shows its own title.
    if (!title_.empty()) title_known_ = false;
}

void Renderer::set_status(std::string_view text) {
    status_ = plain_text(text);
}

void Renderer::set_note(std::string_view text) {
    note_ = plain_text(text);
}

const Cell& Renderer::shown_cell(const Screen& screen, int row, int col) const {
    static const Cell kBlank{};
    if (row == kHostRows - 1 && overlay_ == Overlay::Line25 && without_line25())
        row = Screen::kStatusRow;
    if (row == Screen::kStatusRow && !screen.line25_enabled) return kBlank;
    return screen.row(row)[col];
}

void Renderer::draw(const Screen& screen, std::string& out) {
    if (!fits()) {
        if (!too_small_shown_) draw_too_small(out);
        return;
    }
    follow_cursor(screen);
    if (!valid_) redraw_all(out);
    draw_status_over(out);
    for (int row = 0; row < shown_rows(); ++row)
        if (!status_over_row(row)) draw_row(screen, row, out);
    draw_status(out);
    draw_title(screen, out);
    draw_cursor(screen, out);
}

// Narrower than the screen, the columns shown move to keep the cursor in them: by half the
// width, so that typing along a line moves them seldom.
void Renderer::follow_cursor(const Screen& screen) {
    const int width = shown_cols();
    const int most = Screen::kCols - width;
    int left = std::clamp(left_, 0, most);
    const int col = screen.cursor_col;
    if (screen.cursor_visible && (col < left || col >= left + width))
        left = std::clamp(col - width / 2, 0, most);
    if (left != left_) valid_ = false;
    left_ = left;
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
    over_drawn_ = false;
    valid_ = true;
}

void Renderer::draw_row(const Screen& screen, int row, std::string& out) {
    for (int col = left_; col < left_ + shown_cols(); ++col) {
        const Cell& cell = shown_cell(screen, row, col);
        if (cell == drawn_[row][col]) continue;
        const int at = col - left_;
        const int gap = at - term_col_;
        if (term_row_ == row && gap > 0 && gap <= kMaxRewrittenGap) {
            for (int c = term_col_; c < at; ++c)
                put_cell(drawn_[row][c + left_], out);
        } else if (term_row_ != row || term_col_ != at) {
            move_to(row, at, out);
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
    if (++term_col_ >= shown_cols()) term_row_ = term_col_ = -1;
}

void Renderer::draw_dim_row(int row, std::string_view text, std::string& out) {
    move_to(row, 0, out);
    out += "\x1b[0;2m";
    out += text;
    out += "\x1b[0m\x1b[K";
    pen_reverse_ = false;
    term_row_ = term_col_ = -1;
}

void Renderer::draw_status(std::string& out) {
    if (rows_ <= Screen::kRows) return;
    std::string_view text = note_.empty() ? status_ : note_;
    text = text.substr(0, static_cast<size_t>(cols_));
    if (text == drawn_status_) return;
    draw_dim_row(Screen::kRows, text, out);
    drawn_status_ = text;
}

// The status text over the 24th row, while the front end shows it there; the row's cells are
// drawn again once it goes.
void Renderer::draw_status_over(std::string& out) {
    const int row = kHostRows - 1;
    if (!status_over_row(row)) {
        over_drawn_ = false;
        return;
    }
    const std::string_view text = std::string_view(status_).substr(0, static_cast<size_t>(cols_));
    if (over_drawn_ && text == drawn_over_) return;
    draw_dim_row(row, text, out);
    std::fill(std::begin(drawn_[row]), std::end(drawn_[row]), kUnknownCell);
    drawn_over_ = text;
    over_drawn_ = true;
}

// Without a 25th row the title carries the 25th line and the status text, or the note; with
// a 25th row and no row below, the note alone. Otherwise, and when there is nothing to say,
// the terminal's own title is put back from xterm's title stack (pushed when the terminal was
// taken over) and pushed again for the next time.
void Renderer::draw_title(const Screen& screen, std::string& out) {
    std::string title;
    if (without_line25())
        title = note_.empty() ? title_text(screen, status_) : note_;
    else if (rows_ == Screen::kRows)
        title = note_;
    if (title_known_ && title == title_) return;
    if (title.empty()) {
        out += "\x1b[23;0t\x1b[22;0t";
    } else {
        out += "\x1b]2;";
        out += title;
        out += '\a';
    }
    title_ = std::move(title);
    title_known_ = true;
}

void Renderer::draw_cursor(const Screen& screen, std::string& out) {
    const CursorShape shape = cursor_shape(screen);
    if (!cursor_known_ || shape != cursor_shape_) {
        out += shape == CursorShape::Block ? "\x1b[2 q" : "\x1b[4 q";
        cursor_shape_ = shape;
    }
    int row = std::min<int>(screen.cursor_row, Screen::kRows - 1);
    const int col = std::min<int>(screen.cursor_col, Screen::kCols - 1) - left_;
    if (row == Screen::kStatusRow && without_line25())
        row = overlay_ == Overlay::Line25 ? kHostRows - 1 : -1;
    if (status_over_row(row)) row = -1;
    const bool visible = screen.cursor_visible && row >= 0 && col >= 0 && col < shown_cols();
    if (!cursor_known_ || visible != cursor_visible_) {
        out += visible ? "\x1b[?25h" : "\x1b[?25l";
        cursor_visible_ = visible;
    }
    cursor_known_ = true;
    if (!visible) return;
    if (row != term_row_ || col != term_col_) move_to(row, col, out);
}

void Renderer::draw_too_small(std::string& out) {
    std::string message = "kestrel needs a terminal of at least 24 rows; this one is " +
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
