// Pop-up windows: the rows they cover, the rules, and what closing puts back.
#include <gtest/gtest.h>

#include "support/program_fixture.h"
#include "support/program_session.h"

namespace kestrel::testing {
namespace {

class Popup : public ProgramTest {
  protected:
    // Fills rows 0-23 with "row NN" text; rows 10 and 11 in reverse video and graphics.
    void fill_screen() {
        program.print_text(
            "\x1B"
            "E");
        for (int r = 0; r < 24; ++r) {
            program.move_cursor(r, 0);
            char line[32];
            snprintf(line, sizeof line, "row %02d text", r);
            if (r == 10) program.print_text("\x1Bp");
            if (r == 11)
                program.print_text(
                    "\x1B"
                    "F");
            program.print_text(line);
            program.print_text("\x1Bq\x1BG");
        }
        program.move_cursor(3, 7);
    }
    static std::string row_text(int r) {
        char line[32];
        snprintf(line, sizeof line, "row %02d text", r);
        return line;
    }
};

TEST_F(Popup, CoversTheCentredRowsAndLeavesTheOthers) {
    struct Case {
        int rows;
        int first;
        int last;
    } cases[] = {{5, 9, 13}, {6, 9, 14}, {8, 8, 15}, {17, 3, 19}, {23, 0, 22}};
    tm.env.then([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rows);
            fill_screen();
            program.open_popup(c.rows, true);
            for (int r = 0; r < 25; ++r) {
                if (r == c.first || r == c.last) {
                    EXPECT_EQ(tm.text(r), std::string(80, '-')) << r;
                } else if (r > c.first && r < c.last) {
                    EXPECT_EQ(tm.text(r), "") << r;
                } else if (r < 24) {
                    EXPECT_EQ(tm.text(r), row_text(r)) << r;
                }
            }
            EXPECT_EQ(tm.cursor_row(), c.first + 1);
            EXPECT_EQ(tm.cursor_col(), 0);
            program.close_popup();
            for (int r = 0; r < 24; ++r)
                EXPECT_EQ(tm.text(r), row_text(r)) << r;
            EXPECT_EQ(tm.cursor_row(), 3);
            EXPECT_EQ(tm.cursor_col(), 7);
        }
    });
    EXPECT_FALSE(run());
}

TEST_F(Popup, UnruledPopupIsBlank) {
    tm.env.then([&] {
        fill_screen();
        program.open_popup(23, false);
        for (int r = 0; r <= 22; ++r)
            EXPECT_EQ(tm.text(r), "") << r;
        EXPECT_EQ(tm.text(23), row_text(23));
    });
    EXPECT_FALSE(run());
}

// The cells come back as they looked: reverse video, graphics characters and control glyphs
// where they were, plain cells plain (a graphics-range letter beside graphics characters too).
TEST_F(Popup, ClosingPutsBackTheCellsAsTheyLooked) {
    tm.env.then([&] {
        fill_screen();
        program.move_cursor(12, 0);
        program.print_text(
            "plain \x1Bpreverse\x1Bq a\x1B"
            "Fab\x1BG"
            "b ");
        program.put_glyph(0x0D);
        program.print_text("\x1Bp");
        program.put_glyph(0x1B);
        program.print_text("\x1Bq end");
        program.move_cursor(3, 7);
        std::vector<std::vector<Cell>> before;
        for (int r = 0; r < 24; ++r)
            before.emplace_back(&tm.cell(r, 0), &tm.cell(r, 0) + 80);
        ASSERT_TRUE(tm.cell(10, 0).flags & kCellReverse);
        ASSERT_TRUE(tm.cell(11, 0).flags & kCellGraphics);
        program.open_popup(8, true);
        program.close_popup();
        for (int r = 0; r < 24; ++r)
            EXPECT_EQ(std::vector<Cell>(&tm.cell(r, 0), &tm.cell(r, 0) + 80), before[r]) << r;
        EXPECT_EQ(tm.machine().font_base(), &kNormalFont);
        EXPECT_EQ(tm.machine().console_modes(), ConsoleModes{.wrap = true});
    });
    EXPECT_FALSE(run());
}

TEST_F(Popup, ClosingWhenNoneIsOpenChangesNothing) {
    tm.env.then([&] {
        fill_screen();
        const uint64_t changes = tm.machine().console().screen().changes;
        program.close_popup();
        EXPECT_EQ(tm.machine().console().screen().changes, changes);
        EXPECT_EQ(tm.cursor_row(), 3);
    });
    EXPECT_FALSE(run());
}

TEST_F(Popup, OpeningASecondClosesTheFirst) {
    tm.env.then([&] {
        fill_screen();
        program.open_popup(5, true);
        program.print_text("inside");
        program.open_popup(23, false);
        program.close_popup();
        for (int r = 0; r < 24; ++r)
            EXPECT_EQ(tm.text(r), row_text(r)) << r;
    });
    EXPECT_FALSE(run());
}

