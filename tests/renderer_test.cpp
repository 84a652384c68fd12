#include "ui/tty/renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "support/terminal_model.h"
#include "ui/screen_dump.h"

namespace kestrel {
namespace {

using testing::TerminalModel;

void put_text(Screen& screen, int row, int col, const char* text, uint8_t flags = 0) {
    for (size_t i = 0; i < std::strlen(text); ++i)
        screen.cell(row, col + static_cast<int>(i)) = Cell{static_cast<uint8_t>(text[i]), flags};
}

std::string frame(Renderer& renderer, const Screen& screen) {
    std::string out;
    renderer.draw(screen, out);
    return out;
}

// The terminal shows the screen: every row's glyphs, reverse video and the cursor.
void expect_shows(const TerminalModel& term, const Screen& screen) {
    EXPECT_TRUE(term.unknown.empty()) << "unexpected " << ::testing::PrintToString(term.unknown);
    for (int row = 0; row < Screen::kRows; ++row) {
        ASSERT_EQ(term.text(row), screen_row_text(screen, row)) << "row " << row;
        const bool shown = row != Screen::kStatusRow || screen.line25_enabled;
        for (int col = 0; col < Screen::kCols; ++col)
            ASSERT_EQ(term.reverse(row, col),
                      shown && (screen.cell(row, col).flags & kCellReverse) != 0)
                << "row " << row << " col " << col;
    }
    EXPECT_EQ(term.cursor_visible, screen.cursor_visible);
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
    TerminalModel term{80, 26};
};

TEST_F(RendererTest, FirstFrameDrawsEveryKindOfCell) {
    put_text(screen, 0, 0, "Hello, world");
    put_text(screen, 1, 5, "reverse", kCellReverse);
    put_text(screen, 2, 0, "fa`aadeg", kCellGraphics);
    screen.cell(3, 79) = Cell{0x27, kCellControlGlyph};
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
    EXPECT_EQ(frame(renderer, screen), "");

    screen.cell(5, 10) = Cell{'X', 0};
    EXPECT_EQ(frame(renderer, screen), "\033[6;11HX");

    // Changes close together on a row go out as one run, the few cells between included.
    put_text(screen, 3, 10, "abcde");
    screen.cell(3, 17) = Cell{'f', 0};
    screen.cursor_row = 3;
    screen.cursor_col = 18;
    EXPECT_EQ(frame(renderer, screen), "\033[4;11Habcde  f");

    put_text(screen, 3, 10, "abc", kCellReverse);
    EXPECT_EQ(frame(renderer, screen), "\033[4;11H\033[7mabc\033[4;19H");
}

TEST_F(RendererTest, TwentyFifthLineIsShownOnlyWhileEnabled) {
    put_text(screen, 24, 0, "status line", kCellReverse);
    draw();
    expect_shows(term, screen);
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
    EXPECT_EQ(frame(renderer, screen), "\033[2 q\033[?25h\033[11H");
    screen.insert_indicator = false;  // overtype in the line editor: the other shape
    EXPECT_EQ(frame(renderer, screen), "\033[4 q");
}

TEST_F(RendererTest, RedrawsEverythingOnResize) {
    put_text(screen, 7, 3, "kept across the resize", kCellReverse);
    draw();
    term.feed("\033[Hgarbage left by the terminal\033[10;5Hmore");
    renderer.resize(100, 30);
    draw();
    expect_shows(term, screen);
}

TEST_F(RendererTest, StatusTextGoesBelowTheScreenWhenThereIsRoom) {
    renderer.resize(80, 26);
    renderer.set_status("J2 9600 8N1 \x1b[2Jconnected");
    draw();
    EXPECT_EQ(term.text(25), "J2 9600 8N1 [2Jconnected");
    EXPECT_TRUE(term.dim(25, 0));
    EXPECT_FALSE(term.dim(0, 0));
    renderer.set_status("idle");
    draw();
    EXPECT_EQ(term.text(25), "idle");
    expect_shows(term, screen);

    TerminalModel exact{80, 25};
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
    EXPECT_EQ(small.text(0) + " " + small.text(1),
              "kestrel needs a terminal of at least 80x25; this one is 40x20");
    EXPECT_FALSE(small.cursor_visible);
    screen.cell(0, 0) = Cell{'S', 0};
    EXPECT_EQ(frame(renderer, screen), "");

    renderer.resize(80, 26);
    draw();
    expect_shows(term, screen);
}

TEST_F(RendererTest, RandomEditsAlwaysLeaveTheTerminalShowingTheScreen) {
    std::mt19937 random(19);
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
        if (::testing::Test::HasFailure()) FAIL() << "at step " << step;
    }
}

}  // namespace
}  // namespace kestrel
