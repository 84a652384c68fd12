// Real programs on kestrel's line with its default terminal type, each drawn the same as on a
// reference terminal (pyte playing a VT100): the rows must hold the same text. Programs that send
// ANSI sequences and UTF-8 whatever the terminal type is read by the console's ANSI mode: no
// stray "m" or "?2004h" on any row, and each character as its nearest glyph.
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
    bool utf8 = false;  // the program writes UTF-8 whatever the character type
};

void expect_same_screens_with(const Scenario& s, ConsoleGrammar grammar) {
    SCOPED_TRACE(std::string(s.name) + (grammar == ConsoleGrammar::ansi ? "" : ", --ansi off"));
    const ScriptRun on_kestrel = run_on_kestrel(s.command, s.steps, grammar);
    ASSERT_EQ(on_kestrel.failure, "");
    const ScriptRun reference = run_on_reference(s.command, s.steps, s.utf8);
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

// In the ANSI mode, the default.
void expect_same_screens(const Scenario& s) {
    expect_same_screens_with(s, ConsoleGrammar::ansi);
}

// A program that sends the sequences of its terminal type alone is drawn the same with the
// strict Z19's grammar and with the ANSI mode's.
void expect_same_screens_both_ways(const Scenario& s) {
    expect_same_screens_with(s, ConsoleGrammar::z19);
    expect_same_screens_with(s, ConsoleGrammar::ansi);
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
    expect_same_screens_both_ways({"less",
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
    expect_same_screens_both_ways(
        {"vim",
         in_dir("vim -u NONE -i NONE -N -n -c 'set ruler' f.txt"),
         {wait_for("\"f.txt\" 10L"), type("5G5|"), wait_for("5,5"), type("iX"),
          wait_for("-- INSERT --"), wait_for("5,6"), esc_alone(), type(":echo 'do' . 'ne'\r"),
          wait_for("done"), wait_for("5,5           All"), show()}});
}

// One frame of top, for process 1 alone; the figures change from run to run.
TEST_F(RealPrograms, TopDrawsOneFrame) {
    expect_same_screens_both_ways({"top",
                                   in_dir("top -n 1 -p 1; echo '[top ended]'; exec cat"),
                                   {wait_for("[top ended]"), show()},
                                   [](const std::string& row) {
                                       static const std::regex figures("[ ,]*[0-9][0-9.:]*");
                                       static const std::regex blanks("[ ,]+");
                                       return std::regex_replace(
                                           std::regex_replace(row, figures, " #"), blanks, " ");
                                   }});
}

// Midnight Commander's two panels with their frames, the menu bar and the key bar.
TEST_F(RealPrograms, MidnightCommanderShowsItsPanels) {
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"})
        dir.write(name, "some text\n");
    // The typed text shows on mc's command line once the panels are drawn.
    expect_same_screens_both_ways(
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

std::string same(const std::string& row) {
    return row;
}

// What the ANSI mode shows for the letters of the UTF-8 file below, as the reference terminal
// has them.
std::string base_letters(const std::string& row) {
    static const std::pair<const char*, const char*> kLetters[] = {
        {"\u00e9", "e"}, {"\u00ef", "i"}, {"\u00c5", "A"}, {"\u0142", "l"}, {"\u03bb", "?"}};
    std::string out = row;
    for (const auto& [from, to] : kLetters)
        for (size_t at; (at = out.find(from)) != std::string::npos;)
            out.replace(at, std::string_view(from).size(), to);
    return out;
}

// man's pager, less -R, ends every line with SGR 0, and shows groff's bold and underline.
TEST_F(RealPrograms, ManPage) {
    if (std::system("man -w ls >/dev/null 2>&1") != 0) GTEST_SKIP() << "no manual page of ls";
    expect_same_screens(
        {"man ls",
         in_dir("man ls"),
         {wait_for("line 1 (press h"), show(), type("G"), wait_for("(END)"), show()}});
}

// git colours the hashes and the names of the refs in its pager, whatever TERM says.
TEST_F(RealPrograms, GitLogDecorated) {
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
    const std::string made = in_dir(
        "export GIT_AUTHOR_NAME=A GIT_AUTHOR_EMAIL=a@b GIT_COMMITTER_NAME=A "
        "GIT_COMMITTER_EMAIL=a@b GIT_AUTHOR_DATE='2001-01-01 00:00 +0000' "
        "GIT_COMMITTER_DATE='2001-01-01 00:00 +0000' && git init -q -b main r && cd r && "
        "git commit -q --allow-empty -m first && git tag v1 && "
        "git commit -q --allow-empty -m second && git checkout -q -b topic");
    ASSERT_EQ(std::system((made + " >/dev/null 2>&1").c_str()), 0);
    expect_same_screens(
        {"git log",
         in_dir("clear; cd r && git log --oneline --decorate; echo '[git ended]'; exec cat"),
         {wait_for("[git ended]"), show()}});
}

// bash with bracketed paste on writes ESC [?2004h before each prompt and ESC [?2004l after each
// line.
TEST_F(RealPrograms, BashWithBracketedPaste) {
    dir.write("rc", "bind 'set enable-bracketed-paste on'\nPS1='$ '\n");
    expect_same_screens(
        {"bash",
         in_dir("clear; exec bash --rcfile rc --noprofile -i"),
         {wait_for("$ "), type("echo 'one''two'\r"), wait_for("onetwo"), type("echo 'thr''ee'\r"),
          wait_for("three" + std::string(75, ' ') + "$ "), show()}});
}

// nano turns bracketed paste on and off, and the cursor off and on, around its screen.
TEST_F(RealPrograms, NanoExits) {
    if (std::system("nano --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "nano is not installed";
    dir.write("note.txt", "a note\n");
    expect_same_screens(
        {"nano",
         in_dir("nano -R note.txt; echo '[nano ended]'; exec cat"),
         {wait_for("a note"), show(), type("\x18"), wait_for("[nano ended]"), show()}});
}

// tmux told to write UTF-8 draws the borders of its panes with box drawing characters.
TEST_F(RealPrograms, TmuxPaneBorders) {
    dir.write("tmux.conf", "set -g status off\n");
    const std::string tmux = "unset TMUX; tmux -u -S '" + dir.file("socket") + "' -f tmux.conf ";
    Scenario panes{
        "tmux",
        in_dir(tmux + "new-session 'echo left; exec cat' \\; split-window -h "
                      "'echo right; exec cat' \\; split-window -v 'echo below; exec cat'"),
        {wait_for("below"), wait_for("right"), wait_for("left"), show()},
        same,
        true};
    expect_same_screens(panes);
    if (std::system(("tmux -S '" + dir.file("socket") + "' kill-server 2>/dev/null").c_str()) != 0) {
    }
}

// A UTF-8 file in less, which is told to write UTF-8: letters with accents as their base
// letter, box drawing as graphics characters, a letter the Z19 lacks as one "?".
TEST_F(RealPrograms, Utf8FileInLess) {
    dir.write("utf8.txt",
              "caf\u00e9 na\u00efve \u00c5ngstr\u00f6m \u0142\u00f3d\u017a \u03bb=1\n"
              "\u250c\u2500\u2500\u252c\u2500\u2500\u2510\n"
              "\u2502ab\u2502cd\u2502 \u2591\u2592\u2593\u2588\n"
              "\u2514\u2500\u2500\u2534\u2500\u2500\u2518 \u201cquoted\u201d \u2014 end\n");
    expect_same_screens({"less",
                         in_dir("clear; LESSCHARSET=utf-8 less -Ps[less] utf8.txt"),
                         {wait_for("[less]"), show()},
                         [](const std::string& row) {
                             std::string out = base_letters(row);
                             for (const auto& [from, to] : {std::pair{"\u00f6", "o"},
                                                            {"\u00f3", "o"},
                                                            {"\u017a", "z"},
                                                            {"\u201c", "\""},
                                                            {"\u201d", "\""},
                                                            {"\u2014", "-"},
                                                            {"\u2591", "\u2592"},
                                                            {"\u2593", "\u2592"}})
                                 for (size_t at; (at = out.find(from)) != std::string::npos;)
                                     out.replace(at, std::string_view(from).size(), to);
                             return out;
                         },
                         true});
}

}  // namespace
}  // namespace kestrel::testing
