#pragma once
// Control codes shown as small two-character glyphs: glyphs 0 to 31 for the codes 00h to 1Fh,
// glyph 32 for DEL.

#include "platform/glyph_table.h"

namespace kestrel {

extern const uint8_t kControlGlyphs[33][9];
extern const GlyphTable kControlGlyphTable;

}  // namespace kestrel
