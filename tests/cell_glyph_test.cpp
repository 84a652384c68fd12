/*
 * Pins the text that cell_glyph gives for a screen cell, first for chosen pairs of character and
 * flags, then for every character under eight flag values. The second test knows no expected
 * glyphs; it measures the first UTF-8 character of each result and requires it to be the whole
 * result.
 */
#include "ui/cell_glyph.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

struct GlyphCase {
    Cell cell;
    const char* glyph;
};

TEST(CellGlyph, ShowsEachKindOfCell) {
    constexpr uint8_t G = kCellGraphics, C = kCellControlGlyph;
    const GlyphCase cases[] = {
        // Characters, and the same with the high bit set.
        {{'A', 0}, "A"},
        {{' ', 0}, " "},
        {{'~', 0}, "~"},
        {{'A', kCellReverse}, "A"},
        {{0xC1, 0}, "A"},
        {{0x87, 0}, "\u2407"},
        // Control codes that reached a cell.
        {{0x00, 0}, "\u2400"},
        {{0x07, 0}, "\u2407"},
        {{0x1B, 0}, "\u241B"},
        {{0x7F, 0}, "\u2421"},
        // Graphics characters.
        {{0x5E, G}, "\u25C6"},
        {{0x60, G}, "\u2502"},
        {{0x61, G}, "\u2500"},
        {{0x62, G}, "\u253C"},
        {{0x63, G}, "\u2510"},
        {{0x64, G}, "\u2518"},
        {{0x65, G}, "\u2514"},
        {{0x66, G}, "\u250C"},
        {{0x67, G}, "\u00B1"},
        {{0x68, G}, "\u2192"},
        {{0x69, G}, "\u2592"},
        {{0x6B, G}, "\u2193"},
        {{0x73, G}, "\u252C"},
        {{0x74, G}, "\u2524"},
        {{0x75, G}, "\u2534"},
        {{0x76, G}, "\u251C"},
        {{0x7A, G}, "\u2594"},
        {{0x7B, G}, "\u2581"},
        {{0xE0, G}, "\u2502"},
        {{'A', G}, "A"},
        {{0x7F, G}, "\u2421"},
        // Glyphs of the control glyph table: 20h + code, DEL last.
        {{0x20, C}, "\u2400"},
        {{0x27, C}, "\u2407"},
        {{0x3F, C}, "\u241F"},
        {{0x40, C}, "\u2421"},
        {{0x41, C}, "\uFFFD"},
    };
    // The casts to int make a failure print numbers; a uint8_t would be printed as a character.
    for (const GlyphCase& c : cases)
        EXPECT_EQ(cell_glyph(c.cell), c.glyph)
            << "ch " << std::hex << int{c.cell.ch} << " flags " << int{c.cell.flags};
}

// The number of bytes of the UTF-8 character at the start of `s`, 0 when it is not one.
size_t utf8_character_length(std::string_view s) {
    if (s.empty()) return 0;
    const auto lead = static_cast<unsigned char>(s[0]);
    const size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (n == 0 || s.size() < n) return 0;
    // Each further byte must have the form 10xxxxxx, or the sequence is broken.
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
    return n;
}

TEST(CellGlyph, EveryCellIsOnePrintableCharacter) {
    // 0 to 7 are all the combinations of the three lowest flag bits, including those that no table
    // entry above uses.
    for (int flags = 0; flags < 8; ++flags) {
        for (int ch = 0; ch < 256; ++ch) {
            const Cell cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(flags)};
            std::string_view glyph = cell_glyph(cell);
            // A glyph of two characters fails here, because the length of the first is less than
            // the whole size.
            ASSERT_EQ(utf8_character_length(glyph), glyph.size())
                << "ch " << ch << " flags " << flags;
            // A control code is valid UTF-8 of one byte as well, so single bytes must also lie
            // from 20h to 7Eh.
            if (glyph.size() == 1) {
                EXPECT_GE(glyph[0], 0x20) << "ch " << ch << " flags " << flags;
                EXPECT_LT(glyph[0], 0x7F) << "ch " << ch << " flags " << flags;
            }
        }
    }
}

}  // namespace
}  // namespace kestrel
