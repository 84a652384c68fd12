#pragma once
// Reading what a window shows: captures and image files as RGB pixels (through ImageMagick),
// the screen picture in the place the window's layout gives it, and its text read back through
// the screen font.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/picture/screen_picture.h"
#include "ui/window/window_frame.h"

namespace kestrel::testing {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows from the top, three bytes a pixel
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    }
};

// The image of a binary PPM (P6, depth 8); empty when `ppm` is none.
RgbImage parse_ppm(const std::string& ppm);
// An image file of any format ImageMagick reads.
RgbImage read_image(const std::string& path);

// The picture where `layout` puts it: a pixel is lit when it is not black.
ScreenPicture picture_in(const RgbImage& image, const WindowLayout& layout);
// The 80 cells of the strip under the picture, read back as text.
std::string strip_text_in(const RgbImage& image, const WindowLayout& layout);

// The 25 rows of a picture read back as text through the screen font (normal or reverse video),
// trailing blanks trimmed; a cell that shows no character of the font is '?'.
std::vector<std::string> rows_in(const ScreenPicture& picture);

}  // namespace kestrel::testing
