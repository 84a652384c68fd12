/*
 * Builds one-bit pictures of the screen and scales them to images of other sizes. Composing takes
 * each cell through cell_rows to nine glyph bytes, applies reverse video and the cursor, then ORs
 * in the plane's byte for the same place. Apart from control glyphs, the bitmaps come from one
 * table, built on first use from the characters cell_glyph gives: the font supplies them, and
 * drawn shapes fill in for some graphics it lacks. The remaining functions compare two pictures or
 * read the plane alone.
 */
#include "ui/picture/screen_picture.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ui/cell_glyph.h"
#include "ui/picture/screen_font.h"

namespace kestrel {

namespace {

constexpr int kCellRows = VideoMemory::kScanLinesPerRow;
// Graphics cells have glyphs of their own for 0x5E to 0x7E, 33 in all; other codes fall back to
// the text glyph.
constexpr uint8_t kFirstGraphic = 0x5E;
constexpr int kGraphicsCount = 0x7F - kFirstGraphic;

using Glyph = std::array<uint8_t, kCellRows>;

// Decodes the first character of UTF-8 up to three bytes long; empty, cut short or four-byte input
// gives 0. E2 96 94 becomes 0x2000 | 0x580 | 0x14 = 0x2594.
uint32_t first_code(std::string_view utf8) {
    const auto b = [&](size_t i) { return static_cast<uint8_t>(utf8[i]); };
    if (utf8.empty()) return 0;
    if (b(0) < 0x80) return b(0);
    if ((b(0) & 0xE0) == 0xC0 && utf8.size() >= 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if ((b(0) & 0xF0) == 0xE0 && utf8.size() >= 3)
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return 0;
}

// Graphics characters the font lacks, drawn to fill the whole cell.
Glyph drawn_graphic(uint32_t code) {
    Glyph g{};
    const auto rows = [&g](int from, int to, uint8_t bits) {
        for (int r = from; r < to; ++r)
            g[r] = bits;
    };
    switch (code) {
        case 0x2594:
            rows(0, 1, 0xFF);
            break;  // top scan line
        case 0x2581:
            rows(8, 9, 0xFF);
            break;  // bottom scan line
        case 0x258F:
            rows(0, 9, 0x80);
            break;  // left scan line
        case 0x2595:
            rows(0, 9, 0x01);
            break;  // right scan line
        // Nine rows do not halve: the lower quadrants take rows 4 to 8 and the upper ones 0 to 3,
        // so they meet without a gap or an overlap.
        case 0x2596:
            rows(4, 9, 0xF0);
            break;  // lower-left quadrant
        case 0x2597:
            rows(4, 9, 0x0F);
            break;  // lower-right quadrant
        case 0x2598:
            rows(0, 4, 0xF0);
            break;  // upper-left quadrant
        case 0x259D:
            rows(0, 4, 0x0F);
            break;    // upper-right quadrant
        case 0x25E5:  // upper-right triangle
            // Each row is cut further from the left: row 0 is 0xFF, row 4 shifts by 32 / 9 = 3 to
            // 0x1F, row 8 by 7 to 0x01.
            for (int r = 0; r < kCellRows; ++r)
                g[r] = static_cast<uint8_t>(0xFF >> (r * 8 / kCellRows));
            break;
        default:
            break;
    }
    return g;
}

// A character the font lacks comes out blank unless it is a graphic that drawn_graphic knows. With
// a font 8 rows high, row 8 of a vertical line is a copy of row 7.
Glyph font_glyph(uint32_t code, bool graphic) {
    const uint8_t* rows = screen_font_glyph(code);
    if (!rows) return graphic ? drawn_graphic(code) : Glyph{};
    Glyph g;
    std::copy(rows, rows + kCellRows, g.begin());
    // Lines and blocks reach down to the next cell: the rows below the font's repeat its last.
    if (graphic && code >= 0x2500 && code <= 0x259F)
        for (int r = std::max(kScreenFontHeight, 1); r < kCellRows; ++r)
            g[r] = g[r - 1];
    return g;
}

// Ready bitmaps, indexed by the 7-bit character for text and by its distance from kFirstGraphic
// for graphics.
struct Glyphs {
    Glyph text[128];
    Glyph graphics[kGraphicsCount];
};

// The glyph of every cell is the font's glyph of the character that the text front ends show.
const Glyphs& glyphs() {
    // Built once, on the first call; later calls only return the reference.
    static const Glyphs set = [] {
        Glyphs s;
        for (int c = 0; c < 128; ++c)
            s.text[c] = font_glyph(first_code(cell_glyph(Cell{static_cast<uint8_t>(c), 0})), false);
        for (int i = 0; i < kGraphicsCount; ++i) {
            const Cell cell{static_cast<uint8_t>(kFirstGraphic + i), kCellGraphics};
            s.graphics[i] = font_glyph(first_code(cell_glyph(cell)), true);
        }
        return s;
    }();
    return set;
}

// Returns nine rows that belong to the control glyph table or to static data, so the caller must
// not keep them longer than that table. Entry 0 of the table is for character 0x20; without a
// table, or with a number outside it, the cell is blank.
const uint8_t* cell_rows(const Cell& cell, const GlyphTable* control_glyphs) {
    static const Glyph blank{};
    if (cell.flags & kCellControlGlyph) {
        const int n = cell.ch - 0x20;
        if (control_glyphs && control_glyphs->glyphs && n >= 0 && n < control_glyphs->count)
            return control_glyphs->glyphs[n];
        return blank.data();
    }
    // Dropping bit 7 keeps the index within the 128 text glyphs.
    const uint8_t ch = cell.ch & 0x7F;
    if ((cell.flags & kCellGraphics) && ch >= kFirstGraphic && ch < 0x7F)
        return glyphs().graphics[ch - kFirstGraphic].data();
    return glyphs().text[ch].data();
}

}  // namespace

void compose_screen_picture(const Screen& screen, const GlyphTable* control_glyphs,
                            const VideoMemory& video, bool with_cursor, ScreenPicture& out) {
    static const Cell blank_cell{};
    for (int row = 0; row < Screen::kRows; ++row) {
        // A disabled 25th line is drawn from blank cells, so pixels of the plane still show there.
        const bool shown = row != Screen::kStatusRow || screen.line25_enabled;
        const Cell* cells = screen.row(row);
        for (int col = 0; col < Screen::kCols; ++col) {
            const Cell& cell = shown ? cells[col] : blank_cell;
            const uint8_t* rows = cell_rows(cell, control_glyphs);
            const uint8_t invert = (cell.flags & kCellReverse) ? 0xFF : 0x00;
            const bool cursor = with_cursor && screen.cursor_visible && shown &&
                                row == screen.cursor_row && col == screen.cursor_col;
            for (int s = 0; s < kCellRows; ++s) {
                uint8_t bits = rows[s] ^ invert;
                // The cursor inverts after reverse video, so it stands out on a reversed cell too.
                // Unless it is a block, it takes only the cell's last scan line.
                if (cursor && (screen.block_cursor || s == kCellRows - 1)) bits ^= 0xFF;
                const int y = row * kCellRows + s;
                out.line(y)[col] = bits | video.scan_line(y)[col];
            }
        }
    }
}

PictureLines changed_lines(const ScreenPicture& a, const ScreenPicture& b) {
    PictureLines lines;
    for (int y = 0; y < ScreenPicture::kHeight; ++y)
        lines[y] = std::memcmp(a.line(y), b.line(y), ScreenPicture::kStride) != 0;
    return lines;
}

void plane_picture(const VideoMemory& video, ScreenPicture& out) {
    for (int y = 0; y < ScreenPicture::kHeight; ++y)
        std::memcpy(out.line(y), video.scan_line(y), ScreenPicture::kStride);
}

bool plane_is_blank(const VideoMemory& video) {
    for (int y = 0; y < ScreenPicture::kHeight; ++y) {
        const uint8_t* line = video.scan_line(y);
        if (std::any_of(line, line + ScreenPicture::kStride, [](uint8_t b) { return b != 0; }))
            return false;
    }
    return true;
}

// Each pixel covers a range of the picture's pixels, at least one: made bigger it is the
// nearest one, made smaller it is lit when any of its range is, so that no line is lost.
void scale_picture(const ScreenPicture& picture, int width, int height, GrayImage& out) {
    out.width = width;
    out.height = height;
    // Sizes and clears the image, so `out` can be used again for another size.
    out.pixels.assign(static_cast<size_t>(width) * height, 0);
    // Gives the half-open range of source pixels behind pixel i, multiplied in 64 bits against
    // overflow. From 640 to 1280, pixels 2 and 3 both get {1, 2}, pixel 2 only through the minimum
    // of one; from 640 to 320, pixel 5 gets {10, 12}.
    const auto range = [](int i, int size, int source) {
        const int from = static_cast<int>(static_cast<int64_t>(i) * source / size);
        const int to = static_cast<int>(static_cast<int64_t>(i + 1) * source / size);
        return std::pair<int, int>{from, std::max(to, from + 1)};
    };
    // The column ranges are the same for each row, so they are worked out once.
    std::vector<std::pair<int, int>> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[x] = range(x, width, ScreenPicture::kWidth);
    for (int y = 0; y < height; ++y) {
        const auto [y0, y1] = range(y, height, ScreenPicture::kHeight);
        uint8_t* row = &out.pixels[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            bool lit = false;
            for (int sy = y0; sy < y1 && !lit; ++sy)
                for (int sx = columns[x].first; sx < columns[x].second && !lit; ++sx)
                    lit = picture.lit(sx, sy);
            row[x] = lit ? 255 : 0;
        }
    }
}

}  // namespace kestrel
