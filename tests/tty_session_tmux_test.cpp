// kestrel itself on a real terminal (tmux): what the pane shows while it runs, and the terminal
// it leaves behind however it ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/texts.h"
#include "platform/console.h"
#include "support/row_listing.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"
#include "ui/screen_dump.h"

namespace kestrel::testing {
namespace {

constexpr int kCols = 80;
constexpr int kRows = 26;  // the console's 25 rows and kestrel's own status row
constexpr int kStatusRow = 25;
constexpr const char* kPrompt = "$";  // the shell's "$ ", trailing blank trimmed

using Rows = std::vector<std::string>;

// The command line of kestrel with a plain shell on J2.
std::string kestrel_command(const std::string& environment = "") {
    return "env -u ENV PS1='$ ' " + environment + " " + KESTREL_BINARY + " --j2 exec:/bin/sh";
}

// Rows 0 to 22 of the console after the help text is printed on a fresh one.
Rows help_screen_rows() {
    VideoMemory video;
    Console console(video);
    console.write(reinterpret_cast<const uint8_t*>(kHelpText), std::strlen(kHelpText));
    Rows rows;
    for (int row = 0; row <= 22; ++row)
        rows.push_back(screen_row_text(console.screen(), row));
    return rows;
}

Rows pane_rows(const TmuxTerminal& tmux, bool escapes = false) {
    Rows rows = tmux.capture(escapes);
    rows.resize(kRows);
    return rows;
}

bool starts_with(const Rows& rows, const Rows& expected) {
    return std::equal(expected.begin(), expected.end(), rows.begin());
}

bool start_screen_shown(const TmuxTerminal& tmux, const Rows& help) {
    const Rows rows = pane_rows(tmux);
    return starts_with(rows, help) && rows[23] == kPrompt;
}

class KestrelInTmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
        // Started in a directory of its own, where no setup file of the user is read.
        tmux.emplace(kCols, kRows, "cd '" + dir.path() + "' && exec " + kestrel_command());
        ASSERT_TRUE(tmux->wait_until([this] { return start_screen_shown(*tmux, help); }))
            << listing(rows());
    }

    // Waits until the pane's rows satisfy `done`.
    bool shows(const std::function<bool(const Rows&)>& done) const {
        return tmux->wait_until([&] { return done(pane_rows(*tmux)); });
    }
    Rows rows() const { return pane_rows(*tmux); }

    const Rows help = help_screen_rows();
    TempDir dir;
    std::optional<TmuxTerminal> tmux;
};

TEST_F(KestrelInTmux, StartScreenIsTheHelpTextWithTheShellBelowAndTheDimStatusRow) {
    // Rows 0 to 22 and the prompt below them are what SetUp waited for.
    const Rows shown = rows();
    EXPECT_EQ(shown[24], "");
    EXPECT_EQ(shown[kStatusRow], "kestrel  J1 none  J2 exec:/bin/sh");
    EXPECT_EQ(pane_rows(*tmux, true)[kStatusRow].rfind("\033[2mkestrel", 0), 0u)
        << "the status row is not dim";
    EXPECT_EQ(tmux->display("#{cursor_x} #{cursor_y}"), "2 23");
}

TEST_F(KestrelInTmux, HelpPopUpCoversTheScreenUntilAKeyPutsItBack) {
    const Rows before = rows();
    const std::string rule(kCols, '-');
    Rows popup = {rule};
    popup.insert(popup.end(), help.begin() + 4, help.end());  // the key list
    popup.insert(popup.end(), {"", "",
                               rule.substr(0, 21) + "Press any key to continue" +
                                   rule.substr(0, kCols - 21 - 25)});
    popup.push_back(kPrompt);  // below the pop-up

    tmux->send_keys({"M-?"});
    ASSERT_TRUE(shows([&popup](const Rows& r) { return starts_with(r, popup); }))
        << listing(rows());

    // The key that closes the pop-up is then handled as typed; HOME turns off the status line,
    // which is blank.
    tmux->send_keys({"Home"});
    ASSERT_TRUE(shows([&before](const Rows& r) { return r == before; })) << listing(rows());
}

