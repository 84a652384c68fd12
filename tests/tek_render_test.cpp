// The 4010 renderer: scaling both ways, the row table, vectors, clipping, alpha characters and
// the crosshair, on a video memory of their own.
#include <gtest/gtest.h>

#include "support/tek_pixels.h"
#include "tek/tek_render.h"

namespace kestrel::testing {
namespace {

// Calls the 4010 drawing routines directly, without the program, and compares the pixels and the
// beam they leave. Positions pass through two steps: tek_scale turns a 4010 address into a column
// and a row counted from the bottom, and scan_line_offset turns the row into a place in the plane.
// The vector, character and crosshair tests build on both, so an error there shows up in all of
// them. Most cases use a fresh video memory; where one is kept over several calls, the test is
// about what the earlier calls left behind.
TEST(TekRender, ScalingEndsAndTheRoundTripOfEveryScreenPosition) {
    struct Case {
        uint16_t x, y;
        ScreenPoint screen;
    } cases[] = {
        {0, 0, {0, 0}},         {1023, 779, {639, 224}},  {1023, 780, {639, 224}},
        {512, 390, {320, 112}}, {1023, 1023, {639, 294}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tek_scale(c.x, c.y), c.screen) << c.x << "," << c.y;
    // The way back has to pick one of several addresses, as 1024 of them share 640 columns. The
    // loops below require a pick that scales to the column or row it came from, so a position
    // reported to the host and sent back hits the same pixel.
    EXPECT_EQ(tek_unscale(639, 224), (TekAddress{1023, 779}));
    EXPECT_EQ(tek_unscale(319, 112), (TekAddress{511, 389}));
    for (int x = 0; x < kTekWidth; ++x) {
        const TekAddress a = tek_unscale(x, 0);
        ASSERT_EQ(tek_scale(a.x, a.y).x, x);
    }
    for (int y = 0; y < kTekHeight; ++y) {
        const TekAddress a = tek_unscale(0, y);
        ASSERT_EQ(tek_scale(a.x, a.y).y, y);
    }
}

TEST(TekRender, RowTable) {
    struct Case {
        int y;
        uint16_t offset;
    } cases[] = {{0, 0xC400}, {1, 0xC380}, {8, 0xC000}, {9, 0xBC00}, {216, 0x0400}, {224, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(scan_line_offset[c.y], c.offset) << c.y;
}

// Where a line passes exactly between two pixels the lower row or column is taken: from (0, 0) to
// (4, 1) it is at height one half in column 2 and lights row 0. The third case is the first one
// from its other end and has to give the same set.
TEST(TekRender, VectorPixelSets) {
    struct Case {
        int x0, y0, x1, y1;
        Pixels pixels;
    } cases[] = {
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {0, 1, 4, 0, {{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 0}}},
        {4, 1, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {7, 9, 7, 9, {{7, 9}}},  // one dot
    };
    for (const Case& c : cases) {
        VideoMemory video;
        tek_draw_vector(video, c.x0, c.y0, c.x1, c.y1, true);
        EXPECT_EQ(lit_pixels(video), c.pixels) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

// Every vector between two points of a small grid, drawn and then erased from the other end,
// leaves a blank plane: both directions set the same pixels.
TEST(TekRender, AVectorErasedFromTheOtherEndRemovesItself) {
    // One memory for all pairs, so each pair starts from what the one before left, which has to be
    // nothing.
    VideoMemory video;
    for (int x0 = 0; x0 < 10; ++x0)
        for (int y0 = 0; y0 < 10; ++y0)
            for (int x1 = 0; x1 < 10; ++x1)
                for (int y1 = 0; y1 < 10; ++y1) {
                    tek_draw_vector(video, x0, y0, x1, y1, true);
                    tek_draw_vector(video, x1, y1, x0, y0, false);
                    bool blank = true;
                    // The grid is 10 columns wide and fits in the first two bytes of each row, so
                    // only these are read for each pair; the whole plane is looked at once after
                    // the loops.
                    for (int y = 0; y < 10; ++y)
                        blank = blank && video.plane()[scan_line_offset[y]] == 0 &&
                                video.plane()[scan_line_offset[y] + 1] == 0;
                    ASSERT_TRUE(blank) << x0 << "," << y0 << " " << x1 << "," << y1;
                }
    EXPECT_TRUE(lit_pixels(video).empty());
}

// Bit 7 of a byte is its leftmost pixel, so column 3 is 10h and erasing it turns FFh into EFh.
// Both end rows, 2 and 17, belong to the line.
TEST(TekRender, ErasingAVerticalLineLeavesItsNeighboursAlone) {
    VideoMemory video;
    for (int y = 0; y < 20; ++y)
        video.plane()[scan_line_offset[y]] = 0xFF;
    tek_draw_vector(video, 3, 2, 3, 17, false);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(video.plane()[scan_line_offset[y]], y >= 2 && y <= 17 ? 0xEF : 0xFF) << y;
}

// A Y address above 780 scales above the top row: the pixels there are left out, and nothing
// outside the picture (the text shadow, the bytes past column 639) changes.
TEST(TekRender, PointsAboveTheTopRowAreClipped) {
    VideoMemory video;
    // Scaling does not clip: this is column 639, row 294, 70 rows above the top. The first vector
    // leaves the picture on its way there, the second lies wholly above it.
    const ScreenPoint top = tek_scale(1023, 1023);
    tek_draw_vector(video, 0, 200, top.x, top.y, true);
    tek_draw_vector(video, 600, 294, 639, 250, true);
    const Pixels lit = lit_pixels(video);
    ASSERT_FALSE(lit.empty());
    for (const auto& p : lit)
        EXPECT_LE(p.second, kTekTopRow);
    // Counts the bits of the whole plane, not just those in the picture; a pixel written anywhere
    // else would make this larger than the lit set.
    size_t bits = 0;
    for (size_t i = 0; i < VideoMemory::kPlaneSize; ++i)
        bits += static_cast<size_t>(__builtin_popcount(video.plane()[i]));
    EXPECT_EQ(bits, lit.size());
}

// The glyph rows of a character, as they lie in the plane from the top glyph row down.
std::vector<uint16_t> glyph_rows(const VideoMemory& video, int x, int y) {
    // Reads two bytes for each row, as a glyph that does not start on a byte boundary runs into
    // the next one. Bit 15 is the first column of the byte that holds x, so the glyph appears
    // shifted right by x % 8.
    std::vector<uint16_t> rows;
    for (int i = 0; i < 5; ++i) {
        const uint8_t* p = video.plane() + scan_line_offset[y + 4 - i] + x / 8;
        rows.push_back(static_cast<uint16_t>(p[0] << 8 | p[1]));
    }
    return rows;
}

TEST(TekRender, AlphaCharacters) {
    // On a byte boundary the glyph fills the high byte only. Its rows have 3, 2, 5, 2 and 2
    // pixels, the 14 counted below; a larger count would mean pixels outside the glyph.
    const std::vector<uint16_t> a = {0x1C00, 0x2200, 0x3E00, 0x2200, 0x2200};  // "A"
    struct Case {
        const char* what;
        int16_t x, y;
        uint8_t ch;
        int16_t drawn_x, drawn_y;  // where the glyph lies; -1: nothing drawn
        int16_t next_x, next_y;    // the beam afterwards
    } cases[] = {
        {"capital", 0, 218, 'A', 0, 218, 8, 218},
        {"lower case as capital", 16, 212, 'a', 16, 212, 24, 212},
        {"parity bit dropped", 16, 212, 0xC1, 16, 212, 24, 212},
        {"last of its line", 624, 100, 'A', 624, 100, 632, 100},
        {"at 632 the next line", 632, 100, 'A', 0, 94, 8, 94},
        {"bottom line wraps to the top", 632, 2, 'A', 0, 218, 8, 218},
        {"above the text lines: the top line", 40, 222, 'A', 0, 216, 8, 216},
        {"DEL draws nothing", 40, 100, 0x7F, -1, -1, 40, 100},
        {"a control code with the parity bit", 40, 100, 0x85, -1, -1, 40, 100},
    };
    for (const Case& c : cases) {
        VideoMemory video;
        TekState s;
        s.beam_x = c.x;
        s.beam_y = c.y;
        tek_alpha_char(s, video, c.ch);
        EXPECT_EQ(s.beam_x, c.next_x) << c.what;
        EXPECT_EQ(s.beam_y, c.next_y) << c.what;
        // Codes that draw nothing must leave the beam alone too, which the two checks above have
        // covered.
        if (c.drawn_x < 0) {
            EXPECT_TRUE(lit_pixels(video).empty()) << c.what;
        } else {
            EXPECT_EQ(glyph_rows(video, c.drawn_x, c.drawn_y), a) << c.what;
            EXPECT_EQ(lit_pixels(video).size(), 14u) << c.what;
        }
    }
}

TEST(TekRender, AGlyphOffTheByteGridStraddlesTwoBytesAndIsOredIn) {
    VideoMemory video;
    TekState s;
    s.beam_x = 3;
    s.beam_y = 100;
    video.plane()[scan_line_offset[104]] = 0x80;  // a pixel already there stays
    tek_alpha_char(s, video, '#');                // 14 3E 14 3E 14
    // The rows of "#" shifted right by 3: 1400h becomes 0280h and 3E00h becomes 07C0h. The first
    // row also keeps the 8000h that was there before.
    const std::vector<uint16_t> expected = {0x8280, 0x07C0, 0x0280, 0x07C0, 0x0280};
    EXPECT_EQ(glyph_rows(video, 0, 100), expected);
    s.ignore_input = true;  // after a report nothing is drawn
    tek_alpha_char(s, video, '#');
    // Still where the first character left it, 3 + 8: an ignored character does not move the beam
    // either.
    EXPECT_EQ(s.beam_x, 11);
}

// A line is 6 rows, and the text lines run from 218 down to 2. A step that would end below the
// picture goes to 218, as from 2 or 1, and so does one that would end above 218, as from 230. From
// 222 the result is 216: a beam between the lines is not pulled onto them.
TEST(TekRender, LineAdvanceWraps) {
    struct Case {
        int16_t from, to;
    } cases[] = {{218, 212}, {8, 2}, {2, 218}, {1, 218}, {222, 216}, {230, 218}};
    for (const Case& c : cases) {
        TekState s;
        s.beam_y = c.from;
        tek_line_advance(s);
        EXPECT_EQ(s.beam_y, c.to) << c.from;
    }
}

TEST(TekRender, TheCrosshairDrawnTwiceRestoresThePicture) {
    VideoMemory video;
    tek_draw_vector(video, 0, 0, 639, 224, true);
    const Pixels picture = lit_pixels(video);
    tek_invert_crosshair(video, 100, 50);
    const Pixels crossed = lit_pixels(video);
    // Both arms pass through the centre, so it is inverted twice and keeps its old value.
    EXPECT_EQ(tek_pixel(video, 100, 50), picture.count({100, 50}) == 1);  // inverted twice
    // The arms reach the edges of the picture, at points the diagonal does not touch, so they have
    // to be lit.
    EXPECT_TRUE(tek_pixel(video, 100, 0));
    EXPECT_TRUE(tek_pixel(video, 100, 224));
    EXPECT_TRUE(tek_pixel(video, 639, 50));
    EXPECT_NE(crossed, picture);
    tek_invert_crosshair(video, 100, 50);
    EXPECT_EQ(lit_pixels(video), picture);
}

}  // namespace
}  // namespace kestrel::testing