// The setup screen and the filter editor clear the whole screen; leaving them puts back row 23
// (often the host's prompt) with the rows the pop-up saved, a full row without scrolling.
TEST_F(Popup, TheSetupScreenAndTheFilterEditorPutRow23BackToo) {
    const std::string last_row = "prompt> " + std::string(72, 'x');
    const struct {
        const char* name;
        const char* open;
        const char* leave;
    } dialogues[] = {{"setup screen",
                      "\x1B"
                      "1K",
                      "\r"},
                     {"filter editor",
                      "\x1B"
                      "1B",
                      " "}};
    for (const auto& d : dialogues) {
        tm.env.then([&] {
            fill_screen();
            program.move_cursor(23, 0);
            program.print("\x1Bw" + last_row + "\x1Bv");
            program.move_cursor(3, 7);
            tm.type(d.open);
        });
        tm.env.then([&] {
            EXPECT_EQ(tm.text(23), "") << d.name << " clears the screen";
            tm.type(d.leave);
        });
        tm.env.then([&] {
            SCOPED_TRACE(d.name);
            for (int r = 0; r < 23; ++r)
                EXPECT_EQ(tm.text(r), row_text(r)) << r;
            EXPECT_EQ(tm.text(23), last_row);
            EXPECT_EQ(tm.cursor_row(), 3);
            EXPECT_EQ(tm.cursor_col(), 7);
        });
    }
    EXPECT_FALSE(run());
}

// The status line too: Shift F10 shows "Printer" plain in its place while the host has
// graphics characters and insert mode on, and the host's modes and the cursor position its
// ESC j saved stay as they were.
TEST_F(Popup, TheStatusLineIsDrawnInTheProgramsModes) {
    ConsoleModes host;
    then_host(
        "\x1BY%%\x1Bj\x1BY'(\x1B"
        "F\x1B@\x1By5");
    tm.env.then([&] {
        host = tm.machine().console_modes();
        tm.type(
            "\x1B"
            "1J");
    });
    tm.env.then([&] {
        EXPECT_EQ(tm.row(24).substr(70, 7), "Printer");
        for (int col = 0; col < 80; ++col)
            EXPECT_EQ(tm.cell(24, col).flags, 0) << col;
        EXPECT_EQ(tm.machine().console_modes(), host);
        EXPECT_EQ(tm.cursor_row(), 7);
        EXPECT_EQ(tm.cursor_col(), 8);
    });
    EXPECT_FALSE(run());
    EXPECT_TRUE(tm.env.done());
}

}  // namespace
}  // namespace kestrel::testing

namespace kestrel::testing {
namespace {

// The host's console modes do not reach a pop-up, and come back when it closes: the host's
// text before and after the special function menu (F11, then Z) gives the screen it gives
// with no pop-up in between, and the menu itself is drawn plain.
TEST(PopupHostModes, APopupDrawsInItsOwnModesAndGivesTheHostsBack) {
    struct Case {
        const char* name;
        std::string modes;  // what the host sends last before F11
    } cases[] = {
        {"wrap off", "\x1Bw"},
        {"graphics characters",
         "\x1B"
         "F"},
        {"reverse video", "\x1Bp"},
        {"insert character mode", "\x1B@"},
        {"LF after CR", "\x1Bx8"},
        {"CR after LF", "\x1Bx9"},
        {"an ESC Y half sent", "\x1BY"},
        {"cursor off, saved at row 2", "\x1By5\x1BY\"!\x1Bj\x1BY(\x20"},
    };
    std::string before;
    for (int r = 0; r < 24; ++r) {
        char line[64];
        snprintf(line, sizeof line,
                 "row %02d \x1Bp%s\x1Bq \x1B"
                 "F%s\x1BG text\r\n",
                 r, "reverse", "abc");
        before += line;
    }
    const std::string after = "+5after ab`c\r\nnext line\x1Bk|";
    const std::string f11 =
        "\x1B"
        "0K";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramSession with_menu, without;
        for (ProgramSession* s : {&with_menu, &without}) {
            s->tm.env.then([s, &c, &before] { s->tm.host(before + c.modes); });
            s->tm.env.then([s, &f11, menu = s == &with_menu] {
                if (menu) s->tm.type(f11);
            });
            s->tm.env.then([s, menu = s == &with_menu] {
                if (!menu) return;
                EXPECT_EQ(s->tm.text(1), "Special Function Menu:");
                EXPECT_EQ(s->tm.text(3), "A. DIRECTORY of default disk.");
                for (int col = 0; col < 80; ++col)
                    EXPECT_EQ(s->tm.cell(3, col).flags, 0) << col;
                EXPECT_TRUE(s->tm.machine().console().screen().cursor_visible);
                s->tm.type("Z\r");
            });
            s->tm.env.then([s, &after] { s->tm.host(after); });
            EXPECT_FALSE(s->run());
            EXPECT_TRUE(s->tm.env.done());
        }
        for (int r = 0; r < 24; ++r)
            EXPECT_TRUE(std::equal(&with_menu.tm.cell(r, 0), &with_menu.tm.cell(r, 0) + 80,
                                   &without.tm.cell(r, 0)))
                << "row " << r << ": " << with_menu.tm.text(r);
        EXPECT_EQ(with_menu.tm.cursor_row(), without.tm.cursor_row());
        EXPECT_EQ(with_menu.tm.cursor_col(), without.tm.cursor_col());
        EXPECT_EQ(with_menu.tm.machine().console_modes(), without.tm.machine().console_modes());
    }
}

}  // namespace
}  // namespace kestrel::testing
