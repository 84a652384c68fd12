/*
 * Turns captured window pixels back into one-bit pictures, and those into text. A PPM becomes an
 * RgbImage, read_back samples one image pixel for each source pixel, and row_text looks up each
 * cell of 8 by 9 pixels in the table from font_cells. That table is drawn with the program's own
 * Console and compose_screen_picture, so it follows the font they use. A PPM that cannot be parsed
 * gives an empty image, which reads as dark pixels and so as empty text.
 */
#include "support/window_pixels.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/console.h"
#include "support/shell_command.h"

namespace kestrel::testing {

namespace {

using CellBits = std::array<uint8_t, 9>;

bool lit_pixel(uint32_t rgb) {
    // The OR of the channels reaches 0x40 exactly when at least one channel does: 0x400000 is lit,
    // 0x3F3F3F is dark.
    return ((rgb >> 16 & 0xFF) | (rgb >> 8 & 0xFF) | (rgb & 0xFF)) >= 0x40;
}

// The first of the `size` pixels that show source pixel `s` of `source_size`.
int first_pixel(int s, int size, int source_size) {
    // Rounds s * size / source_size up: with 640 source pixels shown in 1000, source pixel 1
    // starts at (1000 + 639) / 640 = 2.
    return static_cast<int>((static_cast<int64_t>(s) * size + source_size - 1) / source_size);
}

// Source lines `lines` tall shown in `width` x `height` at (x0, y0), back to bits.
void read_back(const RgbImage& image, int x0, int y0, int width, int height, int lines,
               uint8_t* bits) {
    std::memset(bits, 0, static_cast<size_t>(lines) * ScreenPicture::kStride);
    for (int sy = 0; sy < lines; ++sy) {
        const int y = y0 + first_pixel(sy, height, lines);
        for (int sx = 0; sx < ScreenPicture::kWidth; ++sx) {
            const int x = x0 + first_pixel(sx, width, ScreenPicture::kWidth);
            // A sample past the right or lower edge leaves its bit at 0. The leftmost pixel is the
            // top bit, so sx = 10 sets 0x20 in byte 1.
            if (x < image.width && y < image.height && lit_pixel(image.at(x, y)))
                bits[sy * ScreenPicture::kStride + sx / 8] |= static_cast<uint8_t>(0x80 >> sx % 8);
        }
    }
}

CellBits cell_bits(const uint8_t* bits, int row, int col) {
    CellBits c;
    for (int s = 0; s < 9; ++s)
        c[s] = bits[(row * 9 + s) * ScreenPicture::kStride + col];
    return c;
}

// The cell pattern of every printable character, in normal and reverse video.
const std::map<CellBits, char>& font_cells() {
    static const std::map<CellBits, char> cells = [] {
        std::map<CellBits, char> m;
        VideoMemory video;
        Console console(video);
        std::string text = "\x1Bv\x1BH";  // wrapping at the end of the row
        for (int c = 0x21; c < 0x7F; ++c)
            text += static_cast<char>(c);
        for (char c : text)
            console.put(static_cast<uint8_t>(c));
        ScreenPicture picture;
        compose_screen_picture(console, video, false, picture);
        // The 94 characters run on from the top left, 80 to a row: i = 80 is row 1, column 0, and
        // stands for 'q'.
        for (int i = 0; i < 0x7F - 0x21; ++i) {
            CellBits c = cell_bits(picture.bits.data(), i / 80, i % 80);
            // emplace keeps an entry that is already there, so when two patterns coincide the
            // earlier character wins.
            m.emplace(c, static_cast<char>(0x21 + i));
            for (uint8_t& b : c)
                b = static_cast<uint8_t>(~b);
            m.emplace(c, static_cast<char>(0x21 + i));
        }
        // Assignment replaces whatever the loop stored, so a wholly dark or wholly lit cell reads
        // as a space.
        m[CellBits{}] = ' ';
        CellBits full;
        full.fill(0xFF);
        m[full] = ' ';
        return m;
    }();
    return cells;
}

std::string row_text(const uint8_t* bits, int row) {
    std::string text;
    for (int col = 0; col < 80; ++col) {
        auto found = font_cells().find(cell_bits(bits, row, col));
        text += found == font_cells().end() ? '?' : found->second;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

}  // namespace

RgbImage parse_ppm(const std::string& ppm) {
    RgbImage image;
    std::istringstream in(ppm);
    // The header's words, past comments.
    auto word = [&in]() {
        std::string w;
        while (in >> w && w[0] == '#')
            std::getline(in, w);
        return w;
    };
    const std::string magic = word();
    image.width = std::atoi(word().c_str());
    image.height = std::atoi(word().c_str());
    const int maxval = std::atoi(word().c_str());
    if (magic != "P6" || maxval != 255 || image.width <= 0 || image.height <= 0) return {};
    // Exactly one whitespace byte parts the header from the pixels; skipping more could swallow
    // pixel bytes that happen to equal a blank or newline.
    in.get();
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()),
            static_cast<std::streamsize>(image.rgb.size()));
    if (!in) return {};
    return image;
}

RgbImage read_image(const std::string& path) {
    // The depth of 8 gives the maximum value of 255 that parse_ppm insists on. If convert prints
    // nothing, the magic word is missing and the image comes back empty.
    return parse_ppm(run_shell("convert " + shell_quote(path) + " -depth 8 ppm:- 2>/dev/null"));
}

ScreenPicture picture_in(const RgbImage& image, const WindowLayout& layout) {
    ScreenPicture picture;
    read_back(image, layout.x, layout.y, layout.picture_width, layout.picture_height,
              ScreenPicture::kHeight, picture.bits.data());
    return picture;
}

std::string strip_text_in(const RgbImage& image, const WindowLayout& layout) {
    StripPicture strip;
    read_back(image, layout.x, layout.y + layout.picture_height, layout.picture_width,
              layout.strip_height, StripPicture::kLines, strip.bits.data());
    return row_text(strip.bits.data(), 0);
}

std::vector<std::string> rows_in(const ScreenPicture& picture) {
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row)
        rows.push_back(row_text(picture.bits.data(), row));
    return rows;
}

}  // namespace kestrel::testing
