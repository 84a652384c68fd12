/*
 * Checks the renderer by feeding its bytes to a model of a terminal and comparing the model with
 * the Screen, or by comparing the bytes themselves where the exact output matters. The fixture
 * keeps one screen, one renderer and one 80x26 model through a test, so each draw builds on what
 * earlier draws left in the renderer and the model. A frame compared as text never reaches the
 * model, which then lags behind the renderer until a resize forces a full redraw. The last two
 * tests repeat edit, draw and compare with random contents, on a full-sized terminal and on small
 * ones.
 */
#include "ui/tty/renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "support/terminal_model.h"
#include "ui/cell_glyph.h"
#include "ui/screen_dump.h"

namespace kestrel {
namespace {

using testing::TerminalModel;

// Nothing here stops at the last column, so the caller keeps col plus the length within the row:
// "far right" from column 70 ends in column 78.
void put_text(Screen& screen, int row, int col, const char* text, uint8_t flags = 0) {
    for (size_t i = 0; i < std::strlen(text); ++i)
        screen.cell(row, col + static_cast<int>(i)) = Cell{static_cast<uint8_t>(text[i]), flags};
}

// Taking a frame also moves the renderer on: a second call with the same screen returns an empty
// string, so the bytes must be fed or compared at once.
std::string frame(Renderer& renderer, const Screen& screen) {
    std::string out;
    renderer.draw(screen, out);
    return out;
}

// The terminal shows the screen: every row's glyphs, reverse video and the cursor.
void expect_shows(const TerminalModel& term, const Screen& screen) {
    // Anything the model put in unknown fails the check, even when all the cells agree.
    EXPECT_TRUE(term.unknown.empty()) << "unexpected " << ::testing::PrintToString(term.unknown);
    for (int row = 0; row < Screen::kRows; ++row) {
        // A failed ASSERT leaves only this helper, not the test that called it; the loops over
        // random edits therefore ask HasFailure() themselves.
        ASSERT_EQ(term.text(row), screen_row_text(screen, row)) << "row " << row;
        // The cells of the 25th line keep their flags while it is off, so a reverse cell there
        // must be expected as plain until the line is enabled.
        const bool shown = row != Screen::kStatusRow || screen.line25_enabled;
        for (int col = 0; col < Screen::kCols; ++col)
            ASSERT_EQ(term.reverse(row, col),
                      shown && (screen.cell(row, col).flags & kCellReverse) != 0)
                << "row " << row << " col " << col;
    }
    EXPECT_EQ(term.cursor_visible, screen.cursor_visible);
    // A hidden cursor may stand wherever the last write left it, so its position counts only while
    // it shows.
    if (screen.cursor_visible) {
        EXPECT_EQ(term.cursor_row, screen.cursor_row);
        EXPECT_EQ(term.cursor_col, screen.cursor_col);
    }
}

class RendererTest : public ::testing::Test {
  protected:
    void draw() { term.feed(frame(renderer, screen)); }
    Screen screen;
    Renderer renderer;
    // One row more than the screen's 25: row 25 is free for the status text.
    TerminalModel term{80, 26};
};

TEST_F(RendererTest, FirstFrameDrawsEveryKindOfCell) {
    put_text(screen, 0, 0, "Hello, world");
    put_text(screen, 1, 5, "reverse", kCellReverse);
    // The letters stay letters in the cells; the flag alone turns f, a and ` into a corner, a
    // horizontal and a vertical line.
    put_text(screen, 2, 0, "fa`aadeg", kCellGraphics);
    // The last column, where a terminal may hold back its wrap to the next row.
    screen.cell(3, 79) = Cell{0x27, kCellControlGlyph};
    // Sent raw, this code would start an escape sequence and swallow the bytes after it.
    screen.cell(4, 0) = Cell{0x1B, 0};
    put_text(screen, 24, 0, "hidden while the 25th line is off");
    screen.cursor_row = 1;
    screen.cursor_col = 12;
    draw();
    expect_shows(term, screen);
    EXPECT_EQ(term.text(2), "\u250C\u2500\u2502\u2500\u2500\u2518\u2514\u00B1");
    EXPECT_EQ(term.text(24), "");
    EXPECT_EQ(term.cursor_shape, 4);  // underline
}

TEST_F(RendererTest, LaterFramesWriteOnlyWhatChanged) {
    put_text(screen, 0, 0, "unchanged text");
    screen.cursor_row = 5;
    screen.cursor_col = 11;
    draw();
    // An unchanged screen costs no bytes, not even a cursor move.
    EXPECT_EQ(frame(renderer, screen), "");

    screen.cell(5, 10) = Cell{'X', 0};
    // Row 5, column 10 is 6;11 counted from 1. Writing the X leaves the terminal's cursor in
    // column 11, where the screen wants it, so no move follows.
    EXPECT_EQ(frame(renderer, screen), "\033[6;11HX");

    // Changes close together on a row go out as one run, the few cells between included.
    put_text(screen, 3, 10, "abcde");
    // The letters end in column 14 and this one stands in 17, so the blanks in 15 and 16 are
    // written again instead of a second cursor move.
    screen.cell(3, 17) = Cell{'f', 0};
    screen.cursor_row = 3;
    screen.cursor_col = 18;
    EXPECT_EQ(frame(renderer, screen), "\033[4;11Habcde  f");

    put_text(screen, 3, 10, "abc", kCellReverse);
    // The same letters with other flags count as changed. The write ends in column 13, so the
    // cursor is sent back to 18. Reverse video is not switched off at the end of the frame, so the
    // next one starts with it on.
    EXPECT_EQ(frame(renderer, screen), "\033[4;11H\033[7mabc\033[4;19H");
}

TEST_F(RendererTest, TwentyFifthLineIsShownOnlyWhileEnabled) {
    put_text(screen, 24, 0, "status line", kCellReverse);
    draw();
    expect_shows(term, screen);
    // No cell changes here: the flag alone must bring the row up, and below it must blank it
    // again.
    screen.line25_enabled = true;
    draw();
    expect_shows(term, screen);
    EXPECT_EQ(term.text(24), "status line");
    screen.line25_enabled = false;
    draw();
    expect_shows(term, screen);
}

TEST_F(RendererTest, CursorFollowsTheConsole) {
    draw();
    screen.cursor_visible = false;
    EXPECT_EQ(frame(renderer, screen), "\033[?25l");
    screen.cursor_visible = true;
    screen.block_cursor = true;
    screen.cursor_row = 10;
    screen.cursor_col = 0;
    // The shape goes out before the cursor is shown, then the move; 11H leaves out the column,
    // which defaults to the first.
    EXPECT_EQ(frame(renderer, screen), "\033[2 q\033[?25h\033[11H");
    screen.insert_indicator = false;  // overtype in the line editor: the other shape
    EXPECT_EQ(frame(renderer, screen), "\033[4 q");
}

TEST_F(RendererTest, RedrawsEverythingOnResize) {
    put_text(screen, 7, 3, "kept across the resize", kCellReverse);
    draw();
    // The renderer does not see these bytes, so a frame of differences would leave them standing;
    // only a full redraw after the resize removes them.
    term.feed("\033[Hgarbage left by the terminal\033[10;5Hmore");
    renderer.resize(100, 30);
    draw();
    expect_shows(term, screen);
}

TEST_F(RendererTest, StatusTextGoesBelowTheScreenWhenThereIsRoom) {
    renderer.resize(80, 26);
    // The ESC is dropped and the rest stays as plain text; passed through, it would clear the
    // terminal.
    renderer.set_status("J2 9600 8N1 \x1b[2Jconnected");
    draw();
    EXPECT_EQ(term.text(25), "J2 9600 8N1 [2Jconnected");
    EXPECT_TRUE(term.dim(25, 0));
    EXPECT_FALSE(term.dim(0, 0));
    // Shorter than the text before it, so the remainder of the old one must be erased.
    renderer.set_status("idle");
    draw();
    EXPECT_EQ(term.text(25), "idle");
    expect_shows(term, screen);

    TerminalModel exact{80, 25};
    // With exactly 25 rows the last belongs to the 25th line even while that is off, so the status
    // text must not appear there.
    Renderer no_room;
    no_room.resize(80, 25);
    no_room.set_status("not shown");
    exact.feed(frame(no_room, screen));
    EXPECT_TRUE(exact.unknown.empty());
    EXPECT_EQ(exact.text(24), "");
}

TEST_F(RendererTest, TooSmallTerminalShowsAMessageUntilEnlarged) {
    put_text(screen, 0, 0, "screen text");
    renderer.resize(40, 20);
    TerminalModel small{40, 20};
    small.feed(frame(renderer, screen));
    // The first 39 characters end with "24", so the break between the rows falls on the space
    // after it, which the joining blank puts back.
    EXPECT_EQ(small.text(0) + " " + small.text(1),
              "kestrel needs a terminal of at least 24 rows; this one is 40x20");
    EXPECT_FALSE(small.cursor_visible);
    // While the message stands, changes to the screen send nothing; the full frame after enlarging
    // shows this letter too.
    screen.cell(0, 0) = Cell{'S', 0};
    EXPECT_EQ(frame(renderer, screen), "");

    renderer.resize(80, 26);
    draw();
    expect_shows(term, screen);
}

// A terminal of fewer than 25 rows or 80 columns: its rows show the host's rows from the
// renderer's first column on, the cursor where it stands among them.
void expect_shows_part(const TerminalModel& term, const Screen& screen, const Renderer& renderer,
                       int cols) {
    EXPECT_TRUE(term.unknown.empty()) << "unexpected " << ::testing::PrintToString(term.unknown);
    // Read after the frame is drawn, since drawing is what moves the view to follow the cursor.
    const int left = renderer.first_col();
    for (int row = 0; row < Renderer::kHostRows; ++row) {
        std::string text;
        for (int col = left; col < std::min(left + cols, Screen::kCols); ++col)
            text += cell_glyph(screen.cell(row, col));
        // Blanks at the end are dropped to match term.text(). Looking at single bytes is enough,
        // as no byte of a longer UTF-8 glyph equals a space.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        ASSERT_EQ(term.text(row), text) << "row " << row << " from column " << left;
    }
    // A cursor on the 25th line has no row of its own here, so its state is left to the caller to
    // check.
    if (screen.cursor_visible && screen.cursor_row < Renderer::kHostRows) {
        EXPECT_TRUE(term.cursor_visible);
        EXPECT_EQ(term.cursor_row, screen.cursor_row);
        EXPECT_EQ(term.cursor_col, screen.cursor_col - left);
    }
}

TEST_F(RendererTest, TwentyFourRowsShowTheHostsRowsAndTheTitleTheRest) {
    TerminalModel small{80, 24};
    small.feed("\033[22;0t");  // the title pushed as the terminal is taken over
    renderer.resize(80, 24);
    renderer.set_status("kestrel  J2 exec:/bin/sh");
    put_text(screen, 0, 0, "top row");
    put_text(screen, 23, 0, "host's 24th row");
    put_text(screen, 24, 0, "Printer     ", kCellReverse);
    put_text(screen, 24, 20, "fa`", kCellGraphics);
    screen.line25_enabled = true;
    small.feed(frame(renderer, screen));
    expect_shows_part(small, screen, renderer, 80);
    // The title takes the 25th line's text without its graphics cells and trailing blanks, then
    // two spaces and the status text.
    EXPECT_EQ(small.title, "Printer  kestrel  J2 exec:/bin/sh");

    // Over the 24th row: the 25th line, with the cursor when it stands there; the status text,
    // dim; then the host's row again.
    screen.cursor_row = 24;
    screen.cursor_col = 3;
    small.feed(frame(renderer, screen));
    // The screen's cursor is on, but its row is not displayed.
    EXPECT_FALSE(small.cursor_visible);
    renderer.set_overlay(Renderer::Overlay::Line25);
    small.feed(frame(renderer, screen));
    EXPECT_EQ(small.text(23), "Printer             \u250c\u2500\u2502");
    EXPECT_TRUE(small.reverse(23, 0));
    EXPECT_TRUE(small.cursor_visible);
    // Screen row 24 lands on terminal row 23 while the overlay is up.
    EXPECT_EQ(small.cursor_row, 23);
    EXPECT_EQ(small.cursor_col, 3);
    renderer.set_overlay(Renderer::Overlay::Status);
    small.feed(frame(renderer, screen));
    EXPECT_EQ(small.text(23), "kestrel  J2 exec:/bin/sh");
    EXPECT_TRUE(small.dim(23, 0));
    EXPECT_FALSE(small.cursor_visible);
    renderer.set_overlay(Renderer::Overlay::None);
    screen.cursor_row = 23;
    small.feed(frame(renderer, screen));
    expect_shows_part(small, screen, renderer, 80);
    EXPECT_FALSE(small.dim(23, 0));

    // The note of the view stands for them; with a row for the status text the terminal's own
    // title comes back.
    renderer.set_note("scrollback: 24 of 100 rows up");
    small.feed(frame(renderer, screen));
    EXPECT_EQ(small.title, "scrollback: 24 of 100 rows up");
    renderer.set_note("");
    screen.line25_enabled = false;
    small.feed(frame(renderer, screen));
    EXPECT_EQ(small.title, "kestrel  J2 exec:/bin/sh");
    TerminalModel tall{80, 26};
    // Gives the new model the state the renderer believes it left behind: the title pushed, then
    // replaced. The next frame can then restore it.
    tall.feed("\033[22;0t\033]2;kestrel  J2 exec:/bin/sh\a");
    renderer.resize(80, 26);
    tall.feed(frame(renderer, screen));
    EXPECT_EQ(tall.title, "the terminal's own");
    EXPECT_EQ(tall.text(25), "kestrel  J2 exec:/bin/sh");
    EXPECT_TRUE(tall.unknown.empty()) << ::testing::PrintToString(tall.unknown);
}

TEST_F(RendererTest, NarrowTerminalShowsTheColumnsAroundTheCursor) {
    std::string ruler;
    for (int col = 0; col < Screen::kCols; ++col)
        ruler += static_cast<char>('0' + col % 10);
    put_text(screen, 0, 0, ruler.c_str());
    put_text(screen, 5, 70, "far right");
    renderer.resize(40, 24);
    TerminalModel narrow{40, 24};
    // The steps depend on their order, as each starts from the view the last one left. Past the
    // shown columns the first column becomes the cursor's less 20, held between 0 and 40: 40 gives
    // 20, 79 gives 40 rather than 59, and 30 gives 10.
    struct Step {
        int cursor_col;
        int first_col;
    };
    // Within the columns shown the view stays; past them it moves by half its width.
    for (const Step step : {Step{5, 0}, Step{39, 0}, Step{40, 20}, Step{79, 40}, Step{45, 40},
                            Step{30, 10}, Step{0, 0}}) {
        screen.cursor_row = 0;
        screen.cursor_col = static_cast<uint8_t>(step.cursor_col);
        narrow.feed(frame(renderer, screen));
        EXPECT_EQ(renderer.first_col(), step.first_col) << "cursor at " << step.cursor_col;
        expect_shows_part(narrow, screen, renderer, 40);
    }
}

TEST_F(RendererTest, RandomEditsAlwaysLeaveTheTerminalShowingTheScreen) {
    // The fixed seed makes a failing step come back on the next run.
    std::mt19937 random(19);
    // Gives 0 to n - 1; n must be above zero.
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 300; ++step) {
        for (int edits = pick(40); edits > 0; --edits) {
            int row = pick(Screen::kRows), col = pick(Screen::kCols);
            int len = 1 + pick(12);
            uint8_t flags = static_cast<uint8_t>(pick(8));
            for (int c = col; c < std::min(Screen::kCols, col + len); ++c)
                screen.cell(row, c) = Cell{static_cast<uint8_t>(pick(256)), flags};
        }
        screen.cursor_row = static_cast<uint8_t>(pick(Screen::kRows));
        screen.cursor_col = static_cast<uint8_t>(pick(Screen::kCols));
        if (pick(10) == 0) screen.cursor_visible = !screen.cursor_visible;
        if (pick(10) == 0) screen.line25_enabled = !screen.line25_enabled;
        draw();
        expect_shows(term, screen);
        // Stops at the first bad step, since the differences sent later would build on a terminal
        // that is already wrong.
        if (::testing::Test::HasFailure()) FAIL() << "at step " << step;
    }
}

TEST_F(RendererTest, RandomEditsLeaveASmallTerminalShowingItsPartOfTheScreen) {
    std::mt19937 random(24);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (const int cols : {80, 33}) {
        SCOPED_TRACE(std::to_string(cols) + " columns");
        // Each width starts with a new renderer and model, but the fixture's screen carries over,
        // so the second width's first frame draws a screen already full of edits.
        Renderer small;
        small.resize(cols, 24);
        TerminalModel model{cols, 24};
        model.feed("\033[22;0t");
        for (int step = 0; step < 300; ++step) {
            for (int edits = pick(40); edits > 0; --edits) {
                int row = pick(Screen::kRows), col = pick(Screen::kCols);
                // The bound is drawn anew for each cell, so the run ends at random; its first cell
                // is always written.
                for (int c = col; c < std::min(Screen::kCols, col + 1 + pick(12)); ++c)
                    screen.cell(row, c) =
                        Cell{static_cast<uint8_t>(pick(256)), static_cast<uint8_t>(pick(8))};
            }
            // Kept off the 25th line, so a visible cursor always has a row to be checked on.
            screen.cursor_row = static_cast<uint8_t>(pick(Renderer::kHostRows));
            screen.cursor_col = static_cast<uint8_t>(pick(Screen::kCols));
            if (pick(10) == 0) screen.cursor_visible = !screen.cursor_visible;
            if (pick(10) == 0) screen.line25_enabled = !screen.line25_enabled;
            small.set_overlay(pick(4) == 0 ? Renderer::Overlay::Status : Renderer::Overlay::None);
            std::string out;
            small.draw(screen, out);
            model.feed(out);
            // The status text may be covering the 24th row at this point, so a frame is compared
            // only after the overlay has been taken away.
            if (pick(4) != 0) continue;  // the next frame takes the 24th row back
            small.set_overlay(Renderer::Overlay::None);
            out.clear();
            small.draw(screen, out);
            model.feed(out);
            expect_shows_part(model, screen, small, cols);
            if (::testing::Test::HasFailure()) FAIL() << "at step " << step;
        }
    }
}

}  // namespace
}  // namespace kestrel
