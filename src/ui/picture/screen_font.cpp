/*
 * Finds a character's glyph by binary search, so the table must stay sorted by code.
 */
#include "ui/picture/screen_font.h"

#include <algorithm>

namespace kestrel {

const uint8_t* screen_font_glyph(uint32_t code) {
    const ScreenFontGlyph* end = kScreenFontGlyphs + kScreenFontGlyphCount;
    const ScreenFontGlyph* g =
        std::lower_bound(kScreenFontGlyphs, end, code,
                         [](const ScreenFontGlyph& glyph, uint32_t c) { return glyph.code < c; });
    // lower_bound may stop at a higher code or at the end.
    return g != end && g->code == code ? g->rows : nullptr;
}

}  // namespace kestrel
