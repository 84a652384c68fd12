// The picture on the user's terminal: the device attributes answer that chooses sixel, the 4:3
// layout on terminals of several sizes, the braille dots, and what a frame sends.
#include <gtest/gtest.h>

#include "ui/tty/key_decoder.h"
#include "ui/tty/picture_renderer.h"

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
        // With more than 25 rows the last is left for the status text.
        {PictureRenderer::Kind::Braille, 100, 30, 0, 0, {154, 114, 77, 29}},
        {PictureRenderer::Kind::Braille, 200, 30, 0, 0, {154, 114, 77, 29}},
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
    r.resize(100, 30, 0, 0);  // 154x114 dots on 29 rows
    ScreenPicture p;
    const Screen screen;
    std::string out;
    r.draw(p, screen, out);
    EXPECT_EQ(out.substr(0, 17), "\x1b[0m\x1b[H\x1b[2J\x1b[?25l");
    out.clear();
    r.draw(p, screen, out);
    EXPECT_EQ(out, "");
    p.line(224)[0] = 0x80;  // the bottom left pixel: the last row only
    r.draw(p, screen, out);
    EXPECT_EQ(out.substr(0, 7), "\x1b[29;1H");
    EXPECT_EQ(out.find("\x1b[", 1), std::string::npos);

    r.set_kind(PictureRenderer::Kind::Sixel);
    out.clear();
    r.draw(p, screen, out);
    EXPECT_NE(out.find("\x1b[?80h\x1b[H\x1bP"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
    out.clear();
    r.leave(out);
    EXPECT_EQ(out, "\x1b[?80l\x1b[0m\x1b[H\x1b[2J");
}

// Braille cannot show the console's text: the rows that hold text are drawn as text over it,
// the cursor where a dialogue types, and the status text below the picture.
TEST(PictureRenderer, TextRowsAreShownOverTheBraille) {
    PictureRenderer r;
    r.resize(100, 30, 0, 0);
    ScreenPicture p;
    for (int y = 0; y < ScreenPicture::kHeight; ++y)
        p.line(y)[y / 3] = 0xFF;  // a diagonal under everything
    Screen screen;
    const std::string question = "EXIT to MS-DOS";
    for (size_t c = 0; c < question.size(); ++c)
        screen.cell(1, static_cast<int>(c)).ch = static_cast<uint8_t>(question[c]);
    screen.cell(1, 20) = Cell{'R', kCellReverse};
    screen.cursor_row = 1;
    screen.cursor_col = 15;
    r.set_status("J2: exec:sh");
    std::string out;
    r.draw(p, screen, out);
    const int row = PictureRenderer::text_row(1, r.layout());
    EXPECT_EQ(row, 1);  // the second of 29 rows: scan line 13 of 225 at 114 dots
    const std::string at_row = "\x1b[" + std::to_string(row + 1) + ";1H";
    const size_t shown = out.find(at_row + question + "      \x1b[7mR\x1b[0m   ");
    ASSERT_NE(shown, std::string::npos) << out;
    // Past the 80 text columns the row goes on in braille, as do the rows without text.
    EXPECT_NE(out.find("\xe2\xa0", shown), std::string::npos);
    EXPECT_NE(out.find("\x1b[2;16H\x1b[?25h"), std::string::npos);
    EXPECT_NE(out.find("\x1b[30;1H\x1b[0;2mJ2: exec:sh\x1b[0m\x1b[K"), std::string::npos);

    // The dialogue closes: its row is braille again and the cursor is hidden.
    screen.cell(1, 20) = Cell{};
    for (size_t c = 0; c < question.size(); ++c)
        screen.cell(1, static_cast<int>(c)).ch = ' ';
    out.clear();
    r.draw(p, screen, out);
    EXPECT_EQ(out.find(question), std::string::npos);
    EXPECT_NE(out.find(at_row + "\xe2"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
}

}  // namespace
}  // namespace kestrel::testing
