// Real programs on kestrel's line with its default terminal type, each drawn the same as on a
// reference terminal (pyte playing a VT100): the rows must hold the same text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/screen_script.h"
#include "support/temp_dir.h"

namespace kestrel::testing {
namespace {

std::string listing(const ScreenRows& rows) {
    std::string text;
    for (size_t row = 0; row < rows.size(); ++row)
        text += std::to_string(row) + ": " + rows[row] + "\n";
    return text;
}

struct Scenario {
    const char* name;
    std::string command;
    std::vector<ScreenStep> steps;
    // Applied to both screens before they are compared: for what differs from run to run.
    std::function<std::string(const std::string&)> normal = [](const std::string& s) { return s; };
};

void expect_same_screens(const Scenario& s) {
    SCOPED_TRACE(s.name);
    const ScriptRun on_kestrel = run_on_kestrel(s.command, s.steps);
    ASSERT_EQ(on_kestrel.failure, "");
    const ScriptRun reference = run_on_reference(s.command, s.steps);
    ASSERT_EQ(reference.failure, "");
    ASSERT_EQ(on_kestrel.shown.size(), reference.shown.size());
    for (size_t i = 0; i < reference.shown.size(); ++i) {
        ScreenRows ours = on_kestrel.shown[i], theirs = reference.shown[i];
        for (std::string& row : ours)
            row = s.normal(row);
        for (std::string& row : theirs)
            row = s.normal(row);
        EXPECT_EQ(ours, theirs) << "screen " << i << " on kestrel:\n"
                                << listing(ours) << "on the reference terminal:\n"
                                << listing(theirs);
    }
}

class RealPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!reference_terminal_available()) GTEST_SKIP() << "pyte is not installed";
    }
    // A command that runs in the test's directory, with a home of its own.
    std::string in_dir(const std::string& command) const {
        return "cd '" + dir.path() + "' && export HOME='" + dir.path() + "' && " + command;
    }
    TempDir dir;
};

bool installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Numbered lines of different lengths, so that End moves the cursor on each by another amount.
std::string numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text +=
            "line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 7), '-') + "\n";
    return text;
}

// Lines of exactly 80 columns, and of 117 that wrap: the console's wrap at the right margin.
TEST_F(RealPrograms, LessOnLinesOfEightyAndOneHundredSeventeenColumns) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        std::string line = "line " + std::to_string(100 + i) + " ";
        while (line.size() < 117)
            line += "abcdefghijklmnopqrstuvwxyz0123456789"[line.size() % 36];
        text += line.substr(0, i % 3 == 2 ? 117 : 80) + "\n";
    }
    dir.write("lines.txt", text);
    expect_same_screens({"less",
                         in_dir("less -Ps[less] lines.txt"),
                         {wait_for("[less]"), show(), type("G"), wait_for("line 139"),
                          wait_for("[less]"), show()}});
}

// Row and column 4: the cursor address bytes are '$', which must not start a padding.
TEST_F(RealPrograms, VimMovesToRowAndColumnFourAndInserts) {
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += "line number " + std::to_string(i) + "\n";
    dir.write("f.txt", text);
    expect_same_screens(
        {"vim",
         in_dir("vim -u NONE -i NONE -N -n -c 'set ruler' f.txt"),
         {wait_for("\"f.txt\" 10L"), type("5G5|"), wait_for("5,5"), type("iX"),
          wait_for("-- INSERT --"), wait_for("5,6"), esc_alone(), type(":echo 'do' . 'ne'\r"),
          wait_for("done"), wait_for("5,5           All"), show()}});
}

// One frame of top, for process 1 alone; the figures change from run to run.
TEST_F(RealPrograms, TopDrawsOneFrame) {
    expect_same_screens({"top",
                         in_dir("top -n 1 -p 1; echo '[top ended]'; exec cat"),
                         {wait_for("[top ended]"), show()},
                         [](const std::string& row) {
                             static const std::regex figures("[ ,]*[0-9][0-9.:]*");
                             static const std::regex blanks("[ ,]+");
                             return std::regex_replace(std::regex_replace(row, figures, " #"),
                                                       blanks, " ");
                         }});
}

// Midnight Commander's two panels with their frames, the menu bar and the key bar.
TEST_F(RealPrograms, MidnightCommanderShowsItsPanels) {
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"})
        dir.write(name, "some text\n");
    // The typed text shows on mc's command line once the panels are drawn.
    expect_same_screens(
        {"mc",
         in_dir("mc -u --nocolor . ."),
         {wait_for("gamma.txt"), type("echo typed"), wait_for("echo typed"), show()}});
}

// kestrel's own keys, PgDn, End and PgUp, as less knows them from kestrel's terminfo entry;
// on the reference terminal the same pages with less's own keys.
TEST_F(RealPrograms, LessPagesWithPgDnEndAndPgUp) {
    dir.write("lines.txt", numbered_lines(100));
    expect_same_screens(
        {"less",
         in_dir("less -Ps[less] lines.txt"),
         {wait_for("[less]"), pc_keys("\033[6~", " "), wait_for("line 46 "), wait_for("[less]"),
          show(), pc_keys("\033[F", "G"), wait_for("line 100 "), wait_for("[less]"), show(),
          pc_keys("\033[5~", "b"), wait_for("line 55 "), wait_for("[less]"), show()}});
}

// PgUp and End in vim, against its own CTRL-B and $.
TEST_F(RealPrograms, VimPagesUpAndGoesToTheEndOfTheLine) {
    dir.write("lines.txt", numbered_lines(100));
    expect_same_screens(
        {"vim",
         in_dir("vim -u NONE -i NONE -N -n -c 'set ruler' lines.txt"),
         {wait_for("\"lines.txt\" 100L"), type("G"), wait_for("100,1"), pc_keys("\033[5~", "\x02"),
          type(":echo 'pa' . 'ged'\r"), wait_for("paged"), wait_for("79,1 "), show(),
          pc_keys("\033[F", "$"), type(":echo 'at' . ' end'\r"), wait_for("at end"),
          wait_for("79,10"), show()}});
}

// F1 is kestrel's and the entry names no function key: htop's own help key, h, shows its help.
TEST_F(RealPrograms, HtopShowsItsHelpWithItsOwnKey) {
    if (!installed("htop")) GTEST_SKIP() << "htop is not installed";
    expect_same_screens({"htop",
                         in_dir("htop"),
                         {wait_for("F10Quit"), type("h"), wait_for("trace syscalls"), show()}});
}

// mc's F10 (quit) through its menu: ESC then 9 is its F9, which opens the menu bar; File's
// Exit (its x, below the last row) ends it. The reference terminal's arrows are those of a
// VT100 in the cursor key mode that mc sets. And ESC then 0 is its F10 itself, since the entry
// names no key of ESC and a digit.
TEST_F(RealPrograms, MidnightCommanderQuitsThroughItsMenuAndWithEscZero) {
    // Each run starts without the history that the one before saved as it ended.
    const std::string command =
        in_dir("rm -rf .local/share/mc; mc -u --nocolor . .; echo '[mc ended]'; exec cat");
    expect_same_screens(
        {"mc menu",
         command,
         {wait_for("Hint:"), esc_alone(), type("9"), pc_keys("\033[B", "\033OB"),
          wait_for("File listing"), pc_keys("\033[C", "\033OC"), wait_for("Invert selection"),
          show(), type("x"), wait_for("[mc ended]"), show()}});
    expect_same_screens(
        {"mc ESC 0",
         command,
         {wait_for("Hint:"), esc_alone(), type("0"), wait_for("[mc ended]"), show()}});
}

}  // namespace
}  // namespace kestrel::testing
