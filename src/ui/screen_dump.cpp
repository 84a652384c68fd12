/*
 * Turns the screen's cells into UTF-8 through cell_glyph, one row at a time; dump_screen joins the
 * rows and adds the cursor.
 */
#include "ui/screen_dump.h"

#include "ui/cell_glyph.h"

namespace kestrel {

std::string screen_row_text(const Screen& screen, int row) {
    std::string text;
    if (row == Screen::kStatusRow && !screen.line25_enabled) return text;
    // The length in bytes up to the last glyph that is not a space: "A B " keeps 3. Blanks between
    // glyphs stay.
    size_t kept = 0;
    for (int col = 0; col < Screen::kCols; ++col) {
        const Cell& cell = screen.row(row)[col];
        std::string_view glyph = cell_glyph(cell);
        text += glyph;
        if (glyph != " ") kept = text.size();
    }
    text.resize(kept);
    return text;
}

std::string dump_screen(const Screen& screen) {
    std::string dump;
    for (int row = 0; row < Screen::kRows; ++row) {
        dump += screen_row_text(screen, row);
        dump += '\n';
    }
    dump += "cursor " + std::to_string(screen.cursor_row) + " " +
            std::to_string(screen.cursor_col) + "\n";
    return dump;
}

}  // namespace kestrel
