// The composed picture of the screen: text cells in the screen font, reverse video, graphics
// characters, control glyphs, the 25th line and the cursor, OR-ed with the graphics plane; the
// scaling to 4:3 and the image files.
#include <gtest/gtest.h>
#include <png.h>

#include <memory>

#include "platform/console.h"
#include "support/temp_dir.h"
#include "ui/picture/picture_files.h"
#include "ui/picture/screen_font.h"
#include "ui/picture/screen_picture.h"

namespace kestrel::testing {
namespace {

struct Screenful {
    VideoMemory video;
    Console console{video};
    void put(std::string_view bytes) {
        for (char c : bytes)
            console.put(static_cast<uint8_t>(c));
    }
    ScreenPicture picture(bool with_cursor = false) const {
        ScreenPicture p;
        compose_screen_picture(console, video, with_cursor, p);
        return p;
    }
};

constexpr std::array<uint8_t, 9> kBlankCell{};

// The 9 rows of the cell at (row, col).
std::array<uint8_t, 9> cell(const ScreenPicture& p, int row, int col) {
    std::array<uint8_t, 9> rows;
    for (int s = 0; s < 9; ++s)
        rows[s] = p.line(row * 9 + s)[col];
    return rows;
}

std::array<uint8_t, 9> font(uint32_t code) {
    std::array<uint8_t, 9> rows{};
    const uint8_t* g = screen_font_glyph(code);
    EXPECT_NE(g, nullptr) << code;
    if (g) std::copy(g, g + 9, rows.begin());
    return rows;
}

std::array<uint8_t, 9> inverted(std::array<uint8_t, 9> rows) {
    for (uint8_t& r : rows)
        r = static_cast<uint8_t>(~r);
    return rows;
}

TEST(ScreenPicture, CellsInTheScreenFont) {
    Screenful s;
    // A, reverse B, lower-case g with its descender, graphics vertical line and top scan line.
    s.put(
        "A\x1BpB\x1Bq"
        "g\x1B"
        "F`z\x1BG");
    const ScreenPicture p = s.picture();
    EXPECT_EQ(cell(p, 0, 0), font('A'));
    EXPECT_EQ(cell(p, 0, 1), inverted(font('B')));
    EXPECT_EQ(cell(p, 0, 2), font('g'));
    std::array<uint8_t, 9> line = font(0x2502);
    line[8] = line[7];  // lines reach down into the cell below
    EXPECT_EQ(cell(p, 0, 3), line);
    EXPECT_EQ(cell(p, 0, 4), (std::array<uint8_t, 9>{0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cell(p, 0, 5), kBlankCell);  // a blank
}

TEST(ScreenPicture, ControlGlyphsComeFromTheConsolesTable) {
    static const uint8_t glyphs[2][9] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}};
    static const GlyphTable table{glyphs, 2};
    Screenful s;
    s.console.set_font_base(&table);
    s.put("!");
    s.console.set_font_base(&kNormalFont);
    s.put("!");
    const ScreenPicture p = s.picture();
    EXPECT_EQ(cell(p, 0, 0), (std::array<uint8_t, 9>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(cell(p, 0, 1), font('!'));
}

TEST(ScreenPicture, TheStatusLineShowsOnlyWhileItIsOnAndTheCursorWhenAskedFor) {
    Screenful s;
    s.put("\x1Bx1\x1BY8 S\x1Bk");  // "S" on the 25th line, cursor after it
    s.put("\x1BY  ");              // cursor home, underline
    EXPECT_EQ(cell(s.picture(), 24, 0), font('S'));
    std::array<uint8_t, 9> underline{};
    underline[8] = 0xFF;
    EXPECT_EQ(cell(s.picture(true), 0, 0), underline);
    EXPECT_EQ(cell(s.picture(false), 0, 0), kBlankCell);
    s.put("\x1Bx4");  // block cursor
    EXPECT_EQ(cell(s.picture(true), 0, 0), inverted(kBlankCell));
    s.put("\x1Bx5");  // cursor off
    EXPECT_EQ(cell(s.picture(true), 0, 0), kBlankCell);
    s.put("\x1By1");
    EXPECT_EQ(cell(s.picture(), 24, 0), kBlankCell);
}

TEST(ScreenPicture, ThePlaneIsOredWithTheText) {
    Screenful s;
    s.put("A");
    EXPECT_TRUE(plane_is_blank(s.video));
    // A pixel in the 25th text row (bottom scan line) and one under the "A".
    s.video.plane()[24 * 0x800 + 8 * 0x80 + 79] = 0x01;
    s.video.plane()[0x80] = 0x80;
    EXPECT_FALSE(plane_is_blank(s.video));
    const ScreenPicture p = s.picture();
    EXPECT_TRUE(p.lit(639, 224));
    EXPECT_EQ(p.line(1)[0], font('A')[1] | 0x80);
    ScreenPicture plane;
    plane_picture(s.video, plane);
    EXPECT_TRUE(plane.lit(639, 224));
    EXPECT_TRUE(plane.lit(0, 1));
    EXPECT_FALSE(plane.lit(3, 1));  // no text in the plane alone
}

TEST(ScreenPicture, ScaledTo4By3EachScreenPixelIsAboutTwoAndAHalfTimesAsTallAsWide) {
    ScreenPicture p;
    p.line(0)[0] = 0x80;     // top left pixel
    p.line(224)[79] = 0x01;  // bottom right
    GrayImage image;
    scale_to_4_3(p, 1280, image);
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 960);
    // Top left: 2 columns, 5 rows (960 / 225 = 4.27); nothing beside it.
    EXPECT_EQ(image.at(0, 0), 255);
    EXPECT_EQ(image.at(1, 4), 255);
    EXPECT_EQ(image.at(2, 0), 0);
    EXPECT_EQ(image.at(0, 5), 0);
    EXPECT_EQ(image.at(1279, 959), 255);
    EXPECT_EQ(image.at(1277, 959), 0);
}

TEST(PictureFiles, PbmAndPngAsOtherProgramsReadThem) {
    ScreenPicture p;
    p.line(3)[10] = 0xA5;
    const std::string pbm = pbm_image(p);
    EXPECT_EQ(pbm.substr(0, 11), "P4\n640 225\n");
    ScreenPicture back;
    ASSERT_TRUE(read_pbm_image(pbm, back));
    EXPECT_EQ(back, p);
    EXPECT_FALSE(read_pbm_image(pbm.substr(0, 100), back));

    TempDir dir;
    GrayImage image;
    scale_picture(p, 640, 225, image);
    std::string error;
    ASSERT_TRUE(write_png_file(dir.file("p.png"), image, error)) << error;
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, dir.file("p.png").c_str()));
    read.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(read.width, 640u);
    ASSERT_EQ(read.height, 225u);
    EXPECT_EQ(pixels, image.pixels);
    EXPECT_FALSE(write_png_file(dir.file("no/such/dir.png"), image, error));
    EXPECT_NE(error.find("no/such/dir.png"), std::string::npos);
}

}  // namespace
}  // namespace kestrel::testing
