#pragma once
// The console's screen as front ends read it: 25 rows of 80 cells, the cursor and the modes
// that change how the screen looks.

#include <cstdint>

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

    Cell cells[kRows][kCols];
    // The 80 cells of a row; readers go through it, so that the rows may move.
    const Cell* row(int r) const { return cells[r]; }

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
};

}  // namespace kestrel
