#pragma once
// The font of the composed screen picture: the glyphs of a console font from the system's font
// package, converted when kestrel is built, 8 pixels wide and at most 9 rows in the Z-100's
// 8x9 cell, top row first, bit 7 leftmost.

#include <cstddef>
#include <cstdint>

namespace kestrel {

struct ScreenFontGlyph {
    uint16_t code;  // the Unicode character it shows
    uint8_t rows[9];
};

extern const char kScreenFontName[];
extern const int kScreenFontHeight;  // the rows the font has; the rest of the cell is blank
extern const ScreenFontGlyph kScreenFontGlyphs[];  // sorted by code
extern const size_t kScreenFontGlyphCount;

// The glyph of a Unicode character; nullptr when the font has none.
const uint8_t* screen_font_glyph(uint32_t code);

}  // namespace kestrel
