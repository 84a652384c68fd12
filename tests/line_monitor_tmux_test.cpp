// The monitor of the line on a real terminal (tmux): Ctrl Alt H shows the traffic of a shell's
// session in place of the screen, typing goes on reaching the shell meanwhile, and the same key
// brings back the screen, drawn on underneath; and a log that cannot be written says so on the
// 26th row.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/row_listing.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace kestrel::testing {
namespace {

constexpr int kCols = 80;
constexpr int kRows = 26;

using Rows = std::vector<std::string>;

bool has_row_matching(const Rows& rows, const std::string& pattern) {
    const std::regex re(pattern);
    for (const std::string& row : rows)
        if (std::regex_match(row, re)) return true;
    return false;
}

class LineMonitorInTmux : public ::testing::Test {
  protected:
    void start(const std::string& options) {
        if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
        tmux.emplace(kCols, kRows,
                     "cd '" + dir.path() + "' && env -u ENV PS1='$ ' " + KESTREL_BINARY +
                         " --j2 exec:/bin/sh " + options);
        ASSERT_TRUE(shows([](const Rows& r) { return r[23] == "$"; })) << listing(rows());
    }
    Rows rows() const {
        Rows r = tmux->capture();
        r.resize(kRows);
        return r;
    }
    bool shows(const std::function<bool(const Rows&)>& done) const {
        return tmux->wait_until([&] { return done(rows()); });
    }

    TempDir dir;
    std::optional<TmuxTerminal> tmux;
};

// A row of the monitor: the time, the way, the bytes in hex and as ASCII.
const std::string kTime = R"(\d\d:\d\d:\d\d\.\d\d\d)";

TEST_F(LineMonitorInTmux, CtrlAltHShowsTheTrafficAndBringsBackTheScreenDrawnOnUnderneath) {
    start("");
    tmux->send_keys({"echo one", "Enter"});
    ASSERT_TRUE(shows([](const Rows& r) { return r[22] == "one"; })) << listing(rows());

    tmux->send_keys({"C-M-h"});
    // What was typed, sent, and the shell's echo and answer, received.
    ASSERT_TRUE(shows([](const Rows& r) {
        return has_row_matching(r, kTime + " > 65 63 68 6F 20 6F 6E 65 0D {23}echo one\\.") &&
               has_row_matching(r, kTime +
                                       " < 65 63 68 6F 20 6F 6E 65 0D 0A 6F 6E 65 0D 0A 24 "
                                       " echo one\\.\\.one\\.\\.\\$") &&
               r[24].rfind(" Line monitor  < received ", 0) == 0;
    })) << listing(rows());

    // Typing reaches the shell while the monitor shows, and the monitor follows it.
    tmux->send_keys({"echo two", "Enter"});
    ASSERT_TRUE(shows([](const Rows& r) {
        return has_row_matching(r, kTime + " > 65 63 68 6F 20 74 77 6F 0D .*");
    })) << listing(rows());

    // The screen as the shell has drawn it meanwhile.
    tmux->send_keys({"C-M-h"});
    ASSERT_TRUE(shows([](const Rows& r) {
        return r[19] == "$ echo one" && r[20] == "one" && r[21] == "$ echo two" && r[22] == "two" &&
               r[23] == "$";
    })) << listing(rows());
    EXPECT_EQ(rows()[25], "kestrel  J1 none  J2 exec:/bin/sh");
}

TEST_F(LineMonitorInTmux, ALogThatCannotBeWrittenSaysSoOnTheTwentySixthRow) {
    start("--log " + dir.file("no/such/folder/x.log"));
    // First, before what the lines are wired to, as far as the row reaches (its last column
    // is left blank).
    const std::string row = "cannot write the log " + dir.file("no/such/folder/x.log") +
                            ": No such file or directory  kestrel  J1 none  J2 exec:/bin/sh";
    EXPECT_EQ(rows()[25], row.substr(0, kCols - 1)) << listing(rows());
}

}  // namespace
}  // namespace kestrel::testing
