#pragma once
// The 4010 alpha font: 95 glyphs for 20h-7Eh, 5 rows each, top row first, bit 7 leftmost.

#include <cstdint>

namespace kestrel {

extern const uint8_t tek_font[95][5];

}  // namespace kestrel
