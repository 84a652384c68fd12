// 4010 mode on the whole program: entering and leaving it with its keys, the restarts and the
// exit that leave it, the clear of ESC "L", the crosshair input and the status report.
#include <gtest/gtest.h>

#include "support/tek_fixture.h"

namespace kestrel::testing {
namespace {

// Drives 4010 mode from the keyboard and from the host and checks what it takes over and gives
// back: the video register, the 25th line, the cursor, the display hook and the picture. Keys,
// host bytes and checks are queued as steps in the order they are to happen, and run() carries
// them out, so checks written after run() see the final state. The later tests cover the two
// reports, which turn a screen position into 4010 address bytes for the host.
constexpr char kCrosshairRequest[] = "\x1B\x1A";
// Answered at once from the beam, where the crosshair request waits for a key first.
constexpr char kStatusRequest[] = "\x1B\x05";

// Columns 60 to 63 of the 25th line: "4010" while the mode is on, four blanks once it has been
// left.
std::string indicator(const TestMachine& tm) {
    return tm.row(24).substr(60, 4);
}

TEST_F(TekTest, EnteringAndLeaving) {
    tm.env.then([this] {
        // Values that differ from those of a fresh start, so the next step can tell what entering
        // resets (the register and the beam) from what it keeps (the address and the crosshair).
        video().port_d8 = 0xA7;
        state().tek_x = 77;
        state().cross_x = 5;
        state().beam_x = 300;
        tm.type(kEnterTek);
    });
    tm.env.then([this] {
        EXPECT_TRUE(program.tek_mode());
        EXPECT_EQ(indicator(tm), "4010");
        const Screen& screen = tm.machine().console().screen();
        EXPECT_TRUE(screen.line25_enabled);
        EXPECT_FALSE(screen.cursor_visible);
        EXPECT_EQ(tm.text(0), "");  // the start screen is cleared
        EXPECT_EQ(video().port_d8, 0x07);
        EXPECT_EQ(state().beam_x, 0);
        EXPECT_EQ(state().beam_y, 218);
        EXPECT_EQ(state().last_y, 218);
        EXPECT_TRUE(state().expect_hi_y);
        EXPECT_EQ(state().tek_x, 77);  // the addresses and the crosshair are kept
        EXPECT_EQ(state().cross_x, 5);
        tm.host("AB");
    });
    // Entering again changes nothing and clears nothing.
    then_type(kEnterTek);
    tm.env.then([this] {
        // Two characters of 8 pixels: entering a second time has not sent the beam home.
        EXPECT_EQ(state().beam_x, 16);
        EXPECT_FALSE(lit_pixels(video()).empty());
        tm.type(kLeaveTek);
    });
    tm.env.then([this] {
        EXPECT_FALSE(program.tek_mode());
        // Received characters go to the text screen again; the "x" sent further down proves it by
        // arriving in row 0.
        EXPECT_EQ(program.record().hook(Slot::display), Routine::console_display);
        EXPECT_EQ(video().port_d8, 0xA7);
        EXPECT_TRUE(lit_pixels(video()).empty());
        const Screen& screen = tm.machine().console().screen();
        EXPECT_TRUE(screen.line25_enabled);  // the indicator's blanking turns it on again
        EXPECT_TRUE(screen.cursor_visible);
        EXPECT_EQ(indicator(tm), "    ");
        // Leaving while it is off leaves the status line alone.
        program.status_field(60, "keep");
        tm.type(kLeaveTek);
    });
    then_host("x");
    EXPECT_FALSE(run());
    EXPECT_EQ(indicator(tm), "keep");
    EXPECT_EQ(tm.text(0), "x");
}

// The display to return to follows the setting and is not fixed: with ctrl_visible on it is
// visible_display, where EnteringAndLeaving gets console_display.
TEST_F(TekTest, LeavingGivesBackTheVisibleDisplay) {
    tm.env.then([this] {
        program.record()[Field::ctrl_visible] = 1;
        program.apply_echo_display();
        tm.type(kEnterTek);
    });
    then_type(kLeaveTek);
    EXPECT_FALSE(run());
    EXPECT_EQ(program.record().hook(Slot::display), Routine::visible_display);
}

// The same two keys act on the picture in 4010 mode, with nothing sent, and go to the host as 1Bh
// 4Ch once the mode has been left.
TEST_F(TekTest, EscLClearsAndHomesOnlyIn4010Mode) {
    then_fresh_tek();
    then_host("AB");
    then_type(
        "\x1B"
        "L");
    tm.env.then([this] {
        EXPECT_TRUE(lit_pixels(video()).empty());
        EXPECT_EQ(state().beam_x, 0);
        EXPECT_EQ(state().beam_y, 218);
        EXPECT_EQ(tm.sent(), "");
        tm.type(kLeaveTek);
    });
    then_type(
        "\x1B"
        "L");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(),
              "\x1B"
              "L");
}

// Ends the program while 4010 mode is still on, so the exit itself has to put things back. Unlike
// leaving by key, which keeps the 25th line enabled, it has to turn that line off.
TEST_F(TekTest, ExitLeavesTheScreenAndVideoRegisterAsFound) {
    tm.env.then([this] {
        video().port_d8 = 0xF3;
        tm.type(kEnterTek);
    });
    then_host("A");
    then_type(
        "\x1B"
        "E"
        "y");
    // run() returns true here because ESC E and y end the program; the other tests expect false.
    ASSERT_TRUE(run());
    EXPECT_EQ(video().port_d8, 0xF3);
    EXPECT_TRUE(lit_pixels(video()).empty());
    EXPECT_FALSE(tm.machine().console().screen().line25_enabled);
}

// A setup file saved in 4010 mode starts the program in text mode with its start screen.
TEST_F(TekTest, ASetupSavedIn4010ModeStartsWithTheStartScreen) {
    // A default record in which only the display hook names 4010 mode. It is written as the setup
    // file before run(), so the program finds it when it starts.
    SetupRecord saved;
    saved.set_hook(Slot::display, Routine::tek_display);
    tm.dir.write("KSTKEY.DAT",
                 std::string(reinterpret_cast<const char*>(saved.data()), SetupRecord::kSize));
    tm.env.then([this] {
        EXPECT_FALSE(program.tek_mode());
        EXPECT_NE(tm.text(0), "");
        EXPECT_NE(tm.text(10), "");
        EXPECT_TRUE(tm.machine().console().screen().cursor_visible);
    });
    EXPECT_FALSE(run());
}

// A report is the key, then Hi X, Lo X, Hi Y and Lo Y, each five bits plus 20h, then CR. The
// centre (319, 112) is address (511, 389): 511 = 15*32+31 gives 2Fh 3Fh and 389 = 12*32+5 gives
// 2Ch 25h. Moves wrap at the edges: 20 right from column 630 is column 10, and 10 up from row 224
// passes through row 0 to row 9.
TEST_F(TekTest, CrosshairReports) {
    struct Case {
        const char* what;
        int16_t from_x, from_y;         // where the crosshair starts
        std::vector<std::string> keys;  // typed one at a time
        int16_t x, y;                   // where it ends
        std::string sent;
        uint8_t send_linefeeds = 0;
    } cases[] = {
        {"at the top left", 0, 224, {"1"}, 0, 224, "1\x20\x20\x38\x2B\r"},
        {"the centre", 0, 224, {"\xB5", "1"}, 319, 112, "1\x2F\x3F\x2C\x25\r"},
        {"LF after every CR, the typed one too",
         319,
         112,
         {"\r"},
         319,
         112,
         "\r\n\x2F\x3F\x2C\x25\r\n",
         1},
        {"home, then with Shift the bottom right; A is sent as A",
         5,
         5,
         {"\xA9", "\xE9", "A"},
         639,
         0,
         "A\x3F\x3F\x20\x20\r"},
        {"20 columns right wrap column by column",
         630,
         224,
         {"\xE7", "z"},
         10,
         224,
         "z\x20\x30\x38\x2B\r"},
        {"up from the top row", 0, 224, {"\xA5", "z"}, 0, 0, "z\x20\x20\x20\x20\r"},
        {"keypad 7 with Shift: up 10 and left 20",
         0,
         224,
         {"\xF7", "z"},
         620,
         9,
         "z\x3F\x21\x20\x3F\r"},
        {"keypad 3: down and right", 319, 112, {"\xB3", "z"}, 320, 111, "z\x30\x20\x2C\x22\r"},
    };
    for (const Case& c : cases) {
        then_fresh_tek();
        tm.env.then([this, &c] {
            program.record()[Field::send_linefeeds_now] = c.send_linefeeds;
            // Set for each case, since entering 4010 mode keeps the old crosshair position, and
            // before the request, which shows the crosshair there.
            state().cross_x = c.from_x;
            state().cross_y = c.from_y;
            tm.host(kCrosshairRequest);
        });
        // One step for each key, so the program deals with a move before the next key arrives.
        for (const std::string& key : c.keys)
            tm.env.then([this, key] { tm.type(key); });
        tm.env.then([this, &c] {
            EXPECT_EQ(tm.sent(), c.sent) << c.what;
            EXPECT_EQ(state().cross_x, c.x) << c.what;
            EXPECT_EQ(state().cross_y, c.y) << c.what;
            // The host may echo the report; ignoring input keeps that echo out of the picture
            // until a LF or GS ends it.
            EXPECT_TRUE(state().ignore_input) << c.what;
        });
    }
    EXPECT_FALSE(run());
}

TEST_F(TekTest, TheCrosshairIsShownWhileItWaitsAndLeavesThePictureAsItWas) {
    then_fresh_tek();
    then_host(std::string("\x1D") + tek_address(0, 0) + tek_address(1023, 779) + kCrosshairRequest);
    Pixels picture;
    tm.env.then([this, &picture] {
        EXPECT_TRUE(tm.machine().console().crosshair_keys());
        // Inverting a second time undoes the first, so this takes the crosshair off, notes the
        // picture below it and puts it back. Without the second call the program's own inversion
        // would draw the crosshair where it means to remove it.
        tek_invert_crosshair(video(), 0, 224);
        picture = lit_pixels(video());
        tek_invert_crosshair(video(), 0, 224);
        EXPECT_TRUE(tek_pixel(video(), 0, 100));
        EXPECT_TRUE(tek_pixel(video(), 320, 224));
        tm.type("\xA6");  // down one row
    });
    tm.env.then([this, &picture] {
        // The horizontal arm has moved from row 224 to 223. The diagonal passes neither point, so
        // the old row has to be dark again.
        EXPECT_TRUE(tek_pixel(video(), 320, 223));
        EXPECT_FALSE(tek_pixel(video(), 320, 224));
        tm.type(" ");
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(lit_pixels(video()), picture);
    EXPECT_FALSE(tm.machine().console().crosshair_keys());
}

// A key normally ends the crosshair with a report; CTRL-C ends it with nothing sent and restarts
// the program in text mode.
TEST_F(TekTest, CtrlCEndsTheCrosshairWithoutAReportAndLeaves4010Mode) {
    then_fresh_tek();
    then_host(kCrosshairRequest);
    then_type("\x03");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "");
    EXPECT_FALSE(program.tek_mode());
    // The cursor keys are the keyboard's own again, not the crosshair's single bytes.
    EXPECT_FALSE(tm.machine().console().crosshair_keys());
    EXPECT_FALSE(tm.machine().console().screen().line25_enabled);
    // The restart's screen restore clears the message with the picture.
    EXPECT_TRUE(lit_pixels(video()).empty());
    EXPECT_EQ(tm.text(1), "");
}

// The first byte tells the mode, 6 for alpha and 2 for graph, and the beam follows as X and Y in
// the crosshair report's form. The home position, row 218, is address 758 = 23*32+22, so 37h 36h.
// Ten HTs put the beam at 640, which scales to 1025; modulo 1024 that is 1, sent as 20h 21h.
TEST_F(TekTest, StatusReports) {
    struct Case {
        const char* what;
        std::string before;
        std::string sent;
    } cases[] = {
        {"alpha mode at the top left", "", "6\x20\x20\x37\x36\r"},
        {"graph mode at the end of a vector", "\x1D" + tek_address(1023, 779),
         "2\x3F\x3F\x38\x2B\r"},
        {"a beam past column 639 is sent modulo 1024", std::string(10, '\t'),
         "6\x20\x21\x37\x36\r"},
    };
    for (const Case& c : cases) {
        then_fresh_tek();
        // The request comes in the same bytes as what precedes it, so the report has to show the
        // beam after those bytes have been carried out.
        then_host(c.before + kStatusRequest);
        tm.env.then([this, &c] { EXPECT_EQ(tm.sent(), c.sent) << c.what; });
    }
    EXPECT_FALSE(run());
}

}  // namespace
}  // namespace kestrel::testing
