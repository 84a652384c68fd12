// The glyph the ANSI mode shows for a Unicode character: one cell the Z19 can draw, or none.
#include "platform/nearest_glyph.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(NearestGlyph, EveryCharacterIsOneCellTheZ19DrawsOrNone) {
    // Starts just past ASCII and runs to the last Unicode code point. The checks inside are
    // ASSERTs, so the first bad code ends the test instead of filling the output with up to a
    // million failures.
    for (uint32_t code = 0x80; code <= 0x10FFFF; ++code) {
        const NearestGlyph g = nearest_glyph(code);
        if (g.kind == NearestGlyph::text) {
            ASSERT_TRUE(g.ch >= 0x20 && g.ch < 0x7F) << std::hex << code;
        } else if (g.kind == NearestGlyph::graphic) {
            // The graphics characters are the codes 5Eh to 7Eh, a narrower range than that of
            // text, so the kind must be known before `ch` can be judged.
            ASSERT_TRUE(g.ch >= 0x5E && g.ch <= 0x7E) << std::hex << code;
        }
    }
    // Box drawing and block elements are all graphics characters.
    for (uint32_t code = 0x2500; code <= 0x259F; ++code)
        EXPECT_EQ(nearest_glyph(code).kind, NearestGlyph::graphic) << std::hex << code;
}

// Accented letters lose their accent (0xE9 gives e), a character without a likeness still takes
// its cell as '?' (0x1F600), and those of no width, such as 0x301 and 0x200B, take none.
TEST(NearestGlyph, LettersAndLines) {
    struct Case {
        uint32_t code;
        NearestGlyph::Kind kind;
        char ch;
    } cases[] = {
        {0xE9, NearestGlyph::text, 'e'},      {0xC7, NearestGlyph::text, 'C'},
        {0x17E, NearestGlyph::text, 'z'},     {0xDF, NearestGlyph::text, 's'},
        {0xA0, NearestGlyph::text, ' '},      {0xB1, NearestGlyph::graphic, 'g'},
        {0x2554, NearestGlyph::graphic, 'f'}, {0x255D, NearestGlyph::graphic, 'd'},
        {0x253C, NearestGlyph::graphic, 'b'}, {0x2501, NearestGlyph::graphic, 'a'},
        {0x2503, NearestGlyph::graphic, '`'}, {0x2524, NearestGlyph::graphic, 't'},
        {0x2588, NearestGlyph::graphic, '_'}, {0x2014, NearestGlyph::text, '-'},
        {0x3B1, NearestGlyph::text, '?'},     {0x1F600, NearestGlyph::text, '?'},
        {0x301, NearestGlyph::none, 0},       {0x200B, NearestGlyph::none, 0},
    };
    for (const Case& c : cases) {
        const NearestGlyph g = nearest_glyph(c.code);
        EXPECT_EQ(g.kind, c.kind) << std::hex << c.code;
        // With kind none there is no character to draw, so `ch` is left unchecked and the 0 in the
        // table only fills the field.
        if (c.kind != NearestGlyph::none) {
            EXPECT_EQ(g.ch, c.ch) << std::hex << c.code;
        }
    }
}

}  // namespace
}  // namespace kestrel
