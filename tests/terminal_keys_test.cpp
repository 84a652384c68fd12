// Keys typed at kestrel on real terminals as a person types them: Alt ? in a stock xterm (which
// sends Alt as the key's eighth bit, in UTF-8, unless asked for ESC) is HELP; keypad 5 (KP_5
// with Num Lock, KP_Begin without) is the Z-100's keypad 5 in the crosshair, in xterm (under
// Xvfb) and in tmux.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/headless_run.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"
#include "support/x_display.h"

namespace kestrel::testing {
namespace {

constexpr int kTimeoutMs = 20000;
// The crosshair moved to the centre (keypad 5) and ended with "1": "1", X 511, Y 389, CR.
constexpr const char* kCentreReport = "1/?,%\r";

std::string crosshair_host(const TempDir& dir) {
    return "exec:python3 " + test_program("crosshair_host.py") + " " + dir.file("reply");
}

std::string kestrel_command(const TempDir& dir, const std::string& j2) {
    return "cd " + shell_quote(dir.path()) + " && exec " + KESTREL_BINARY + " --j2 " +
           shell_quote(j2);
}

// Dark pixels of a screenshot in the rectangle [x0, x1) x [y0, y1).
int dark_pixels(const GrayShot& shot, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += shot.at(x, y) < 128;
    return n;
}

// Whether the first ten cells of row 0 hold anything: they are blank on the start screen, where
// the help pop-up's top rule runs across the whole row.
bool top_left_dark(const GrayShot& shot) {
    return dark_pixels(shot, 2, 2, 62, 15) > 20;
}

// An xterm of 80x26 cells of 6x13 pixels at the top left of a private X server (the screen in
// its first 25 rows, below 2 pixels of border), running kestrel in a UTF-8 locale; keys are
// sent to its window.
class KestrelInXterm : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!XDisplay::available()) GTEST_SKIP() << "Xvfb, xterm, xdotool or xwd is not installed";
        ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
    }

    void start(const std::vector<std::string>& xterm_options, const std::string& j2) {
        std::vector<std::string> argv = {"env", "LC_ALL=C.UTF-8", "xterm", "-xrm",
                                         "XTerm*allowSendEvents: true"};
        argv.insert(argv.end(), xterm_options.begin(), xterm_options.end());
        argv.insert(argv.end(),
                    {"-geometry", "80x26+0+0", "-e", "sh", "-c", kestrel_command(dir, j2)});
        x.start(argv);
        // The start screen, drawn whole: the help text dark on xterm's white, and the cursor
        // gone from the top left to the prompt's row.
        ASSERT_TRUE(shows([](const GrayShot& s) {
            return dark_pixels(s, 2, 2, 482, 327) > 3000 && !top_left_dark(s);
        })) << "no start screen";
        // The window that takes the keys, now that xterm has made it.
        window = x.run("xdotool search --class xterm 2>/dev/null | tail -1");
        ASSERT_FALSE(window.empty()) << "no xterm window";
        window.pop_back();
    }

    void crosshair_centred_by(const std::string& keypad_5);

    void key(const std::string& keys) const {
        x.run("xdotool key --window " + window + " " + keys + " 2>/dev/null");
    }

    bool shows(const std::function<bool(const GrayShot&)>& done) const {
        return wait_until(
            [&] {
                GrayShot shot;
                return x.screenshot(shot) && done(shot);
            },
            kTimeoutMs);
    }

    XDisplay x;
    TempDir dir;
    std::string window;
};

TEST_F(KestrelInXterm, AltQuestionMarkIsHelp) {
    start({}, "none");
    key("alt+question");
    EXPECT_TRUE(shows(top_left_dark)) << "no help pop-up";
}

// Home, keypad 5 and "1" in the crosshair: the report of its centre.
void KestrelInXterm::crosshair_centred_by(const std::string& keypad_5) {
    // As a VT340 xterm says it draws sixel: the crosshair's picture is dark on the white.
    start({"-ti", "vt340"}, crosshair_host(dir));
    ASSERT_TRUE(wait_until([&] { return dir.exists("reply.ready"); }, kTimeoutMs));
    key("shift+F9");
    ASSERT_TRUE(shows([](const GrayShot& s) { return dark_pixels(s, 2, 2, 482, 327) < 300; }));
    key("g");
    // The crosshair drawn: the plane holds pixels, the screen is a picture. The keypad's modes
    // went to xterm before it.
    ASSERT_TRUE(shows([](const GrayShot& s) { return dark_pixels(s, 2, 2, 482, 327) > 20000; }));
    key("Home " + keypad_5 + " 1");
    ASSERT_TRUE(wait_until([&] { return dir.read("reply").size() >= 6; }, kTimeoutMs));
    EXPECT_EQ(dir.read("reply"), kCentreReport);
}

TEST_F(KestrelInXterm, Keypad5IsTheCrosshairsCentreWithNumLock) {
    crosshair_centred_by("KP_5");
}

TEST_F(KestrelInXterm, Keypad5IsTheCrosshairsCentreWithoutNumLock) {
    crosshair_centred_by("KP_Begin");
}

TEST(KestrelInTmuxCrosshair, Keypad5IsTheCrosshairsCentre) {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    TmuxTerminal tmux(80, 26, kestrel_command(dir, crosshair_host(dir)));
    const auto shows = [&tmux](const std::string& text) {
        return tmux.wait_until([&] {
            for (const std::string& row : tmux.capture())
                if (row.find(text) != std::string::npos) return true;
            return false;
        });
    };
    ASSERT_TRUE(shows("INSTRUCTIONS"));
    ASSERT_TRUE(tmux.wait_until([&] { return dir.exists("reply.ready"); }));
    tmux.send_keys({"S-F9"});
    ASSERT_TRUE(shows("4010"));
    tmux.send_keys({"g"});
    // The crosshair waits once kestrel has put the pane's keypad into application mode.
    ASSERT_TRUE(tmux.wait_until([&] { return tmux.display("#{keypad_flag}") == "1"; }));
    tmux.send_keys({"Home", "KP5", "1"});
    ASSERT_TRUE(tmux.wait_until([&] { return dir.read("reply").size() >= 6; }));
    EXPECT_EQ(dir.read("reply"), kCentreReport);
}

}  // namespace
}  // namespace kestrel::testing
