#include "platform/nearest_glyph.h"

#include <string_view>

namespace kestrel {

namespace {

constexpr NearestGlyph kNone{NearestGlyph::none, 0};
constexpr NearestGlyph kUnknown{NearestGlyph::text, '?'};

constexpr NearestGlyph text(char c) {
    return {NearestGlyph::text, static_cast<uint8_t>(c)};
}
constexpr NearestGlyph graphic(uint8_t ch) {
    return {NearestGlyph::graphic, ch};
}

// U+00A0-U+017F, the Latin-1 supplement and Latin Extended-A: each letter with an accent as its
// base letter, signs as the ASCII sign nearest them; '#' marks the three the graphics set has.
constexpr std::string_view kLatin =
    " !cL?Y|?\"ca<--R-o#23'u#.,1o>????"
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUY?s"
    "aaaaaaaceeeeiiiidnooooo#ouuuuy?y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOo"
    "RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
constexpr uint32_t kLatinFirst = 0xA0;
static_assert(kLatin.size() == 0x180 - kLatinFirst);

// U+2500-U+257F, box drawing: the arms of each (up 1, down 2, left 4, right 8, as a hex
// digit), or the diagonal it is.
constexpr std::string_view kBoxArms =
    "CC33CC33CC33AAAA666699995555BBBBBBBB77777777EEEEEEEEDDDDDDDDFFFFFFFFFFFFFFFF"
    "CC33C3AAA666999555BBB777EEEDDDFFFA659/\\x41824182C3C3";
static_assert(kBoxArms.size() == 0x80);

// The graphics character with these arms.
constexpr uint8_t box_glyph(char arms) {
    switch (arms) {
        case '1':
        case '2':
        case '3':
            return 0x60;  // vertical line
        case '4':
        case '8':
        case 'C':
            return 0x61;  // horizontal line
        case 'A':
            return 0x66;  // upper-left corner
        case '6':
            return 0x63;  // upper-right corner
        case '9':
            return 0x65;  // lower-left corner
        case '5':
            return 0x64;  // lower-right corner
        case 'B':
            return 0x76;  // left tee
        case '7':
            return 0x74;  // right tee
        case 'E':
            return 0x73;  // top tee
        case 'D':
            return 0x75;  // bottom tee
        case '/':
            return 0x78;
        case '\\':
            return 0x79;
        case 'x':
            return 0x77;
        default:
            return 0x62;  // crossing
    }
}

// U+2580-U+259F, block elements: the graphics character nearest each.
constexpr uint8_t kBlocks[0x20] = {
    0x70,                    // upper half
    0x7B, 0x7B, 0x7B, 0x7B,  // lower eighths up to a half: the bottom scan line
    0x5F, 0x5F, 0x5F, 0x5F,  // lower five eighths to the full block
    0x5F, 0x5F, 0x5F,        // left seven to five eighths
    0x7C, 0x7C, 0x7C, 0x7C,  // left half to one eighth: the left scan line
    0x71,                    // right half
    0x69, 0x69, 0x69,        // shades
    0x7A,                    // upper eighth
    0x7D,                    // right eighth
    0x6D, 0x6C, 0x6E,        // quadrants: lower left, lower right, upper left
    0x5F, 0x69, 0x5F, 0x5F,  // three quadrants, two across, three, three
    0x6F,                    // upper right
    0x69, 0x5F,              // two across, three
};

bool combining(uint32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F);
}

// Characters of no width: the C1 controls, zero-width spaces and joiners, direction marks, the
// byte order mark.
bool no_width(uint32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

NearestGlyph punctuation(uint32_t c) {
    if (c >= 0x2000 && c <= 0x200A) return text(' ');
    if (c >= 0x2010 && c <= 0x2015) return text('-');
    if (c >= 0x2018 && c <= 0x201B) return text('\'');
    if (c >= 0x201C && c <= 0x201F) return text('"');
    switch (c) {
        case 0x2020:
        case 0x2021:
            return text('+');
        case 0x2022:
            return text('o');
        case 0x2024:
        case 0x2026:
        case 0x2027:
        case 0x2219:
            return text('.');
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return text(' ');
        case 0x2032:
            return text('\'');
        case 0x2033:
            return text('"');
        case 0x2039:
            return text('<');
        case 0x203A:
            return text('>');
        case 0x2044:
        case 0x2215:
            return text('/');
        case 0x2212:
            return text('-');
        case 0x2217:
            return text('*');
        case 0x2190:
            return text('<');
        case 0x2191:
            return text('^');
        case 0x2192:
            return graphic(0x68);
        case 0x2193:
            return graphic(0x6B);
        case 0x25C6:
        case 0x2666:
            return graphic(0x5E);
        default:
            return kUnknown;
    }
}

}  // namespace

NearestGlyph nearest_glyph(uint32_t code) {
    if (code >= kLatinFirst && code < kLatinFirst + kLatin.size()) {
        switch (code) {
            case 0xB1:
                return graphic(0x67);  // plus-minus
            case 0xB6:
                return graphic(0x7E);  // pilcrow
            case 0xF7:
                return graphic(0x6A);  // division sign
            default:
                return text(kLatin[code - kLatinFirst]);
        }
    }
    if (code >= 0x2500 && code <= 0x257F) return graphic(box_glyph(kBoxArms[code - 0x2500]));
    if (code >= 0x2580 && code <= 0x259F) return graphic(kBlocks[code - 0x2580]);
    if (combining(code) || no_width(code)) return kNone;
    return punctuation(code);
}

}  // namespace kestrel
