/*
 * Checks the plain-text dump of a Screen: a line for each of the 25 rows, then one with the
 * cursor's row and column.
 */
#include "ui/screen_dump.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kestrel {
namespace {

void put_text(Screen& screen, int row, int col, const char* text, uint8_t flags = 0) {
    for (size_t i = 0; i < std::strlen(text); ++i)
        screen.cell(row, col + static_cast<int>(i)) = Cell{static_cast<uint8_t>(text[i]), flags};
}

TEST(ScreenDump, RowsAsGlyphsWithTrailingBlanksTrimmedThenTheCursor) {
    Screen screen;
    put_text(screen, 0, 0, "Hello");
    put_text(screen, 0, 10, "world", kCellReverse);
    put_text(screen, 2, 1, "fa`ed", kCellGraphics);
    // Written blanks count like untouched ones, so row 3 still gives an empty line.
    put_text(screen, 3, 78, "  ");
    screen.cell(4, 0) = Cell{0x27, kCellControlGlyph};
    put_text(screen, 24, 0, "status");
    screen.cursor_row = 3;
    screen.cursor_col = 7;

    std::string expected = "Hello     world\n\n \u250C\u2500\u2502\u2514\u2518\n\n\u2407\n";
    // Row 24 is among these empty lines although it holds "status", because the 25th line is off.
    for (int row = 5; row < 25; ++row)
        expected += "\n";
    expected += "cursor 3 7\n";
    EXPECT_EQ(dump_screen(screen), expected);

    screen.line25_enabled = true;
    EXPECT_EQ(screen_row_text(screen, 24), "status");
}

}  // namespace
}  // namespace kestrel
