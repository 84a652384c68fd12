// The display of received text: linefeeds, the hold screen, visible control characters and
// the printer copy.
#include <gtest/gtest.h>

#include "support/program_fixture.h"
#include "support/program_session.h"

namespace kestrel::testing {
namespace {

class Display : public ProgramTest {
  protected:
    // A step that clears the screen, applies the options and lets the host send `bytes`.
    void then_receive(std::string bytes, uint8_t rx_linefeeds = 1, bool hold = false) {
        tm.env.then([this, bytes, rx_linefeeds, hold] {
            program.print_text(
                "\x1B"
                "E");
            program.record()[Field::rx_linefeeds] = rx_linefeeds;
            program.record()[Field::hold_vt52] = hold;
            tm.host(bytes);
        });
    }
};

TEST_F(Display, ReceivingLinefeedsDecidesWhatCrDoes) {
    struct Case {
        const char* bytes;
        uint8_t rx_linefeeds;
        std::vector<std::string> rows;
    } cases[] = {
        {"a\r\nb", 0, {"a", "", "b"}},  // CR LF: one blank line
        {"a\rb", 0, {"a", "b"}},        // a lone CR starts a new line
        {"a\r\nb", 1, {"a", "b"}},
        {"ab\rc", 1, {"cb"}},
    };
    for (const Case& c : cases) {
        then_receive(c.bytes, c.rx_linefeeds);
        tm.env.then([this, &c] {
            for (size_t r = 0; r < c.rows.size(); ++r)
                EXPECT_EQ(tm.text(static_cast<int>(r)), c.rows[r]) << c.bytes;
            EXPECT_EQ(tm.text(static_cast<int>(c.rows.size())), "") << c.bytes;
        });
    }
    EXPECT_FALSE(run());
}

TEST_F(Display, HoldAtTheBottomThroughLinefeedWaitsForAKey) {
    // 23 line feeds bring the cursor to row 23; the hold sends XOFF and waits.
    then_receive(std::string(23, '\n') + "after" + std::string(30, '.'), 1, true);
    tm.env.then([this] {
        EXPECT_EQ(tm.cursor_row(), 23);
        EXPECT_EQ(tm.sent(), "\x13");  // XOFF at the hold
        tm.type("\x11");               // ^Q continues and is not sent
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.text(0), "after" + std::string(30, '.'));
    EXPECT_EQ(tm.sent(), "\x11");  // XON once 10 or fewer wait
}

// A program that has printed 50 lines and ended: while keys can come, the hold screen shows
// the rest a page at a time and the hangup ends the run after the last line; once the keyboard
// has ended (a run with no screen whose input is over), the first hold takes the hangup.
TEST(HoldScreen, AFarEndThatHasGoneIsShownToTheEndWhileKeysCanCome) {
    for (bool keyboard_ends : {false, true}) {
        SCOPED_TRACE(keyboard_ends ? "keyboard ended" : "keys can come");
        ProgramSession s;
        s.tm.stage_like_a_pty(PortId::J2);
        s.tm.machine().set_exit_on_hangup(PortId::J2, true);
        std::string lines =
            "\x1B"
            "E";
        for (int i = 1; i <= 50; ++i)
            lines += std::to_string(i) + "\r\n";
        s.tm.env.then([&] {
            s.program.record()[Field::hold_vt52] = 1;
            s.tm.host(lines);
            s.tm.j2.hang_up(5);
        });
        int holds = 0;
        for (int i = 0; i < 3; ++i) {
            s.tm.env.then([&] {
                ++holds;
                if (keyboard_ends)
                    s.tm.machine().console().end_keyboard();
                else
                    s.tm.type("\x11");
            });
        }
        ASSERT_TRUE(s.run());
        EXPECT_EQ(s.status, 5);
        EXPECT_EQ(holds, keyboard_ends ? 1 : 2);
        EXPECT_EQ(s.tm.text(0), keyboard_ends ? "1" : "47");
    }
}

TEST_F(Display, HoldThroughCrClearsBeforeTheAddedLinefeed) {
    then_receive("\x1BY7 x\rnext" + std::string(30, '.'), 0, true);  // CR on row 23
    tm.env.then([this] {
        EXPECT_EQ(tm.sent(), "\x13");
        tm.type("q");  // any other key continues and is handled as typed
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.text(0), "");
    EXPECT_EQ(tm.text(1), "next" + std::string(30, '.'));
    // The XON only follows once 10 or fewer characters wait, after the typed key.
    EXPECT_EQ(tm.sent(), "q\x11");
}

TEST_F(Display, VisibleControlCharacters) {
    tm.env.then([this] {
        program.record()[Field::ctrl_visible] = 1;
        program.apply_echo_display();
    });
    then_receive(
        "a\x8D"
        "b\xFF\xA0\r"
        "c\n");
    tm.env.then([this] {
        const Cell cr = tm.cell(0, 1);
        EXPECT_EQ(cr.ch, 0x20 + 0x0D);
        EXPECT_EQ(cr.flags, kCellControlGlyph | kCellReverse);
        EXPECT_EQ(tm.cell(0, 2).ch, 'b');  // 8Dh did not start a new line
        EXPECT_EQ(tm.cell(0, 2).flags, 0);
        EXPECT_EQ(tm.cell(0, 3).ch, 0x20 + 32);  // DEL glyph
        EXPECT_EQ(tm.cell(0, 3).flags, kCellControlGlyph | kCellReverse);
        EXPECT_EQ(tm.cell(0, 4).ch, ' ');
        EXPECT_EQ(tm.cell(0, 4).flags, kCellReverse);
        EXPECT_EQ(tm.cell(0, 5).ch, 0x20 + 0x0D);  // CR glyph, then a new line
        EXPECT_EQ(tm.cell(1, 0).ch, 'c');
        EXPECT_EQ(tm.cell(1, 1).ch, 0x20 + 0x0A);  // LF only shows its glyph
        EXPECT_EQ(tm.cursor_row(), 1);
        EXPECT_EQ(tm.machine().font_base(), &kNormalFont);
    });
    EXPECT_FALSE(run());
}

TEST_F(Display, PrinterCopyWithAndWithoutSendLinefeeds) {
    then_type(
        "\x1B"
        "1J");
    then_host("a\rb");
    tm.env.then([this] {
        EXPECT_EQ(tm.printer.printed, "a\rb");
        EXPECT_EQ(tm.row(24).substr(70, 7), "Printer");
        program.record()[Field::send_linefeeds_now] = 1;
        tm.host("\rc");
    });
    then_type(
        "\x1B"
        "0J");
    then_host("d");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.printer.printed, "a\rb\r\nc");
    EXPECT_EQ(tm.row(24).substr(70, 7), "       ");
}

TEST_F(Display, PrinterNotReadyIsWaitedForWithFlowControlRunning) {
    then_type(
        "\x1B"
        "1J");
    tm.env.then([this] {
        tm.printer.set_ready(false);
        tm.sent();
        tm.host(std::string(300, 'p'));
    });
    tm.env.then([this] {
        EXPECT_EQ(tm.printer.printed, "");
        EXPECT_EQ(tm.sent(), "\x13");  // 299 waiting behind the first
        tm.printer.set_ready(true);
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.printer.printed, std::string(300, 'p'));
    EXPECT_EQ(tm.sent(), "\x11");
}

TEST_F(Display, PrinterErrorGoesToIoError) {
    then_type(
        "\x1B"
        "1J");
    tm.env.then([this] {
        tm.printer.set_failed(true);
        tm.host("z");
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.text(20), "I/O ERROR OCCURED");
    EXPECT_EQ(tm.text(22), "Keyboard now in control.");
}

}  // namespace
}  // namespace kestrel::testing
