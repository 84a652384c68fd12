#pragma once
// The console's screen as front ends read it: 25 rows of 80 cells, the cursor and the modes
// that change how the screen looks. Rows are reached through row(), as their cells are stored
// in the order that scrolling has left them in.

#include <cstdint>

#include "platform/row_order.h"

namespace kestrel {

enum CellFlag : uint8_t {
    kCellReverse = 0x01,       // reverse video (ESC p)
    kCellGraphics = 0x02,      // written in graphics mode (ESC F); ch is 5Eh..7Eh
    kCellControlGlyph = 0x04,  // drawn from the control glyph table: glyph ch - 20h
};

struct Cell {
    uint8_t ch = ' ';
    uint8_t flags = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Screen {
    static constexpr int kRows = 25;
    static constexpr int kCols = 80;
    static constexpr int kStatusRow = 24;

    // The 80 cells of row r.
    const Cell* row(int r) const { return cells_[order_[r]]; }
    Cell* row(int r) { return cells_[order_[r]]; }
    const Cell& cell(int r, int c) const { return row(r)[c]; }
    Cell& cell(int r, int c) { return row(r)[c]; }
    // Rows first..last turn by one, as RowOrder turns them.
    void turn_up(int first, int last) { order_.turn_up(first, last); }
    void turn_down(int first, int last) { order_.turn_down(first, last); }

    uint8_t cursor_row = 0;
    uint8_t cursor_col = 0;
    bool cursor_visible = true;
    bool block_cursor = false;  // ESC x4; an underline cursor otherwise
    bool line25_enabled = false;
    bool wrap = false;
    // Mode ';': the line editor's insert mode is shown. Set at power-up, as the editor starts in
    // insert mode and sets it again when a line is done.
    bool insert_indicator = true;
    uint32_t bell_count = 0;  // raised by every BEL
    uint64_t changes = 0;     // raised by every byte the console takes

  private:
    Cell cells_[kRows][kCols];
    RowOrder order_;
};

}  // namespace kestrel
