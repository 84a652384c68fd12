// Keys typed at kestrel on real terminals as a person types them: Alt ? in a stock xterm (which
// sends Alt as the key's eighth bit, in UTF-8, unless asked for ESC) is HELP.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

namespace kestrel::testing {
namespace {

constexpr int kTimeoutMs = 20000;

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
        ASSERT_TRUE(wait_until(
            [&] {
                window = x.run("xdotool search --class xterm 2>/dev/null | tail -1");
                return !window.empty();
            },
            kTimeoutMs))
            << "no xterm window";
        window.pop_back();
        // The start screen: the help text, dark on xterm's white.
        ASSERT_TRUE(shows([](const GrayShot& s) { return dark_pixels(s, 2, 2, 482, 327) > 3000; }));
    }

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
    // Row 0 of the start screen is blank in its first ten columns; the help pop-up's top rule
    // runs across the whole row.
    const auto rule_shown = [](const GrayShot& s) { return dark_pixels(s, 2, 2, 62, 15) > 20; };
    GrayShot before;
    ASSERT_TRUE(x.screenshot(before));
    ASSERT_FALSE(rule_shown(before));
    key("alt+question");
    EXPECT_TRUE(shows(rule_shown)) << "no help pop-up";
}

}  // namespace
}  // namespace kestrel::testing
