#pragma once
// The glyph of the Z19 nearest to a Unicode character, for the UTF-8 that the console decodes in
// its ANSI mode: box drawing and block elements become the Z19's graphics characters, letters
// with accents their base letter, typographic quotes, dashes and spaces their ASCII forms.
// Marks that combine with the character before them and the characters of no width take no
// cell; any other character is one "?".

#include <cstdint>

namespace kestrel {

struct NearestGlyph {
    enum Kind : uint8_t { none, text, graphic };
    Kind kind;
    uint8_t ch;  // 20h-7Eh; a graphics character (5Eh-7Eh) when kind is graphic
};

NearestGlyph nearest_glyph(uint32_t code);

}  // namespace kestrel
