#include "ui/cell_glyph.h"

#include <array>

namespace kestrel {

namespace {

constexpr uint8_t kFirstGraphic = 0x5E;
constexpr uint8_t kLastGraphic = 0x7E;

// The graphics characters 5Eh-7Eh.
constexpr std::array<std::string_view, kLastGraphic - kFirstGraphic + 1> kGraphics = {
    "\u25C6",  // 5Eh diamond
    "\u2588",  // 5Fh solid block
    "\u2502",  // 60h vertical line
    "\u2500",  // 61h horizontal line
    "\u253C",  // 62h crossing
    "\u2510",  // 63h upper-right corner
    "\u2518",  // 64h lower-right corner
    "\u2514",  // 65h lower-left corner
    "\u250C",  // 66h upper-left corner
    "\u00B1",  // 67h plus-minus
    "\u2192",  // 68h right arrow
    "\u2592",  // 69h shaded block
    "\u00F7",  // 6Ah division sign
    "\u2193",  // 6Bh down arrow
    "\u2597",  // 6Ch lower-right quadrant
    "\u2596",  // 6Dh lower-left quadrant
    "\u2598",  // 6Eh upper-left quadrant
    "\u259D",  // 6Fh upper-right quadrant
    "\u2580",  // 70h upper half block
    "\u2590",  // 71h right half block
    "\u25E5",  // 72h upper-right triangle
    "\u252C",  // 73h top tee
    "\u2524",  // 74h right tee
    "\u2534",  // 75h bottom tee
    "\u251C",  // 76h left tee
    "\u2573",  // 77h diagonal cross
    "\u2571",  // 78h diagonal rising
    "\u2572",  // 79h diagonal falling
    "\u2594",  // 7Ah top scan line
    "\u2581",  // 7Bh bottom scan line
    "\u258F",  // 7Ch left scan line
    "\u2595",  // 7Dh right scan line
    "\u00B6",  // 7Eh pilcrow
};

// The control pictures U+2400-U+241F and U+2421 (DEL), three bytes of UTF-8 each.
constexpr std::array<char[4], 33> make_control_pictures() {
    std::array<char[4], 33> pictures{};
    for (int n = 0; n < 33; ++n) {
        int code = n < 32 ? 0x2400 + n : 0x2421;
        pictures[n][0] = static_cast<char>(0xE0 | (code >> 12));
        pictures[n][1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        pictures[n][2] = static_cast<char>(0x80 | (code & 0x3F));
    }
    return pictures;
}
constexpr auto kControlPictures = make_control_pictures();

constexpr std::array<char, 128> make_ascii() {
    std::array<char, 128> ascii{};
    for (int c = 0; c < 128; ++c)
        ascii[c] = static_cast<char>(c);
    return ascii;
}
constexpr auto kAscii = make_ascii();

std::string_view control_picture(int n) {
    return {kControlPictures[n], 3};
}

}  // namespace

std::string_view cell_glyph(const Cell& cell) {
    if (cell.flags & kCellControlGlyph) {
        int n = cell.ch - 0x20;
        if (n >= 0 && n <= 32) return control_picture(n);
        return "\uFFFD";  // past the end of the control glyph table
    }
    const uint8_t ch = cell.ch & 0x7F;
    if ((cell.flags & kCellGraphics) && ch >= kFirstGraphic && ch <= kLastGraphic)
        return kGraphics[ch - kFirstGraphic];
    if (ch < 0x20) return control_picture(ch);
    if (ch == 0x7F) return control_picture(32);
    return {&kAscii[ch], 1};
}

}  // namespace kestrel
