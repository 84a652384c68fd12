// The 4010 interpreter on the whole program: graph-mode address bytes and the vectors they
// draw, the control characters and escape sequences, the ignoring after a report and the hold
// screen at a line feed.
#include <gtest/gtest.h>

#include <vector>

#include "support/tek_fixture.h"

namespace kestrel::testing {
namespace {

// Feeds host bytes to the program in 4010 mode and checks the picture, the beam and the bytes sent
// back. Each test walks a table of cases: a case starts from a fresh 4010 state, hands over its
// bytes and looks at the result in a later step. These steps are only queued in the loop and
// carried out by run(), and they hold references into the table, so the table has to outlive
// run(). Expected vectors come from the renderer itself, so the first test judges the decoding of
// addresses and not the choice of pixels.
constexpr char kGs = 0x1D, kUs = 0x1F;

// Both ends are in address units, as the host sends them; drawn_by scales them to screen points
// before drawing.
struct Vector {
    uint16_t x0, y0, x1, y1;  // 4010 addresses
};

// Builds the expected picture on a video memory of its own, past the interpreter. An empty list
// gives a blank plane, which is what the erasing case expects.
Pixels drawn_by(const std::vector<Vector>& vectors) {
    VideoMemory video;
    for (const Vector& v : vectors) {
        const ScreenPoint a = tek_scale(v.x0, v.y0), b = tek_scale(v.x1, v.y1);
        tek_draw_vector(video, a.x, a.y, b.x, b.y, true);
    }
    return lit_pixels(video);
}

// Address bytes lie in 20h-7Fh, so with bit 7 set they become A0h-FFh and stay clear of 80h-9Fh,
// the range that is dropped.
std::string with_bit7(const std::string& s) {
    std::string out;
    for (char c : s)
        out += static_cast<char>(c | 0x80);
    return out;
}

TEST_F(TekTest, AddressBytesAndTheVectorsTheyDraw) {
    const std::string gs(1, kGs);
    // Each coordinate travels as a high and a low part of five bits: 100 is 3*32+4 and 200 is
    // 6*32+8. A part that is not sent keeps its value, so after p a lone 54h, Lo X 20, gives x =
    // 96+20 = 116 with y still 200, and 65h 46h gives y = 192+5 and x = 96+6.
    const std::string p = tek_address(100, 200), q = tek_address(300, 400);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Vector> vectors;
        uint16_t x, y;  // the addresses afterwards
    } cases[] = {
        {"GS moves dark; the next point draws; the first Hi byte is Hi Y",
         gs + p + q,
         {{100, 200, 300, 400}},
         300,
         400},
        {"a lone Lo X draws a horizontal vector",
         gs + p + "\x54",
         {{100, 200, 116, 200}},
         116,
         200},
        {"Lo Y and Lo X change both low parts",
         gs + p + "\x65\x46",
         {{100, 200, 102, 197}},
         102,
         197},
        {"Hi Y, Hi X, Lo X: the second Hi byte is Hi X",
         gs + p + "\x2A\x2C\x43",
         {{100, 200, 387, 328}},
         387,
         328},
        {"DEL is Lo Y 31", gs + p + "\x7F\x44", {{100, 200, 100, 223}}, 100, 223},
        {"bit 7 is not looked at; 80h-9Fh are dropped",
         gs + with_bit7(p) + "\x85" + with_bit7(q),
         {{100, 200, 300, 400}},
         300,
         400},
        {"each further address draws on",
         gs + p + q + p,
         {{100, 200, 300, 400}, {300, 400, 100, 200}},
         100,
         200},
        {"ESC DEL erases, ESC a draws again",
         gs + p + q + "\x1B\x7F" + gs + p + q +
             "\x1B"
             "a",
         {},
         300,
         400},
    };
    for (const Case& c : cases) {
        then_fresh_tek();
        then_host(c.bytes);
        tm.env.then([this, &c] {
            EXPECT_EQ(lit_pixels(video()), drawn_by(c.vectors)) << c.what;
            EXPECT_EQ(state().tek_x, c.x) << c.what;
            EXPECT_EQ(state().tek_y, c.y) << c.what;
            // The addresses stay in 4010 units while the beam is in pixels, so the expected end
            // has to be scaled before the two can be compared.
            const ScreenPoint end = tek_scale(c.x, c.y);
            EXPECT_EQ(state().beam_x, end.x) << c.what;
            EXPECT_EQ(state().beam_y, end.y) << c.what;
            // Also true after the erasing case, whose last bytes are ESC a; without them later
            // vectors would go on erasing.
            EXPECT_TRUE(state().drawing) << c.what;
        });
    }
    EXPECT_FALSE(run());
}

// Alpha text: where the glyphs land after control characters and escape sequences.
TEST_F(TekTest, ControlCharactersAndEscapesInAlphaText) {
    // Each HT goes on to the next multiple of 64 pixels, so nine of them give 576 and three
    // characters of 8 pixels then lead to 600.
    const std::string ht(9, '\t');  // from column 0 to 576
    struct Case {
        const char* what;
        std::string bytes;
        int16_t x, y;      // the beam afterwards
        Pixels glyph_at;   // the top left pixel of "A" (1Ch in its top row) where each was drawn
        const char* sent;  // nullptr: not looked at
    } cases[] = {
        {"ESC FF clears and keeps the beam",
         "AA\x1B\x0C"
         "A",
         24,
         218,
         {{19, 222}},
         "\x13\x11"},
        {"ESC b drops both",
         "\x1B"
         "bA",
         8,
         218,
         {{3, 222}},
         ""},
        {"ESC ESC drops both",
         "\x1B\x1B"
         "A",
         8,
         218,
         {{3, 222}},
         ""},
        {"HT at 600 goes to 640, past the margin",
         ht + "AAA\tA",
         8,
         212,
         {{579, 222}, {587, 222}, {595, 222}, {3, 216}},
         ""},
        {"600 HTs carry the beam past 32767; the next character still starts a new line",
         std::string(600, '\t') + "A",
         8,
         212,
         {{3, 216}},
         nullptr},  // so many bytes at once make flow control speak
        {"BS at 5 stays",
         std::string(1, kGs) + tek_address(8, 700) + kUs + "\bA",
         13,
         201,
         {{8, 205}},
         ""},
        {"CR in graph mode: alpha at the left margin",
         std::string(1, kGs) + tek_address(500, 700) + "\rA",
         8,
         201,
         {{3, 205}},
         ""},
        {"after a status report the echo is not drawn until LF",
         "\x1B\x05"
         "6  76\rA\nA",
         8,
         212,
         {{3, 216}},
         "6  76\r"},
        {"GS ends the ignoring too",
         "\x1B\x05"
         "A" +
             std::string(1, kGs) + kUs + "A",
         8,
         218,
         {{3, 222}},
         "6  76\r"},
    };
    for (const Case& c : cases) {
        then_fresh_tek();
        then_host(c.bytes);
        tm.env.then([this, &c] {
            EXPECT_EQ(state().beam_x, c.x) << c.what;
            EXPECT_EQ(state().beam_y, c.y) << c.what;
            Pixels tops;
            // Finds each "A" by the top row of its glyph, pixels 3 to 5 of the cell: dark to the
            // left and above, lit two to the right and dark three to the right. Rows count
            // upwards, so y + 1 is the row above. An "A" with the beam at (0, 218) is found at (3,
            // 222). Its 3Eh row begins under a lit pixel and its 22h rows have a gap, so neither
            // is taken for a top.
            for (const auto& [x, y] : lit_pixels(video()))
                if (!tek_pixel(video(), x - 1, y) && !tek_pixel(video(), x, y + 1) &&
                    tek_pixel(video(), x + 2, y) && !tek_pixel(video(), x + 3, y))
                    tops.insert({x, y});
            EXPECT_EQ(tops, c.glyph_at) << c.what;
            if (c.sent) {
                EXPECT_EQ(tm.sent(), c.sent) << c.what;
            }
        });
    }
    EXPECT_FALSE(run());
}

TEST_F(TekTest, LineFeedOnTheBottomLineHoldsOnlyFor4010Holding) {
    // Lines are 6 rows apart: 218 - 36*6 = 2. The LF added behind these is the one that can hold.
    const std::string to_bottom(36, '\n');  // from line 218 to line 2
    struct Case {
        const char* what;
        uint8_t hold_4010, hold_vt52;
        const char* key;   // typed to go on; none when it does not hold
        const char* sent;  // XOFF at the hold, the key if it goes to the host, XON
    } cases[] = {
        {"VT52 holding does not hold here", 0, 1, nullptr, ""},
        {"CTRL-Q goes on and is not sent", 1, 0, "\x11", "\x13\x11"},
        {"another key goes on and is sent", 1, 1, "q", "\x13q\x11"},
    };
    for (const Case& c : cases) {
        then_fresh_tek();
        tm.env.then([this, &c, to_bottom] {
            program.record()[Field::hold_4010] = c.hold_4010;
            program.record()[Field::hold_vt52] = c.hold_vt52;
            tm.host(to_bottom + "\nA" + std::string(20, '.'));
        });
        // Without a hold the beam has already gone on to the top line, so there is no waiting
        // state to look at and no key to type.
        if (c.key) {
            tm.env.then([this, &c] {
                EXPECT_EQ(state().beam_y, 2) << c.what;
                EXPECT_EQ(state().beam_x, 0) << c.what;  // the LF waits, the A is not drawn yet
                tm.type(c.key);
            });
        }
        tm.env.then([this, &c] {
            EXPECT_EQ(state().beam_y, 218) << c.what;
            // The "A" and the 20 dots, 8 pixels each, all on the new line: nothing received during
            // the hold is lost.
            EXPECT_EQ(state().beam_x, 8 * 21) << c.what;
            EXPECT_EQ(tm.sent(), c.sent) << c.what;
        });
    }
    EXPECT_FALSE(run());
}

}  // namespace
}  // namespace kestrel::testing
