/*
 * Turns one-bit pictures into the 32-bit pixels of a window. A layout is worked out from the
 * window's size first; the picture and the status strip then go through the same scaler, which
 * maps each window row and column back to the source pixels it stands for. A partial paint builds
 * on the pixels of an earlier one, so it needs the same layout, colours and inversion as that
 * paint.
 */
#include "ui/window/window_frame.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/screen.h"
#include "platform/video_memory.h"

namespace kestrel {

namespace {

constexpr int kTextRows = Screen::kRows;

// The source pixels [first, second) that pixel i of `size` stands for, as scale_picture() takes
// them: one, the nearest, when the picture is made bigger; all it covers when made smaller.
std::pair<int, int> source_range(int i, int size, int source) {
    // From 640 to 320 pixels, pixel 5 covers [10, 12). From 640 to 1280, pixel 4 gives 2 and 2, an
    // empty range that the max below widens to [2, 3).
    const int from = static_cast<int>(static_cast<int64_t>(i) * source / size);
    const int to = static_cast<int>(static_cast<int64_t>(i + 1) * source / size);
    return {from, std::max(to, from + 1)};
}

// The strip counts in the vertical centring but not in the picture's own height. A picture 1280
// wide is 960 high with a strip of 38.
WindowLayout centred(int width, int height, int picture_width) {
    WindowLayout l;
    l.width = width;
    l.height = height;
    l.picture_width = picture_width;
    l.picture_height = picture_width * 3 / 4;
    l.strip_height = l.picture_height / kTextRows;
    l.x = (width - l.picture_width) / 2;
    l.y = (height - l.picture_height - l.strip_height) / 2;
    return l;
}

// The height of a picture `picture_width` wide with its strip.
int full_height(int picture_width) {
    const int h = picture_width * 3 / 4;
    return h + h / kTextRows;
}

}  // namespace

WindowLayout window_layout(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The width alone sets the first guess and the height lowers it. A window of 1920x1080 starts
    // at 3, needs 1497 rows, and settles at 2 with 998, leaving the picture at x 320, y 41.
    int scale = width / ScreenPicture::kWidth;
    while (scale > 0 && full_height(scale * ScreenPicture::kWidth) > height)
        --scale;
    if (scale > 0) return centred(width, height, scale * ScreenPicture::kWidth);
    // A width that is a multiple of 4 keeps the picture exactly 4:3.
    int picture_width = width & ~3;
    // In a window of 600x400 this steps down to 512, whose 384 lines and strip of 15 take 399
    // rows. It may reach 0 in a tiny window, and then nothing is painted but the background.
    while (picture_width > 0 && full_height(picture_width) > height)
        picture_width -= 4;
    return centred(width, height, picture_width);
}

WindowLayout window_layout_for_scale(int scale) {
    const int w = scale * ScreenPicture::kWidth;
    return centred(w, full_height(w), w);
}

// Borrows the screen's own composer: the text goes into the top row of a fresh screen, and the
// first 9 lines of the composed picture are the strip. The cursor is hidden so that it does not
// show up in the strip.
void compose_strip(std::string_view text, StripPicture& out) {
    static const VideoMemory blank_video;
    Screen screen;
    screen.cursor_visible = false;
    // The cast keeps bytes above 127 from becoming negative character codes.
    for (size_t i = 0; i < text.size() && i < static_cast<size_t>(Screen::kCols); ++i)
        screen.cell(0, static_cast<int>(i)).ch = static_cast<uint8_t>(text[i]);
    ScreenPicture picture;
    compose_screen_picture(screen, nullptr, blank_video, false, picture);
    std::memcpy(out.bits.data(), picture.bits.data(), out.bits.size());
}

// The source, `lines` lines of 640 pixels, painted into width x height at (x0, y0): all of it,
// or only the rows that show a line of `only`.
void FramePainter::paint_scaled(const uint8_t* bits, int lines, int x0, int y0, int width,
                                int height, uint32_t on, uint32_t off, PixelTarget target,
                                const PictureLines* only, std::vector<RowSpan>* spans) {
    if (width <= 0 || height <= 0) return;
    // Worked out once for the whole paint, since the column ranges are the same in each row.
    columns_.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns_[x] = source_range(x, width, ScreenPicture::kWidth);
    // No source range equals this, so the first row painted is built from the source rather than
    // copied.
    std::pair<int, int> painted{-1, -1};
    const uint32_t* painted_row = nullptr;
    for (int y = 0; y < height; ++y) {
        const std::pair<int, int> source = source_range(y, height, lines);
        if (only) {
            bool wanted = false;
            // A row made smaller stands for several lines, and a change in one of them is enough
            // to repaint it.
            for (int sy = source.first; sy < source.second && !wanted; ++sy)
                wanted = (*only)[sy];
            if (!wanted) continue;
            // Spans end one past their last row, so a row that follows directly extends the span;
            // a gap starts a new one. A caller that gives `only` must give `spans` as well.
            if (!spans->empty() && spans->back().last == y0 + y)
                ++spans->back().last;
            else
                spans->push_back({y0 + y, y0 + y + 1});
        }
        uint32_t* row = &target.pixels[static_cast<size_t>(y0 + y) * target.pitch + x0];
        if (source == painted) {
            std::memcpy(row, painted_row, static_cast<size_t>(width) * sizeof *row);
            continue;
        }
        // The covered lines are ORed together, so a thin lit line survives when the picture is
        // made smaller.
        uint8_t line[ScreenPicture::kStride] = {};
        for (int sy = source.first; sy < source.second; ++sy)
            for (int b = 0; b < ScreenPicture::kStride; ++b)
                line[b] |= bits[static_cast<size_t>(sy) * ScreenPicture::kStride + b];
        for (int x = 0; x < width; ++x) {
            bool lit = false;
            // Bit 7 is the leftmost pixel: source pixel 10 is in byte 1 under mask 0x20.
            for (int sx = columns_[x].first; sx < columns_[x].second && !lit; ++sx)
                lit = line[sx >> 3] & (0x80 >> (sx & 7));
            row[x] = lit ? on : off;
        }
        painted = source;
        painted_row = row;
    }
}

void FramePainter::paint(const ScreenPicture& picture, const StripPicture& strip,
                         const WindowLayout& layout, const FramePalette& palette, bool inverted,
                         PixelTarget target) {
    // Clears the borders around the picture too, which the scaler does not touch. Pixels between
    // width and pitch are left alone.
    for (int y = 0; y < target.height; ++y)
        std::fill_n(&target.pixels[static_cast<size_t>(y) * target.pitch], target.width,
                    palette.dark);
    const uint32_t on = inverted ? palette.dark : palette.lit;
    const uint32_t off = inverted ? palette.lit : palette.dark;
    paint_scaled(picture.bits.data(), ScreenPicture::kHeight, layout.x, layout.y,
                 layout.picture_width, layout.picture_height, on, off, target, nullptr, nullptr);
    // The strip keeps its dim colour on dark even while the picture is inverted.
    paint_scaled(strip.bits.data(), StripPicture::kLines, layout.x,
                 layout.y + layout.picture_height, layout.picture_width, layout.strip_height,
                 palette.dim, palette.dark, target, nullptr, nullptr);
}

// Neither the strip nor the borders are repainted here, so a change of the strip's text needs a
// full paint().
void FramePainter::paint_lines(const ScreenPicture& picture, const PictureLines& lines,
                               const WindowLayout& layout, const FramePalette& palette,
                               bool inverted, PixelTarget target, std::vector<RowSpan>& spans) {
    const uint32_t on = inverted ? palette.dark : palette.lit;
    const uint32_t off = inverted ? palette.lit : palette.dark;
    paint_scaled(picture.bits.data(), ScreenPicture::kHeight, layout.x, layout.y,
                 layout.picture_width, layout.picture_height, on, off, target, &lines, &spans);
}

// The target points into `pixels`, so a later call that resizes the frame can leave it dangling.
PixelTarget Frame::target(const WindowLayout& layout) {
    width = layout.width;
    height = layout.height;
    pixels.resize(static_cast<size_t>(width) * height);
    return {pixels.data(), width, height, width};
}

void paint_frame(const ScreenPicture& picture, const StripPicture& strip,
                 const WindowLayout& layout, const FramePalette& palette, bool inverted,
                 Frame& out) {
    FramePainter painter;
    painter.paint(picture, strip, layout, palette, inverted, out.target(layout));
}

}  // namespace kestrel
