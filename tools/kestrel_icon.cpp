// Build tool: draws kestrel's icon, a Z-100 monitor whose screen shows a "K" and the cursor in
// the screen font, on a grid of 32x32 pixels. Writes it as an SVG of squares (sharp at any
// size) and as PNGs of whole multiples of the grid.
//
//   kestrel_icon OUT.svg [SIZE OUT.png]...
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ui/picture/screen_font.h"

namespace {

// draw_icon paints one array of colours, later shapes covering earlier ones, and main hands the
// finished grid to write_svg and then to write_png for each requested size. The writers only read
// the grid, so a change to the drawing shows in both formats. Drawing comes first, so a glyph
// missing from the font ends the program before an output file is opened. Grids are indexed row
// first, from the top left.
constexpr int kGrid = 32;

struct Colour {
    unsigned char r, g, b, a;
};
// Alpha 0 marks an empty pixel: write_svg leaves it out and write_png stores it as transparent.
constexpr Colour kClear{0, 0, 0, 0};
constexpr Colour kOutline{0x3a, 0x37, 0x30, 0xff};
constexpr Colour kCase{0xd8, 0xd2, 0xc2, 0xff};
constexpr Colour kShade{0xa8, 0xa1, 0x8e, 0xff};
constexpr Colour kScreen{0x10, 0x12, 0x10, 0xff};
constexpr Colour kText{0xf0, 0xf0, 0xea, 0xff};

using Grid = std::array<std::array<Colour, kGrid>, kGrid>;

// Both corners are included, so 1 to 30 covers 30 pixels. Nothing is clipped: coordinates must lie
// in 0 to kGrid - 1.
void fill(Grid& g, int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            g[y][x] = c;
}

// An outlined rectangle whose corner pixels show what lies around it.
void rounded_box(Grid& g, int x0, int y0, int x1, int y1, Colour inside, Colour around) {
    fill(g, x0, y0, x1, y1, kOutline);
    fill(g, x0 + 1, y0 + 1, x1 - 1, y1 - 1, inside);
    for (int x : {x0, x1})
        for (int y : {y0, y1})
            g[y][x] = around;
}

void glyph(Grid& g, uint32_t code, int x0, int y0) {
    const uint8_t* rows = kestrel::screen_font_glyph(code);
    if (!rows) {
        std::fprintf(stderr, "kestrel_icon: the screen font has no U+%04X\n", code);
        std::exit(1);
    }
    // The highest bit is the leftmost pixel: a row of 0x81 sets x0 and x0 + 7. Zero bits leave the
    // background as it was.
    for (int y = 0; y < kestrel::kScreenFontHeight; ++y)
        for (int x = 0; x < 8; ++x)
            if (rows[y] & (0x80 >> x)) g[y0 + y][x0 + x] = kText;
}

Grid draw_icon() {
    Grid g{};
    rounded_box(g, 1, 1, 30, 26, kCase, kClear);  // the monitor
    fill(g, 2, 23, 29, 25, kShade);               // its chin
    // Must follow the case, which would otherwise cover it; its corners take the case's colour
    // because they lie on the case.
    rounded_box(g, 3, 3, 28, 22, kScreen, kCase);
    glyph(g, 'K', 6, 6);
    glyph(g, '_', 14, 7);                           // the cursor, on the K's baseline
    rounded_box(g, 7, 27, 24, 30, kShade, kClear);  // the keyboard
    return g;
}

std::string hex(Colour c) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
    return s;
}

bool write_svg(const std::string& path, const Grid& g) {
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kGrid * 4 << "\" height=\""
        << kGrid * 4 << "\" viewBox=\"0 0 " << kGrid << ' ' << kGrid
        << "\" shape-rendering=\"crispEdges\">\n"
        << "<title>kestrel</title>\n";
    // One run of equal pixels in a row is one rectangle.
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid;) {
            const Colour c = g[y][x];
            int end = x + 1;
            // hex drops alpha, so alpha is compared separately. In row 1 the outline runs from x =
            // 2 to 29, so end stops at 30 and one rectangle of width 28 is written.
            while (end < kGrid && hex(g[y][end]) == hex(c) && g[y][end].a == c.a)
                ++end;
            if (c.a)
                out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x
                    << "\" height=\"1\" fill=\"" << hex(c) << "\"/>\n";
            x = end;
        }
    }
    out << "</svg>\n";
    return static_cast<bool>(out);
}

// Enlarges by repeating pixels: at size 64, scale is 2 and output pixels 62 and 63 both take grid
// pixel 31. size must be a positive multiple of kGrid, as main checks; 40 would give scale 1 and
// read past the grid.
bool write_png(const std::string& path, const Grid& g, int size) {
    const int scale = size / kGrid;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handler given, libpng reports a failure by jumping back to this setjmp, so
    // failed setup and failed writes share one cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Colour c = g[y / scale][x / scale];
            unsigned char* p = &row[static_cast<size_t>(x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: kestrel_icon OUT.svg [SIZE OUT.png]...\n");
        return 2;
    }
    const Grid icon = draw_icon();
    if (!write_svg(argv[1], icon)) {
        std::fprintf(stderr, "kestrel_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const int size = std::atoi(argv[i]);
        // atoi gives 0 for text that is no number, which the first test rejects. Files of earlier
        // pairs are already written when a later size fails.
        if (size < kGrid || size % kGrid != 0) {
            std::fprintf(stderr, "kestrel_icon: %s is no multiple of %d\n", argv[i], kGrid);
            return 2;
        }
        if (!write_png(argv[i + 1], icon, size)) {
            std::fprintf(stderr, "kestrel_icon: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
