#pragma once
// What one cell of the console's screen looks like as text: the UTF-8 of its glyph. Front ends
// that draw with characters (the user's terminal, a screen dump) share it, so that no byte
// from the host reaches them except as a glyph.

#include <string_view>

#include "platform/screen.h"

namespace kestrel {

// Printable ASCII is itself; bytes 80h-FFh show the glyph of their low seven bits; graphics
// characters (5Eh-7Eh) are box drawing and the nearest symbols; glyphs of the control glyph
// table and the other control codes are the Unicode control pictures (U+2400 + code, U+2421
// for DEL).
std::string_view cell_glyph(const Cell& cell);

}  // namespace kestrel
