// The picture on the user's terminal: the device attributes answer that chooses sixel, the 4:3
// layout on terminals of several sizes, the braille dots, and what a frame sends.
#include <gtest/gtest.h>

#include "ui/key_decoder.h"
#include "ui/picture_renderer.h"

namespace kestrel::testing {
namespace {

TEST(PictureRenderer, TheDeviceAttributesAnswerIsTakenOutOfTheKeys) {
    struct Case {
        const char* input;
        bool answered, sixel;
        const char* keys;
    } cases[] = {
        {"\x1b[?63;1;2;4;6;9;15;16;22;28c", true, true, ""},  // xterm -ti vt340
        {"\x1b[?1;2c", true, false, ""},                      // a VT100 answer
        {"a\x1b[?62;4cb", true, true, "ab"},
        {"\x1b[?62;4\x1bOP", false, false, "\x1bS"},  // broken off; F1 still decodes
        {"\x1b[?4h", false, false, ""},               // not an answer
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        std::string keys;
        const std::string input = c.input;
        decoder.feed(reinterpret_cast<const uint8_t*>(input.data()), input.size(), 0, keys);
        EXPECT_EQ(decoder.attributes_answered(), c.answered) << c.input;
        EXPECT_EQ(decoder.has_attribute(4), c.sixel) << c.input;
        EXPECT_EQ(keys, c.keys) << c.input;
    }
}

TEST(PictureRenderer, TheBiggest4By3AreaOfTheTerminal) {
    struct Case {
        PictureRenderer::Kind kind;
        int cols, rows, width_px, height_px;
        PictureRenderer::Layout layout;
    } cases[] = {
        // Braille dots are square in a cell twice as tall as wide.
        {PictureRenderer::Kind::Braille, 80, 25, 0, 0, {132, 98, 66, 25}},
        {PictureRenderer::Kind::Braille, 100, 30, 0, 0, {160, 120, 80, 30}},
        {PictureRenderer::Kind::Braille, 200, 30, 0, 0, {160, 120, 80, 30}},
        // Cells of 6x13 pixels: the dots are 3 wide and 3.25 high.
        {PictureRenderer::Kind::Braille, 80, 25, 480, 325, {144, 99, 72, 25}},
        // Sixel keeps the last row free.
        {PictureRenderer::Kind::Sixel, 80, 25, 480, 325, {416, 312, 70, 24}},
        {PictureRenderer::Kind::Sixel, 80, 25, 0, 0, {640, 480, 64, 24}},
    };
    for (const Case& c : cases) {
        PictureRenderer r;
        r.set_kind(c.kind);
        r.resize(c.cols, c.rows, c.width_px, c.height_px);
        const PictureRenderer::Layout l = r.layout();
        EXPECT_EQ(l.width, c.layout.width) << c.cols << "x" << c.rows;
        EXPECT_EQ(l.height, c.layout.height) << c.cols << "x" << c.rows;
        EXPECT_EQ(l.cols, c.layout.cols) << c.cols << "x" << c.rows;
        EXPECT_EQ(l.rows, c.layout.rows) << c.cols << "x" << c.rows;
    }
}

TEST(PictureRenderer, BrailleDots) {
    GrayImage image{4, 8, std::vector<uint8_t>(32, 0)};
    auto set = [&](int x, int y) { image.pixels[static_cast<size_t>(y) * 4 + x] = 255; };
    set(0, 0);  // dot 1
    set(0, 3);  // dot 7
    set(1, 3);  // dot 8
    set(2, 1);  // the second cell's dot 2
    set(3, 6);  // the cell below on the right: dot 6
    const auto rows = PictureRenderer::braille_rows(image, {4, 8, 2, 2});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "\u28C1\u2802");
    EXPECT_EQ(rows[1], "\u2800\u2820");
}

TEST(PictureRenderer, FramesSendWhatChanged) {
    PictureRenderer r;
    r.resize(100, 30, 0, 0);  // 160x120 dots, 4 picture pixels across and 1.9 down each
    ScreenPicture p;
    std::string out;
    r.draw(p, out);
    EXPECT_EQ(out.substr(0, 17), "\x1b[0m\x1b[H\x1b[2J\x1b[?25l");
    out.clear();
    r.draw(p, out);
    EXPECT_EQ(out, "");
    p.line(224)[0] = 0x80;  // the bottom left pixel: the last row only
    r.draw(p, out);
    EXPECT_EQ(out.substr(0, 7), "\x1b[30;1H");
    EXPECT_EQ(out.find("\x1b[", 1), std::string::npos);

    r.set_kind(PictureRenderer::Kind::Sixel);
    out.clear();
    r.draw(p, out);
    EXPECT_NE(out.find("\x1b[?80h\x1b[H\x1bP"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
    out.clear();
    r.leave(out);
    EXPECT_EQ(out, "\x1b[?80l\x1b[0m\x1b[H\x1b[2J");
}

}  // namespace
}  // namespace kestrel::testing
