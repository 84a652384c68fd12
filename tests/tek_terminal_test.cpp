// A 4010 plot on real terminals: kestrel on the user's terminal with a host that draws the
// gnuplot stream once Shift F9 is typed, read back as braille from tmux and as a screenshot of
// the sixel image in xterm (as a VT340) under Xvfb, each compared with the composed picture of
// the same screen at the terminal's resolution.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "app/replay.h"
#include "support/headless_run.h"
#include "support/mapped_libraries.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"
#include "support/x_display.h"
#include "ui/picture/screen_picture.h"
#include "ui/tty/picture_renderer.h"

namespace kestrel::testing {
namespace {

const std::string kStream = std::string(KESTREL_SOURCE_DIR) + "/tests/data/tek/gnuplot_sin.tek";

std::string kestrel_with_plot_host() {
    return std::string(KESTREL_BINARY) + " --j2 'exec:sh " + test_program("tek_plot_host.sh") +
           " " + kStream + "'";
}

// The screen after Shift F9 and the stream: the same bytes replayed through the program.
ScreenPicture expected_screen(Screen* text = nullptr) {
    std::ifstream in(kStream, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ReplayOptions options;
    options.tek = true;
    Replay replay(options, std::move(bytes));
    replay.run();
    ScreenPicture picture;
    compose_screen_picture(replay.machine().console(), replay.machine().video(), true, picture);
    if (text) *text = replay.machine().console().screen();
    return picture;
}

bool shows(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

TEST(TekTerminal, APlotUnderTmuxIsDrawnInBraille) {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    // The terminal's size in pixels decides the picture's too: it is written down first.
    TempDir dir;
    TmuxTerminal t(100, 30,
                   "python3 " + test_program("winsize.py") + " > " + dir.file("winsize") +
                       "; exec " + kestrel_with_plot_host());
    ASSERT_TRUE(t.wait_until([&] { return shows(t.capture(), "INSTRUCTIONS"); }));
    t.send_keys({"S-F9"});
    ASSERT_TRUE(t.wait_until([&] { return shows(t.capture(), "4010"); }));
    t.send_keys({"g"});

    int rows = 0, cols = 0, width_px = 0, height_px = 0;
    std::istringstream(dir.read("winsize")) >> rows >> cols >> width_px >> height_px;
    ASSERT_EQ(cols, 100);
    PictureRenderer renderer;
    renderer.resize(cols, rows, width_px, height_px);
    GrayImage dots;
    Screen text;
    renderer.scale(expected_screen(&text), dots);
    std::vector<std::string> expected = PictureRenderer::braille_rows(dots, renderer.layout());
    ASSERT_EQ(expected.size(), 29u);  // the 30th row is left for the status text
    // The rows of the screen that hold text (the 25th line's "4010") are shown as that text.
    for (int r = 0; r < Screen::kRows; ++r) {
        std::string row;
        for (int c = 0; c < Screen::kCols; ++c)
            row += static_cast<char>(text.cell(r, c).ch);
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty()) expected[PictureRenderer::text_row(r, renderer.layout())] = row;
    }
    std::vector<std::string> seen;
    EXPECT_TRUE(t.wait_until([&] {
        seen = t.capture();
        seen.resize(expected.size());
        for (std::string& row : seen)
            row.erase(row.find_last_not_of(' ') + 1);
        return seen == expected;
    })) <<
        [&] {
            std::string rows;
            for (size_t r = 0; r < expected.size(); ++r)
                if (seen[r] != expected[r])
                    rows += "row " + std::to_string(r) + " seen:     " + seen[r] +
                            "\n       expected: " + expected[r] + "\n";
            return rows;
        }();
    // Braille needs no sixel output: libsixel is not loaded, nor the window's libraries.
    const std::set<std::string> mapped = mapped_libraries(std::stoi(t.display("#{pane_pid}")));
    EXPECT_TRUE(among(mapped, kWindowAndSixelLibraries).empty());
    t.send_keys({"q"});
}

// Pixels of the screenshot that differ from the image placed at (ox, oy).
int mismatches(const GrayShot& shot, const GrayImage& image, int ox, int oy) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            n += (shot.at(ox + x, oy + y) >= 128) != (image.at(x, y) != 0);
    return n;
}

int best_mismatches(const GrayShot& shot, const GrayImage& image) {
    int best = image.width * image.height;
    for (int oy = 0; oy <= 6; ++oy)
        for (int ox = 0; ox <= 6; ++ox)
            best = std::min(best, mismatches(shot, image, ox, oy));
    return best;
}

// Polls screenshots until `done` holds for one or 10 seconds pass.
bool wait_for_screen(const XDisplay& x, const std::function<bool(const GrayShot&)>& done) {
    for (int i = 0; i < 100; ++i) {
        GrayShot shot;
        if (x.screenshot(shot) && done(shot)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int dark_pixels(const GrayShot& shot, int width, int height) {
    int n = 0;
    for (int y = 4; y < height; ++y)
        for (int x = 4; x < width; ++x)
            n += shot.at(x, y) < 128;
    return n;
}

TEST(TekTerminal, APlotInXtermAsAVt340IsDrawnInSixel) {
    if (!XDisplay::available()) GTEST_SKIP() << "Xvfb, xterm, xdotool or xwd is not installed";
    XDisplay x;
    ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
    // 80x25 cells of 6x13 pixels: 480x325, of which the sixel image takes 416x312.
    x.start({"xterm", "-ti", "vt340", "-xrm", "XTerm*allowSendEvents: true", "-geometry",
             "80x25+0+0", "-e", "sh", "-c", kestrel_with_plot_host()});
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
        window = x.run("xdotool search --class xterm 2>/dev/null | tail -1");
        if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << "no xterm window";
    window.pop_back();
    // The start screen is dark text on xterm's white; after Shift F9 only "4010" is left.
    ASSERT_TRUE(
        wait_for_screen(x, [](const GrayShot& s) { return dark_pixels(s, 470, 320) > 3000; }));
    x.run("xdotool key --window " + window + " shift+F9 2>/dev/null");
    ASSERT_TRUE(
        wait_for_screen(x, [](const GrayShot& s) { return dark_pixels(s, 470, 320) < 300; }));
    x.run("xdotool type --window " + window + " g 2>/dev/null");

    PictureRenderer renderer;
    renderer.set_kind(PictureRenderer::Kind::Sixel);
    renderer.resize(80, 25, 480, 325);
    GrayImage expected;
    renderer.scale(expected_screen(), expected);
    ASSERT_EQ(expected.width, 416);
    ASSERT_EQ(expected.height, 312);
    int best = -1;
    EXPECT_TRUE(wait_for_screen(x,
                                [&](const GrayShot& s) {
                                    best = best_mismatches(s, expected);
                                    return best == 0;
                                }))
        << best << " pixels differ";
    x.run("xdotool type --window " + window + " q 2>/dev/null");
}

}  // namespace
}  // namespace kestrel::testing
