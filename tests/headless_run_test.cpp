// kestrel run headless on real programs: what they draw on the pty, checked on the rows of the
// screen dump, and how their end ends kestrel.
#include "support/headless_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/setup_image.h"

namespace kestrel::testing {
namespace {

// A program's end ends kestrel quietly: the screen stays as the program left it (the cursor on
// row 19), and one line on standard error says what ended.
void expect_quiet_end(const HeadlessRun& run, const std::string& spec) {
    for (int row = 19; row < 25; ++row)
        EXPECT_EQ(run.rows[row], "") << row;
    EXPECT_EQ(run.cursor, "cursor 19 0");
    EXPECT_EQ(run.error, "kestrel: " + spec + " ended with status 0\n");
}

std::vector<std::string> first_rows(const HeadlessRun& run, size_t n) {
    return {run.rows.begin(), run.rows.begin() + static_cast<long>(n)};
}

TEST(HeadlessRun, TputDrawsWithTheDefaultTerminalType) {
    TempDir dir;
    const std::string spec = "exec:sh " + test_program("tput_draw.sh");
    HeadlessRun run = run_headless(dir, {"--j2", spec});
    ASSERT_EQ(run.status, 0) << "the script checks TERM";
    const std::string line = ": abcdefghijklmnopqrstuvwxyz";
    const std::vector<std::string> expected = {
        "line 0" + line,
        "line 1",    // el from column 6
        "inserted",  // il1 on row 2 moved the rows below down
        "line 2" + line,
        "line<4,4>" + line.substr(3),  // at row and column 4
        "line 4" + line,
        "line 6" + line,  // dl1 on row 6 took line 5 away
        "line 7" + line,
        "line 8" + line,
        "lin",  // ed from row 9, column 3, before the insert
        "",
        "",
        "  REV then plain",
        "",
        "  \u250C\u2500\u2500\u2510",
        "  \u2502ab\u2502",
        "  \u2514\u2500\u2500\u2518",
        "",
        "",
        "",
    };
    EXPECT_EQ(first_rows(run, expected.size()), expected);
    expect_quiet_end(run, spec);
}

TEST(HeadlessRun, CursesBoxAndInsertedAndDeletedLines) {
    TempDir dir;
    const std::string spec = "exec:python3 " + test_program("curses_box.py");
    HeadlessRun run = run_headless(dir, {"--j2", spec});
    ASSERT_EQ(run.status, 0);
    const std::string fox = "the quick brown fox jumps over the lazy dog the quick brown fox jum";
    const std::string bar = "\u2502", across = "\u2500";
    auto inside = [&](const std::string& word) {
        return "          " + bar + " " + word + std::string(21 - word.size(), ' ') + bar;
    };
    std::string top = "          \u250C" + across + " list ";
    std::string bottom = "          \u2514";
    for (int i = 0; i < 22; ++i) {
        if (i < 15) top += across;
        bottom += across;
    }
    const std::vector<std::string> expected = {
        "",
        "",
        top + "\u2510",
        inside("alpha"),
        inside("beta"),
        inside("gamma"),
        inside("delta"),
        inside("epsilon"),
        inside("zeta"),
        bottom + "\u2518",
        "",
        "",
        "0  " + fox,
        "inserted",
        "1  " + fox,
        "2  " + fox,
        "4  " + fox,  // line 3 deleted
        "5  " + fox,
        "",
        "",
    };
    EXPECT_EQ(first_rows(run, expected.size()), expected);
    expect_quiet_end(run, spec);
}

// A failed program's last words are on standard error after the terminal is given back.
TEST(HeadlessRun, TheProgramsExitStatusEndsKestrelAfterAllItWrote) {
    TempDir dir;
    const std::string spec =
        "exec:printf '\\033E'; for i in 1 2 3 4 5; do echo \"line $i\"; done; "
        "printf 'no newline'; exit 3";
    HeadlessRun run = run_headless(dir, {"--hangup", "exit", "--j2", spec});
    EXPECT_EQ(run.status, 3);
    const std::vector<std::string> expected = {"line 1", "line 2",     "line 3", "line 4",
                                               "line 5", "no newline", ""};
    EXPECT_EQ(first_rows(run, expected.size()), expected);
    EXPECT_EQ(run.error,
              "line 3\nline 4\nline 5\nno newline\nkestrel: " + spec + " ended with status 3\n");

    HeadlessRun missing = run_headless(dir, {"--j2", "exec:nonexistent-program"});
    EXPECT_EQ(missing.status, 127);
    EXPECT_NE(missing.error.find("nonexistent-program: not found\n"
                                 "kestrel: exec:nonexistent-program ended with status 127\n"),
              std::string::npos)
        << missing.error;
}

// A setup file that cannot be read is not silently replaced by the built-in setup.
TEST(HeadlessRun, ASetupFileThatIsADirectoryIsReported) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("setup.d").c_str(), 0700), 0);
    HeadlessRun run = run_headless(dir, {"--j2", "exec:sleep 60", "setup.d"}, "\033EY");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.error,
              "kestrel: the setup file setup.d cannot be read (a directory, not a file, or no "
              "permission); the built-in setup was used\n");
}

