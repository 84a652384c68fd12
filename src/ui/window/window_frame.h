#pragma once
// What a window shows, in pixels: the screen picture scaled to 4:3 as scale_picture() scales it
// (nearest neighbour, each Z-100 pixel a whole number of window pixels across where the window
// is wide enough; smaller than 640 wide, no line is lost), centred
// on black, and under it a status strip of one text row in the screen font, dim. Pure logic:
// the window front end hands the pixels to SDL.

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/picture/screen_colour.h"
#include "ui/picture/screen_picture.h"

namespace kestrel {

// Where the picture and its strip go in a window of `width` x `height` pixels.
struct WindowLayout {
    int width = 0;
    int height = 0;
    int x = 0;  // the picture's top left
    int y = 0;
    int picture_width = 0;
    int picture_height = 0;  // three quarters of its width
    int strip_height = 0;    // one of the picture's 25 text rows, right under it
};

// The picture as wide as the largest multiple of 640 that fits with its strip, or the largest
// 4:3 picture that fits when not even 640 does.
WindowLayout window_layout(int width, int height);
// The size of a window whose picture is `scale` times 640 pixels wide.
WindowLayout window_layout_for_scale(int scale);

// The status strip's text in the screen font: 80 cells of 8x9, one bit a pixel as in a
// ScreenPicture.
struct StripPicture {
    static constexpr int kLines = 9;
    std::array<uint8_t, ScreenPicture::kStride * kLines> bits{};
};
// The first 80 characters of `text` (ASCII; others show as their glyph, see cell_glyph.h).
void compose_strip(std::string_view text, StripPicture& out);

// Pixels to paint into: `width` x `height`, `pitch` pixels from the start of a row to the next.
struct PixelTarget {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

// Window rows [first, last) that a paint changed.
struct RowSpan {
    int first;
    int last;
};

class FramePainter {
  public:
    // Paints the whole window. `inverted` swaps lit and dark in the picture (the bell's flash).
    void paint(const ScreenPicture& picture, const StripPicture& strip, const WindowLayout& layout,
               const FramePalette& palette, bool inverted, PixelTarget target);
    // Paints again only the window rows that show the picture's `lines`, and appends them to
    // `spans`; the rest of the window is left as the last paint left it.
    void paint_lines(const ScreenPicture& picture, const PictureLines& lines,
                     const WindowLayout& layout, const FramePalette& palette, bool inverted,
                     PixelTarget target, std::vector<RowSpan>& spans);

  private:
    void paint_scaled(const uint8_t* bits, int lines, int x0, int y0, int width, int height,
                      uint32_t on, uint32_t off, PixelTarget target, const PictureLines* only,
                      std::vector<RowSpan>* spans);

    std::vector<std::pair<int, int>> columns_;  // the source pixels of each window column
};

// A window's pixels of its own, for tests and for windows whose pixels are not 32-bit RGB.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // rows from the top, `width` pixels each
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Sized to the layout's window; the target to paint into.
    PixelTarget target(const WindowLayout& layout);
};

// The whole window painted into `out`.
void paint_frame(const ScreenPicture& picture, const StripPicture& strip,
                 const WindowLayout& layout, const FramePalette& palette, bool inverted,
                 Frame& out);

}  // namespace kestrel
