// The renderer's bytes fed to a real terminal (tmux): the pane shows what the console holds.
#include <gtest/gtest.h>

#include <cstring>

#include "support/temp_dir.h"
#include "support/tmux_terminal.h"
#include "ui/screen_dump.h"
#include "ui/tty/renderer.h"

namespace kestrel::testing {
namespace {

void put_text(Screen& screen, int row, int col, const char* text, uint8_t flags = 0) {
    for (size_t i = 0; i < std::strlen(text); ++i)
        screen.cell(row, col + static_cast<int>(i)) = Cell{static_cast<uint8_t>(text[i]), flags};
}

// Both frames go into one string, the full one first, because the second holds only differences
// and means nothing without it.
TEST(RendererInTmux, PaneShowsTheScreenAfterAFullFrameAndADiff) {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    Screen screen;
    screen.line25_enabled = true;
    put_text(screen, 0, 0, "Z-100 terminal");
    put_text(screen, 1, 0,
             "f"
             "aaaaaaaaaa"
             "c",
             kCellGraphics);
    put_text(screen, 2, 0, "`", kCellGraphics);
    put_text(screen, 2, 1, " reverse  ", kCellReverse);
    put_text(screen, 2, 11, "`", kCellGraphics);
    put_text(screen, 3, 0,
             "e"
             "aaaaaaaaaa"
             "d",
             kCellGraphics);
    put_text(screen, 5, 70, "right edge");
    screen.cell(6, 0) = Cell{0x27, kCellControlGlyph};
    screen.cell(6, 1) = Cell{0x40, kCellControlGlyph};
    screen.cell(6, 2) = Cell{0xC1, 0};
    put_text(screen, 24, 0, " F1 help   F2 dial", kCellReverse);

    Renderer renderer;
    // Row 25 is left over for the status text, so the 25 rows of the screen all fit.
    renderer.resize(80, 26);
    std::string bytes;
    renderer.draw(screen, bytes);
    put_text(screen, 0, 6, "TERMINAL");
    put_text(screen, 10, 30, "after the diff");
    screen.cursor_row = 10;
    screen.cursor_col = 44;
    renderer.draw(screen, bytes);
    bytes += "\033]2;frames done\007";  // the pane's title says when tmux has read it all

    TempDir dir;
    // Going through a file keeps the escape sequences away from the shell's quoting.
    dir.write("frames", bytes);
    // The second cat waits for input and so keeps the pane open to be read once the frames are
    // through.
    TmuxTerminal tmux(80, 26, "cat " + dir.file("frames") + "; exec cat");
    ASSERT_TRUE(
        tmux.wait_until([&tmux] { return tmux.display("#{pane_title}") == "frames done"; }));
    std::vector<std::string> rows = tmux.capture();
    for (int row = 0; row < Screen::kRows; ++row)
        EXPECT_EQ(rows[row], screen_row_text(screen, row)) << "row " << row;
    // Column first, then row: the text written from column 30 is 14 characters long, which puts
    // the cursor at 44.
    EXPECT_EQ(tmux.display("#{cursor_x} #{cursor_y}"), "44 10");
    std::vector<std::string> styled = tmux.capture(true);
    // The plain capture cannot show attributes. This one must have the blanks on both sides inside
    // the reverse run.
    EXPECT_NE(styled[2].find("\033[7m reverse  "), std::string::npos) << styled[2];
}

}  // namespace
}  // namespace kestrel::testing
