// The special menu for real: kestrel headless in a directory of known files lists them, changes
// into the subdirectory and lists that.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "support/headless_run.h"

namespace kestrel::testing {
namespace {

TEST(SpecialMenuRun, ListsChangesDirectoryAndListsAgain) {
    TempDir dir;
    dir.write("alpha.txt", "a");
    dir.write("Beta.dat", "b");
    dir.write("averylongname.text", "c");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    dir.write("sub/inner.txt", "d");
    // The literal is split because a hex escape takes every hex digit after it: the 0 would join
    // \x1B.
    const std::string f11 =
        "\x1B"
        "0K";
    const HeadlessRun run = run_headless(dir, {"--j2", "none"},
                                         f11 + "a\r" + f11 + "c\rsub\r" + f11 + "a\r" +
                                             "\x1B"
                                             "Ey");
    ASSERT_EQ(run.status, 0);

    // Each number fills at least five columns, padded with spaces, so "  121" matches as well as
    // longer numbers.
    const std::regex summary(
        R"(Disk is storing[ \d]{4}\d+ K bytes; [ \d]{4}\d+ K bytes available\.)");
    // Takes the three entries in any order, but nothing else on the row: one that also listed sub
    // would not match.
    const std::regex top_listing(R"(((ALPHA    TXT|AVERYL~1 TEX|BETA     DAT) \| ){3})");
    int top = -1, inner = -1;
    for (int r = 0; r < 24; ++r) {
        // The row text has no trailing blank, so one is added for the last entry's " | " to match.
        if (std::regex_match(run.rows[r] + " ", top_listing)) top = r;
        if (run.rows[r] == "INNER    TXT |") inner = r;
    }
    ASSERT_NE(top, -1) << "no listing of the three files";
    for (const char* name : {"ALPHA    TXT | ", "BETA     DAT | "})
        EXPECT_NE(run.rows[top].find(name), std::string::npos) << name;
    EXPECT_TRUE(std::regex_match(run.rows[top + 1], summary)) << run.rows[top + 1];
    // The second listing must stand below the first, which shows that inner.txt was listed after
    // the change of directory.
    ASSERT_GT(inner, top);
    EXPECT_TRUE(std::regex_match(run.rows[inner + 1], summary)) << run.rows[inner + 1];
}

}  // namespace
}  // namespace kestrel::testing