TEST_F(KestrelInTmux, ShiftF11OpensTheSetupScreenAndReturnLeavesIt) {
    const Rows before = rows();
    tmux->send_keys({"S-F11"});
    ASSERT_TRUE(shows([](const Rows& r) {
        return r[0].find("Communications Parameters and Options Setup") != r[0].npos &&
               r[6].rfind("Baud Rate:", 0) == 0 && r[22].rfind("Serial Port to be Used:", 0) == 0;
    })) << listing(rows());
    // The title in reverse video, and the chosen baud rate highlighted.
    EXPECT_TRUE(tmux->wait_until([this] {
        const Rows styled = pane_rows(*tmux, true);
        return styled[0].find("\033[7mCommunications Parameters") != std::string::npos &&
               styled[6].find("\033[7m") != std::string::npos;
    })) << listing(pane_rows(*tmux, true));

    tmux->send_keys({"Enter"});
    ASSERT_TRUE(shows([&before](const Rows& r) {
        return std::equal(before.begin(), before.begin() + 23, r.begin());
    })) << listing(rows());
    EXPECT_EQ(rows()[kStatusRow], before[kStatusRow]);
}

TEST_F(KestrelInTmux, TextFromTheShellOnThePtyScrollsUpFromTheBottomRows) {
    tmux->send_keys({"echo from-the-shell-$((6*7))", "Enter"});
    ASSERT_TRUE(shows([](const Rows& r) {
        return r[21] == "$ echo from-the-shell-$((6*7))" && r[22] == "from-the-shell-42" &&
               r[23] == kPrompt;
    })) << listing(rows());

    const Rows shown = rows();
    EXPECT_EQ(shown[0], help[2]) << "the screen did not scroll by two rows";
    EXPECT_EQ(shown[kStatusRow], "kestrel  J1 none  J2 exec:/bin/sh");
}

// The ESC key alone reaches the program at once, without a key after it: od prints it.
TEST_F(KestrelInTmux, TheEscKeyAloneReachesTheProgramAtOnce) {
    auto any_row_has = [](const std::string& text) {
        return [text](const Rows& r) {
            return std::any_of(r.begin(), r.end(),
                               [&](const std::string& row) { return row.find(text) != row.npos; });
        };
    };
    tmux->send_keys({"stty raw -echo; od -An -c -N1; stty sane", "Enter"});
    ASSERT_TRUE(shows(any_row_has("od -An -c -N1"))) << listing(rows());
    tmux->send_keys({"Escape"});
    EXPECT_TRUE(shows(any_row_has("033"))) << listing(rows());
}

// With --hangup stay the program's end is shown, and the port stays closed until a key.
TEST(KestrelInTmuxHangup, TheRowBelowTheStatusLineSaysWhatEnded) {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    TmuxTerminal tmux(kCols, kRows,
                      "cd '" + dir.path() + "' && exec " + KESTREL_BINARY +
                          " --hangup stay --j2 'exec:read line; exit 3'");
    const std::string ended =
        "kestrel  J1 none  J2 exec:read line; exit 3: ended with status 3; a typed key";
    tmux.send_keys({"Enter"});
    EXPECT_TRUE(tmux.wait_until([&] { return pane_rows(tmux)[kStatusRow].rfind(ended, 0) == 0; }))
        << listing(pane_rows(tmux));
    EXPECT_TRUE(tmux.wait_until([&] {
        const Rows r = pane_rows(tmux);
        return std::find(r.begin(), r.end(), "I/O ERROR OCCURED") != r.end();
    })) << listing(pane_rows(tmux));
    tmux.send_keys({"x"});  // opens the line again (the key is spent): the program runs anew
    EXPECT_TRUE(tmux.wait_until([&] {
        return pane_rows(tmux)[kStatusRow] == "kestrel  J1 none  J2 exec:read line; exit 3";
    })) << listing(pane_rows(tmux));
}