// A setup file that is not taken as it stands is named on standard error with what it held and
// what was used instead; the first key, EXIT, does its work.
TEST(HeadlessRun, ASetupFileThatIsNoneOrOfAnOlderLayoutIsReported) {
    std::string random(100 * 1024, '\0');
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
    const std::string older = setup_image([](SetupRecord& r) { r.set_format(0x0100); });
    const char kBuiltIn[] = "; the built-in setup was used\n";
    struct Case {
        const char* name;
        std::string file;
        std::string error;
    } cases[] = {
        {"notes.txt", "call the bank\n",
         std::string("kestrel: the setup file notes.txt is not a setup file (it holds 14 bytes "
                     "of text)") +
             kBuiltIn},
        {"big.bin", random,
         std::string("kestrel: the setup file big.bin is not a setup file (it holds 102400 bytes, "
                     "no setup record)") +
             kBuiltIn},
        {"OLD.DAT", older,
         "kestrel: the setup file OLD.DAT has an older layout: its key messages were taken over, "
         "the rest of the setup is the built-in one; Shift F1 saves it in the current layout\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(c.name, c.file);
        HeadlessRun run = run_headless(dir, {"--j2", "exec:sleep 60", c.name}, "\033EY", 10000);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.error, c.error);
    }
}

// Standard input at its end while the start-up's message about an older setup file waits for
// a key: the program on the line starts only after the start-up, so no hangup can end the
// wait either. kestrel ends as EXIT does and says which wait it was.
TEST(HeadlessRun, AStartUpKeyWaitEndsWhenStandardInputHasEnded) {
    TempDir dir;
    dir.write("OLD.DAT", setup_image([](SetupRecord& r) { r.set_format(0x0100); }));
    HeadlessRun run =
        run_headless(dir, {"--j2", "exec:sh -c 'echo x; exit 3'", "OLD.DAT"}, "", 5000);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.rows[8], "Press any key to continue.");
    EXPECT_EQ(run.error,
              "kestrel: the setup file OLD.DAT has an older layout: its key messages were taken "
              "over, the rest of the setup is the built-in one; Shift F1 saves it in the current "
              "layout\nkestrel: standard input ended while kestrel waited for a key at start-up "
              "(\"Press any key to continue.\"); it ended as EXIT does\n");
}

TEST(HeadlessRun, KeysFromStandardInputReachTheProgram) {
    TempDir dir;
    HeadlessRun run = run_headless(
        dir, {"--j2", "exec:read line; printf '\\033Egot %s' \"$line\"; tput cup 19 0"}, "hello\r");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.rows[0], "got hello");
}

TEST(HeadlessRun, ExitEndsKestrelWhileTheProgramRuns) {
    TempDir dir;
    HeadlessRun run = run_headless(dir, {"--j2", "exec:sleep 60"}, "\033EY");
    EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace kestrel::testing
