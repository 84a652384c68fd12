// kestrel on terminals smaller than its screen and its scrollback, in real tmux panes: the
// 24 rows of the host whole in an 80x24 pane with the 25th line in the title, 80x25 as ever,
// and the rows above the screen shown by Shift PgUp.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/row_listing.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace kestrel::testing {
namespace {

using Rows = std::vector<std::string>;

// "first" to "last" as seq prints them.
Rows numbers(int first, int last) {
    Rows rows;
    for (int n = first; n <= last; ++n)
        rows.push_back(std::to_string(n));
    return rows;
}

class SmallTerminal : public ::testing::Test {
  protected:
    // kestrel with a plain shell on J2, in a pane of cols x rows, once its prompt stands on the
    // host's 24th row.
    void start(int cols, int rows) {
        if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
        rows_ = rows;
        dir.write("lines.txt", [] {
            std::string text;
            for (int n = 1; n <= 60; ++n)
                text += "line " + std::to_string(n) + "\n";
            return text;
        }());
        tmux.emplace(cols, rows,
                     "cd '" + dir.path() + "' && exec env -u ENV PS1='$ ' " + KESTREL_BINARY +
                         " --j2 exec:/bin/sh");
        ASSERT_TRUE(shows([](const Rows& r) { return r[23] == "$"; })) << listing(pane());
    }

    Rows pane() const {
        Rows rows = tmux->capture();
        rows.resize(static_cast<size_t>(rows_));
        return rows;
    }
    bool shows(const std::function<bool(const Rows&)>& done) const {
        return tmux->wait_until([&] { return done(pane()); });
    }
    // Whether rows 0 to 23 of the pane are `expected` (shorter: the first rows).
    bool host_rows_are(const Rows& expected) const {
        return shows(
            [&](const Rows& r) { return std::equal(expected.begin(), expected.end(), r.begin()); });
    }
    void type_line(const std::string& line) const {
        tmux->send_keys({"-l", line}), tmux->send_keys({"Enter"});
    }
    std::string title() const { return tmux->display("#{pane_title}"); }

    TempDir dir;
    std::optional<TmuxTerminal> tmux;
    int rows_ = 24;
};

TEST_F(SmallTerminal, EightyByTwentyFourShowsEveryHostRowOfLessAndVim) {
    start(80, 24);
    EXPECT_EQ(title(), "kestrel  J1 none  J2 exec:/bin/sh");

    type_line("less -Ps[less] lines.txt");
    Rows less_rows;
    for (int n = 1; n <= 23; ++n)
        less_rows.push_back("line " + std::to_string(n));
    less_rows.push_back("[less]");
    ASSERT_TRUE(host_rows_are(less_rows)) << listing(pane());
    tmux->send_keys({"q"});
    ASSERT_TRUE(shows([](const Rows& r) { return r[23] == "$"; })) << listing(pane());

    type_line("vim -u NONE -i NONE -N -n -c 'set ruler' lines.txt");
    Rows vim_rows(less_rows.begin(), less_rows.begin() + 23);
    ASSERT_TRUE(host_rows_are(vim_rows)) << listing(pane());
    EXPECT_TRUE(shows([](const Rows& r) { return r[23].rfind("\"lines.txt\"", 0) == 0; }))
        << listing(pane());
    tmux->send_keys({"-l", ":q!"});
    tmux->send_keys({"Enter"});
    ASSERT_TRUE(shows([](const Rows& r) { return r[23] == "$"; })) << listing(pane());
}

TEST_F(SmallTerminal, TheTitleCarriesTheTwentyFifthLineAndCtrlAltSShowsIt) {
    start(80, 24);
    type_line("clear; printf '\\033x1\\033j\\033Y8 on line 25\\033k'");
    // Over the 24th row for a while, and in the title, while the host's row comes back.
    EXPECT_TRUE(shows([](const Rows& r) { return r[23] == "on line 25"; })) << listing(pane());
    EXPECT_TRUE(tmux->wait_until([this] {
        return title() == "on line 25  kestrel  J1 none  J2 exec:/bin/sh";
    })) << title();
    ASSERT_TRUE(shows([](const Rows& r) { return r[0] == "$" && r[23].empty(); }))
        << listing(pane());
    tmux->send_keys({"C-M-s"});
    EXPECT_TRUE(shows([](const Rows& r) { return r[23] == "on line 25"; })) << listing(pane());
    tmux->send_keys({"C-M-s"});
    EXPECT_TRUE(shows([](const Rows& r) { return r[23].empty(); })) << listing(pane());

    // Narrower, the columns follow the cursor along the line.
    tmux->send_keys({"-l", "echo " + std::string(60, 'x') + "END"});
    tmux->resize(40, 24);
    EXPECT_TRUE(shows([](const Rows& r) { return r[0].find("xEND") != std::string::npos; }))
        << listing(pane());
}

TEST_F(SmallTerminal, EightyByTwentyFiveShowsTheTwentyFifthLineInItsRow) {
    start(80, 25);
    const std::string own_title = title();
    type_line("printf '\\033x1\\033j\\033Y8 on line 25\\033k'");
    EXPECT_TRUE(shows([](const Rows& r) { return r[24] == "on line 25" && r[23] == "$"; }))
        << listing(pane());
    EXPECT_EQ(title(), own_title);
}

// seq's 1,000 lines and six more: the live screen holds 984 to 1000 and the six, and a screen
// up shows 960 to 983. A typed key brings the live screen back and reaches no one.
TEST_F(SmallTerminal, ShiftPgUpShowsTheRowsAboveTheScreen) {
    start(80, 24);
    type_line("seq 1000; printf 'a\\nb\\nc\\nd\\ne\\nf\\n'");
    const Rows live = [] {
        Rows rows = numbers(984, 1000);
        for (const char* letter : {"a", "b", "c", "d", "e", "f", "$"})
            rows.push_back(letter);
        return rows;
    }();
    ASSERT_TRUE(host_rows_are(live)) << listing(pane());

    tmux->send_keys({"S-PPage"});
    ASSERT_TRUE(host_rows_are(numbers(960, 983))) << listing(pane());
    EXPECT_TRUE(tmux->wait_until([this] { return title().rfind("scrollback: 24 of ", 0) == 0; }))
        << title();
    tmux->send_keys({"S-PPage"});
    ASSERT_TRUE(host_rows_are(numbers(936, 959))) << listing(pane());
    tmux->send_keys({"S-NPage"});
    ASSERT_TRUE(host_rows_are(numbers(960, 983))) << listing(pane());

    tmux->send_keys({"x"});
    ASSERT_TRUE(host_rows_are(live)) << listing(pane());
    type_line("echo typed");
    EXPECT_TRUE(shows([](const Rows& r) { return r[21] == "$ echo typed" && r[22] == "typed"; }))
        << listing(pane());
}

}  // namespace
}  // namespace kestrel::testing
