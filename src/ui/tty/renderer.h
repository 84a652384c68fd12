#pragma once
// Draws the console's screen on an xterm-compatible terminal: the 80x25 cells at the top left,
// the cursor, and below them an optional status text in a dim style. It keeps what it last
// drew and sends only the cells that changed since. Pure logic: it makes bytes, the caller
// writes them.

#include <string>
#include <string_view>

#include "platform/screen.h"
#include "ui/cursor_shape.h"

namespace kestrel {

class Renderer {
  public:
    // The size of the user's terminal. Any call redraws everything, since a terminal may move
    // or lose what it shows when resized. Smaller than 80x25 shows a message instead.
    void resize(int cols, int rows);
    bool fits() const { return cols_ >= Screen::kCols && rows_ >= Screen::kRows; }

    // The next frame redraws everything, as when the terminal's contents are unknown.
    void invalidate() { valid_ = false; }

    // Text for the row below the status line, shown when the terminal has that row.
    void set_status(std::string_view text);

    // Appends the bytes that bring the terminal from what was last drawn to `screen`.
    void draw(const Screen& screen, std::string& out);

  private:
    void redraw_all(std::string& out);
    void draw_row(const Screen& screen, int row, std::string& out);
    void put_cell(const Cell& cell, std::string& out);
    void draw_status(std::string& out);
    void draw_cursor(const Screen& screen, std::string& out);
    void draw_too_small(std::string& out);
    void move_to(int row, int col, std::string& out);
    void set_reverse(bool on, std::string& out);

    int cols_ = Screen::kCols;
    int rows_ = Screen::kRows;
    bool valid_ = false;
    bool too_small_shown_ = false;

    Cell drawn_[Screen::kRows][Screen::kCols];
    bool pen_reverse_ = false;
    int term_row_ = -1;  // where the terminal's cursor is; -1 when not known
    int term_col_ = -1;

    bool cursor_known_ = false;
    bool cursor_visible_ = false;
    CursorShape cursor_shape_ = CursorShape::Block;

    std::string status_;
    std::string drawn_status_;
};

}  // namespace kestrel
