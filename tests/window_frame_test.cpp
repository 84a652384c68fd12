// What the window shows: where the 4:3 picture goes for a window size, the picture painted as
// kestrel render scales it, in the chosen colour, the bell's flash and the status strip.
#include "ui/window/window_frame.h"

#include <gtest/gtest.h>

#include "platform/console.h"

namespace kestrel {
namespace {

TEST(WindowLayout, WholeStepsOf640WhereTheyFitElseTheLargest4By3) {
    struct Case {
        int width, height;
        int x, y, picture_width, picture_height, strip_height;
    };
    const Case cases[] = {
        {1280, 998, 0, 0, 1280, 960, 38},      // the window as it opens
        {1920, 1080, 320, 41, 1280, 960, 38},  // not wide and tall enough for 3 steps
        {1279, 998, 319, 249, 640, 480, 19},   // one pixel short of 2 steps: 1, centred
        {1000, 700, 180, 100, 640, 480, 19},
        {600, 450, 12, 0, 576, 432, 17},  // less than 640: as large as fits, 4:3 exactly
        {2000, 400, 744, 0, 512, 384, 15},
        {3, 3, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const WindowLayout l = window_layout(c.width, c.height);
        EXPECT_EQ(l.x, c.x);
        EXPECT_EQ(l.y, c.y);
        EXPECT_EQ(l.picture_width, c.picture_width);
        EXPECT_EQ(l.picture_height, c.picture_height);
        EXPECT_EQ(l.strip_height, c.strip_height);
        EXPECT_LE(l.y + l.picture_height + l.strip_height, c.height);
    }
    const WindowLayout opening = window_layout_for_scale(2);
    EXPECT_EQ(opening.width, 1280);
    EXPECT_EQ(opening.height, 998);
}

// A picture of every kind of pixel run: the console's text and a diagonal of the plane.
ScreenPicture sample_picture() {
    VideoMemory video;
    Console console(video);
    for (char c : std::string_view("kestrel \x1BpZ-100\x1Bq\r\n|||"))
        console.put(static_cast<uint8_t>(c));
    for (int i = 0; i < 225; ++i)
        video.plane()[i / 9 * VideoMemory::kRowStride + i % 9 * VideoMemory::kScanLineStride +
                      i * 80 / 225] |= 0x81;
    ScreenPicture picture;
    compose_screen_picture(console, video, false, picture);
    return picture;
}

TEST(WindowFrame, ThePictureIsPaintedAsRenderScalesItInTheChosenColour) {
    const ScreenPicture picture = sample_picture();
    StripPicture strip;
    for (const WindowLayout& layout : {window_layout(1000, 700), window_layout(600, 450)}) {
        for (ScreenColour colour : {ScreenColour::White, ScreenColour::Amber}) {
            const FramePalette palette = frame_palette(colour);
            Frame frame;
            paint_frame(picture, strip, layout, palette, false, frame);
            ASSERT_EQ(frame.width, layout.width);
            ASSERT_EQ(frame.height, layout.height);
            GrayImage expected;
            scale_picture(picture, layout.picture_width, layout.picture_height, expected);
            int wrong = 0;
            for (int y = 0; y < frame.height; ++y) {
                for (int x = 0; x < frame.width; ++x) {
                    const int px = x - layout.x, py = y - layout.y;
                    const bool in_picture = px >= 0 && px < layout.picture_width && py >= 0 &&
                                            py < layout.picture_height;
                    const uint32_t want =
                        in_picture && expected.at(px, py) ? palette.lit : palette.dark;
                    wrong += frame.at(x, y) != want;
                }
            }
            EXPECT_EQ(wrong, 0) << layout.width << "x" << layout.height;
        }
    }
    EXPECT_EQ(frame_palette(ScreenColour::White).lit, 0xFFFFFFFFu);
    EXPECT_EQ(frame_palette(ScreenColour::Green).lit, 0xFF33FF33u);
    EXPECT_EQ(frame_palette(ScreenColour::Amber).lit, 0xFFFFB000u);
}

TEST(WindowFrame, TheFlashInvertsThePictureAndTheStripIsDimText) {
    const ScreenPicture picture = sample_picture();
    StripPicture strip;
    compose_strip("Screen saved", strip);
    const WindowLayout layout = window_layout_for_scale(1);
    const FramePalette palette = frame_palette(ScreenColour::Green);
    Frame plain, flashed;
    paint_frame(picture, strip, layout, palette, false, plain);
    paint_frame(picture, strip, layout, palette, true, flashed);
    for (int y = 0; y < layout.picture_height; ++y)
        for (int x = 0; x < layout.picture_width; ++x)
            ASSERT_EQ(flashed.at(x, y), plain.at(x, y) == palette.lit ? palette.dark : palette.lit)
                << x << "," << y;

    // The strip: the glyphs of its text, one text row of the picture high, in the dim colour;
    // the flash leaves it alone.
    VideoMemory video;
    Console console(video);
    for (char c : std::string_view("Screen saved"))
        console.put(static_cast<uint8_t>(c));
    ScreenPicture text;
    compose_screen_picture(console, video, false, text);
    for (int s = 0; s < StripPicture::kLines; ++s)
        for (int b = 0; b < ScreenPicture::kStride; ++b)
            ASSERT_EQ(strip.bits[s * ScreenPicture::kStride + b], text.line(s)[b]);
    int dim = 0;
    for (int y = layout.picture_height; y < layout.height; ++y) {
        for (int x = 0; x < layout.width; ++x) {
            const uint32_t p = plain.at(x, y);
            ASSERT_TRUE(p == palette.dim || p == palette.dark);
            ASSERT_EQ(flashed.at(x, y), p);
            dim += p == palette.dim;
        }
    }
    EXPECT_GT(dim, 0);
}

TEST(WindowFrame, RepaintingTheChangedLinesGivesTheWholePaintOfTheNewPicture) {
    const ScreenPicture before = sample_picture();
    ScreenPicture after = before;
    after.line(100)[3] ^= 0x10;  // a pixel of text row 11, as a blinking cursor changes it
    after.line(224)[79] ^= 0x01;
    StripPicture strip;
    const FramePalette palette = frame_palette(ScreenColour::White);
    for (const WindowLayout& layout : {window_layout_for_scale(2), window_layout(600, 450)}) {
        SCOPED_TRACE(layout.picture_width);
        Frame repainted, whole;
        FramePainter painter;
        painter.paint(before, strip, layout, palette, false, repainted.target(layout));
        const PictureLines lines = changed_lines(before, after);
        EXPECT_EQ(lines.count(), 2u);
        std::vector<RowSpan> spans;
        painter.paint_lines(after, lines, layout, palette, false, repainted.target(layout), spans);
        paint_frame(after, strip, layout, palette, false, whole);
        EXPECT_EQ(repainted.pixels, whole.pixels);
        // Only the window rows of those two lines: about 4 each at twice 640 wide.
        ASSERT_EQ(spans.size(), 2u);
        int rows = 0;
        for (const RowSpan& span : spans) {
            rows += span.last - span.first;
            EXPECT_GE(span.first, layout.y);
            EXPECT_LE(span.last, layout.y + layout.picture_height);
        }
        EXPECT_LE(rows, 2 * (layout.picture_height / ScreenPicture::kHeight + 1));
    }
}

}  // namespace
}  // namespace kestrel