// A host that locks the keyboard (ESC }) leaves the user EXIT, which ends kestrel at once, and
// leaves its own end the end of the run, with its status.
TEST(KestrelInTmuxLock, ExitAndTheHostsEndStillEndALockedRun) {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* name;
        const char* host;
        bool by_exit;
        const char* status;
    } cases[] = {
        {"EXIT", "printf '\\033}'; exec sleep 600", true, "0\n"},
        {"the host's end", "printf '\\033}'; sleep 2; exit 3", false, "3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("host.sh", c.host);
        dir.write("run.sh", std::string(KESTREL_BINARY) +
                                " --j2 'exec:sh host.sh'\n"
                                "echo $? > status.part\n"
                                "mv status.part status\n"
                                "exec cat\n");
        TmuxTerminal tmux(kCols, kRows, "cd '" + dir.path() + "' && exec sh run.sh");
        ASSERT_TRUE(tmux.wait_until([&] {
            return pane_rows(tmux)[kStatusRow].rfind("keyboard locked by the host", 0) == 0;
        })) << listing(pane_rows(tmux));
        if (c.by_exit) {
            tmux.send_keys({"C-F10"});
            ASSERT_TRUE(tmux.wait_until([&tmux] {
                return pane_rows(tmux)[11].rfind("Confirm (Y or N):", 0) == 0;
            })) << listing(pane_rows(tmux));
            tmux.send_keys({"Y"});
        }
        ASSERT_TRUE(tmux.wait_until([&dir] { return dir.exists("status"); }))
            << listing(pane_rows(tmux));
        EXPECT_EQ(dir.read("status"), c.status);
    }
}

// The ways out of kestrel, each run in a pane whose shell records the terminal's settings
// before kestrel starts and after it has ended.
struct Ending {
    const char* name;
    const char* environment;
    bool waits_for_start;  // a crash may come before the first frame on a busy machine
    std::function<void(const TmuxTerminal&, pid_t)> end;
    int status;  // as the shell reports it
};

TEST(KestrelInTmuxEnding, TerminalIsGivenBackAsItWasAfterExitSigtermAndACrash) {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    const Ending endings[] = {
        {"EXIT", "", true,
         [](const TmuxTerminal& tmux, pid_t) {
             tmux.send_keys({"C-F10"});
             ASSERT_TRUE(tmux.wait_until([&tmux] {
                 return pane_rows(tmux)[11].rfind("Confirm (Y or N):", 0) == 0;
             })) << listing(pane_rows(tmux));
             tmux.send_keys({"Y"});
         },
         0},
        {"SIGTERM", "", true, [](const TmuxTerminal&, pid_t pid) { kill(pid, SIGTERM); },
         128 + SIGTERM},
        {"SIGSEGV", "KESTREL_TEST_CRASH_AFTER_MS=1000", false, [](const TmuxTerminal&, pid_t) {},
         128 + SIGSEGV},
    };
    const Rows help = help_screen_rows();
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        TempDir dir;
        // Temporary files of the run (a crash leaves them behind) stay in the test's directory.
        dir.write("kestrel.sh",
                  "echo $$ > pid\nexec " +
                      kestrel_command("TMPDIR='" + dir.path() + "' " + ending.environment));
        dir.write("run.sh",
                  "ulimit -c 0\n"
                  "stty -a > before\n"
                  "sh kestrel.sh\n"
                  "echo $? > status.part\n"
                  "stty -a > after\n"
                  "mv status.part status\n"
                  "exec cat\n");
        TmuxTerminal tmux(kCols, kRows, "cd '" + dir.path() + "' && exec sh run.sh");
        ASSERT_TRUE(tmux.wait_until([&dir] {
            const std::string pid = dir.read("pid");
            return !pid.empty() && pid.back() == '\n';
        }));
        if (ending.waits_for_start) {
            ASSERT_TRUE(tmux.wait_until([&] { return start_screen_shown(tmux, help); }))
                << listing(pane_rows(tmux));
            EXPECT_EQ(tmux.display("#{alternate_on} #{wrap_flag}"), "1 0");
        }
        ending.end(tmux, static_cast<pid_t>(std::stoi(dir.read("pid"))));
        ASSERT_TRUE(tmux.wait_until([&dir] { return dir.exists("status"); }))
            << listing(pane_rows(tmux));

        EXPECT_EQ(dir.read("status"), std::to_string(ending.status) + "\n");
        EXPECT_EQ(dir.read("after"), dir.read("before"));
        EXPECT_EQ(tmux.display("#{alternate_on} #{cursor_flag} #{wrap_flag}"), "0 1 1")
            << "alternate screen, cursor shown, autowrap";
    }
}

}  // namespace
}  // namespace kestrel::testing
