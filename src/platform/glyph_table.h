#pragma once
// A glyph table the console draws characters from: 9-byte glyphs, top row first, bit 7
// leftmost, the first entry for character 20h. The console's `font_base` selects one.

#include <cstdint>

namespace kestrel {

struct GlyphTable {
    const uint8_t (*glyphs)[9];  // nullptr for the console's own font
    uint8_t count;
};

// The console's own character font.
extern const GlyphTable kNormalFont;

}  // namespace kestrel
