// Pop-up windows: the rows they cover, the rules, and what closing puts back.
#include <gtest/gtest.h>

#include "support/program_fixture.h"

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

TEST_F(Popup, ClosingPutsBackTextButNotReverseVideoOrGraphics) {
    tm.env.then([&] {
        fill_screen();
        ASSERT_TRUE(tm.cell(10, 0).flags & kCellReverse);
        ASSERT_TRUE(tm.cell(11, 0).flags & kCellGraphics);
        program.open_popup(8, true);
        program.close_popup();
        EXPECT_EQ(tm.text(10), row_text(10));
        EXPECT_EQ(tm.cell(10, 0).flags, 0);
        EXPECT_EQ(tm.text(11), row_text(11));
        EXPECT_EQ(tm.cell(11, 0).flags, 0);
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

}  // namespace
}  // namespace kestrel::testing
