#pragma once
// Draws the console's screen on an xterm-compatible terminal: the cells at the top left, the
// cursor, and below them an optional status text in a dim style. It keeps what it last drew
// and sends only the cells that changed since. Pure logic: it makes bytes, the caller writes
// them.
//
// A terminal of 26 rows or more shows the 25 rows and the status text below them; one of 25
// rows the 25 rows. One of 24 rows shows the 24 rows of the host, and the terminal's title
// (OSC 2) carries the 25th line and the status text; the front end may show either over the
// 24th row for a while (set_overlay). A terminal narrower than 80 columns shows the columns
// around the cursor, moving by half its width when the cursor leaves them. Fewer than 24 rows
// show a message instead.

#include <string>
#include <string_view>

#include "platform/screen.h"
#include "ui/cursor_shape.h"

namespace kestrel {

class Renderer {
  public:
    static constexpr int kHostRows = Screen::kStatusRow;  // the 24 rows the host writes

    // What the 24th row of a terminal with no 25th row shows in its place.
    enum class Overlay : uint8_t { None, Line25, Status };

    // The size of the user's terminal. Any call redraws everything, since a terminal may move
    // or lose what it shows when resized.
    void resize(int cols, int rows);
    bool fits() const { return cols_ >= 1 && rows_ >= kHostRows; }
    // Whether the terminal lacks the row for the 25th line.
    bool without_line25() const { return rows_ < Screen::kRows; }
    int first_col() const { return left_; }

    // The next frame redraws everything, as when the terminal's contents are unknown.
    void invalidate() { valid_ = false; }

    // Text for the row below the status line, shown when the terminal has that row and in the
    // title when it has no 25th row.
    void set_status(std::string_view text);
    // A note of the front end's view (the scrollback's place) that stands for the status text
    // while it is not empty; in the title when the terminal has no row below the 25th.
    void set_note(std::string_view text);
    void set_overlay(Overlay overlay) { overlay_ = overlay; }

    // Appends the bytes that bring the terminal from what was last drawn to `screen`.
    void draw(const Screen& screen, std::string& out);

  private:
    int shown_rows() const { return rows_ >= Screen::kRows ? Screen::kRows : kHostRows; }
    int shown_cols() const { return cols_ < Screen::kCols ? cols_ : Screen::kCols; }
    const Cell& shown_cell(const Screen& screen, int row, int col) const;
    bool status_over_row(int row) const {
        return overlay_ == Overlay::Status && without_line25() && row == kHostRows - 1;
    }
    void follow_cursor(const Screen& screen);
    void redraw_all(std::string& out);
    void draw_row(const Screen& screen, int row, std::string& out);
    void put_cell(const Cell& cell, std::string& out);
    void draw_dim_row(int row, std::string_view text, std::string& out);
    void draw_status(std::string& out);
    void draw_status_over(std::string& out);
    void draw_title(const Screen& screen, std::string& out);
    void draw_cursor(const Screen& screen, std::string& out);
    void draw_too_small(std::string& out);
    void move_to(int row, int col, std::string& out);
    void set_reverse(bool on, std::string& out);

    int cols_ = Screen::kCols;
    int rows_ = Screen::kRows;
    int left_ = 0;  // the first column shown
    bool valid_ = false;
    bool too_small_shown_ = false;
    Overlay overlay_ = Overlay::None;

    Cell drawn_[Screen::kRows][Screen::kCols];
    bool pen_reverse_ = false;
    int term_row_ = -1;  // where the terminal's cursor is; -1 when not known
    int term_col_ = -1;

    bool cursor_known_ = false;
    bool cursor_visible_ = false;
    CursorShape cursor_shape_ = CursorShape::Block;

    std::string status_;
    std::string note_;
    std::string drawn_status_;
    std::string drawn_over_;  // the status text drawn over the 24th row
    bool over_drawn_ = false;
    std::string title_;        // the title last set; empty: the terminal's own
    bool title_known_ = true;  // the terminal shows title_ (or its own)
};

// The 25th line and the status text as one line of plain text for a title, runs of blanks cut
// to two.
std::string title_text(const Screen& screen, std::string_view status);

}  // namespace kestrel
