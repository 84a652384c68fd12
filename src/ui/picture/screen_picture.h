#pragma once
// The picture of the Z-100 screen as its monitor shows it: 640x225 pixels, the console's 25
// rows of 8x9 cells (the screen font, reverse video, graphics characters, control glyphs, the
// 25th line while it is on, the cursor when asked for) OR-ed with the graphics plane. Every
// front end that draws pixels (sixel or braille on the user's terminal, a window, image files)
// starts from it.

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/console.h"
#include "platform/glyph_table.h"
#include "platform/screen.h"
#include "platform/video_memory.h"

namespace kestrel {

struct ScreenPicture {
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 225;
    static constexpr int kStride = kWidth / 8;

    // One bit a pixel, set = lit; the top scan line first, 80 bytes a line, bit 7 leftmost.
    std::array<uint8_t, kStride * kHeight> bits{};

    const uint8_t* line(int y) const { return &bits[static_cast<size_t>(y) * kStride]; }
    uint8_t* line(int y) { return &bits[static_cast<size_t>(y) * kStride]; }
    bool lit(int x, int y) const { return line(y)[x >> 3] & (0x80 >> (x & 7)); }
    friend bool operator==(const ScreenPicture&, const ScreenPicture&) = default;
};

// The lines of the picture (0 to 224) that differ between two pictures.
using PictureLines = std::bitset<ScreenPicture::kHeight>;
PictureLines changed_lines(const ScreenPicture& a, const ScreenPicture& b);

// The whole screen. `control_glyphs` is the table of the cells marked kCellControlGlyph.
void compose_screen_picture(const Screen& screen, const GlyphTable* control_glyphs,
                            const VideoMemory& video, bool with_cursor, ScreenPicture& out);
inline void compose_screen_picture(const Console& console, const VideoMemory& video,
                                   bool with_cursor, ScreenPicture& out) {
    compose_screen_picture(console.screen(), console.control_glyph_table(), video, with_cursor,
                           out);
}

// The graphics plane alone: what the 4010 drew.
void plane_picture(const VideoMemory& video, ScreenPicture& out);
bool plane_is_blank(const VideoMemory& video);

// A picture with a byte a pixel, 0 dark and 255 lit, rows from the top.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The picture at any size: made bigger each pixel is the nearest one of the picture, made
// smaller a pixel is lit when any of those it stands for is.
void scale_picture(const ScreenPicture& picture, int width, int height, GrayImage& out);
// The Z-100 shows its 640x225 pixels on a 4:3 screen, a pixel about 2.4 times as tall as wide:
// the picture `width` pixels wide and three quarters of that high.
inline void scale_to_4_3(const ScreenPicture& picture, int width, GrayImage& out) {
    scale_picture(picture, width, width * 3 / 4, out);
}

}  // namespace kestrel
