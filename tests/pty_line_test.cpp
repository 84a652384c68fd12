/*
 * Runs real shell commands on a pseudo-terminal and checks what comes back: output, exit status,
 * environment, signals, restart and clean-up. Most tests build a line around a short command, read
 * it to the hangup and only then ask for the exit status. The last one puts a serial port and a
 * poll loop on top of the line, so the same bytes pass through the port's staging and status bits.
 * Tests that change kestrel's own environment put it back, because later tests in the process
 * inherit it.
 */
#include "platform/backends/pty_line.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/backends/child_process.h"
#include "platform/clock.h"
#include "platform/poll_environment.h"
#include "platform/serial_port.h"
#include "support/line_io.h"

namespace kestrel::testing {
namespace {

TEST(PtyLine, OutputThenExitStatusAfterTheHangup) {
    PtyLine line("printf 'one\\ntwo\\n'; exit 3", "z100bw");
    EXPECT_FALSE(line.hung_up());
    // The command writes bare newlines; the terminal's output processing turns each into CR LF.
    EXPECT_EQ(read_to_hangup(line), "one\r\ntwo\r\n");
    EXPECT_TRUE(line.hung_up());
    EXPECT_EQ(line.exit_status(), 3);
}

TEST(PtyLine, ProgramSeesTheTerminalTypeAndAnEightyByTwentyFourWindow) {
    PtyLine line("echo $TERM $LINES $COLUMNS; stty size; pwd", "h19");
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(read_to_hangup(line), "h19 24 80\r\n24 80\r\n" + std::string(cwd) + "\r\n");
}

// A variable of kestrel's environment set (or unset, for nullptr) while the object lives.
class VariableFor {
  public:
    VariableFor(const char* name, const char* value) : name_(name) {
        const char* before = std::getenv(name);
        if (before) before_ = before;
        // Kept apart from the text so that a variable set to the empty string is restored as
        // empty, not removed.
        had_ = before != nullptr;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~VariableFor() {
        if (had_) {
            setenv(name_, before_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::string before_;
    bool had_;
};

// With the strict Z19 console, which shows SGR as text, programs are asked for no colours and
// groff for no SGR; the ANSI mode reads them, and the user's COLORTERM stays.
TEST(PtyLine, ProgramsAreAskedForNoColoursOnTheStrictZ19Alone) {
    VariableFor colorterm("COLORTERM", "truecolor"), no_color("NO_COLOR", nullptr),
        no_sgr("GROFF_NO_SGR", nullptr);
    // Without a colon, ${X-unset} gives "unset" only for a missing variable; one set to nothing
    // would show as [].
    const std::string show =
        "echo \"[${NO_COLOR-unset}] [${GROFF_NO_SGR-unset}] [${COLORTERM-unset}]\"";
    PtyLine strict(show, "z100bw", PtyLine::Start::Now, ConsoleGrammar::z19);
    PtyLine ansi(show, "z100bw", PtyLine::Start::Now, ConsoleGrammar::ansi);
    EXPECT_EQ(read_to_hangup(strict), "[1] [1] [unset]\r\n");
    EXPECT_EQ(read_to_hangup(ansi), "[unset] [unset] [truecolor]\r\n");
}

TEST(PtyLine, KeysReachTheProgram) {
    PtyLine line("read answer; echo \"got $answer\"", "z100bw");
    ASSERT_TRUE(write_all(line, "abc\r"));
    // A search, not an exact match, since the terminal may echo the typed line into the output
    // too.
    EXPECT_NE(read_to_hangup(line).find("got abc"), std::string::npos);
    EXPECT_EQ(line.exit_status(), 0);
}

TEST(PtyLine, AProgramEndedByASignalGivesOneHundredTwentyEightPlusItsNumber) {
    PtyLine line("kill -TERM $$", "z100bw");
    read_to_hangup(line);
    ASSERT_TRUE(line.hung_up());
    EXPECT_EQ(line.exit_status(), 128 + SIGTERM);
}

TEST(PtyLine, ProgramGetsDefaultSignalsWhateverKestrelIgnores) {
    // An ignored signal stays ignored across exec, so the child has to put SIGPIPE back to its
    // default before the shell starts.
    ignore_sigpipe();
    PtyLine line("yes | head -n 1", "z100bw");
    EXPECT_EQ(read_to_hangup(line), "y\r\n") << "yes must die of SIGPIPE, not complain";
}

TEST(PtyLine, ReconnectStartsTheProgramAgain) {
    PtyLine line("echo run; exit 4", "z100bw");
    EXPECT_EQ(read_to_hangup(line), "run\r\n");
    ASSERT_TRUE(line.reconnect());
    EXPECT_FALSE(line.hung_up());
    EXPECT_EQ(read_to_hangup(line), "run\r\n");
    EXPECT_EQ(line.exit_status(), 4);
}

TEST(PtyLine, TheUsersLoginShellRunsAsALoginShell) {
    const char* saved = std::getenv("SHELL");
    // Copied before setenv, which may invalidate the pointer; afterwards the pointer is only
    // compared with null.
    std::string restore = saved ? saved : "";
    setenv("SHELL", "/bin/sh", 1);
    {
        PtyLine line("/bin/sh", "z100bw");
        ASSERT_TRUE(write_all(line, "echo \"zero=$0\"; exit 5\r"));
        // The leading dash in $0 is the convention for a login shell. An echo of the typed line
        // holds "zero=$0" and cannot match.
        EXPECT_NE(read_to_hangup(line).find("zero=-sh"), std::string::npos);
        EXPECT_EQ(line.exit_status(), 5);
    }
    if (saved)
        setenv("SHELL", restore.c_str(), 1);
    else
        unsetenv("SHELL");
}

TEST(PtyLine, EndingTheLineHangsUpAProgramStillRunning) {
    pid_t pid;
    {
        PtyLine line("exec sleep 100", "z100bw");
        pid = line.pid();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(kill(pid, 0), 0);
    }
    // A zombie would still accept signal 0, so ESRCH shows that the child was waited for as well
    // as ended.
    EXPECT_EQ(kill(pid, 0), -1) << "reaped";
    EXPECT_EQ(errno, ESRCH);
}

// The port reads the pty in blocks and hands over at most 255 bytes at a time; a burst far larger
// than its staging buffer arrives whole and in order, and the hangup comes after the last byte.
TEST(PtyLine, ThroughASerialPortEveryByteArrivesBeforeTheHangup) {
    // Raw mode keeps newlines as they are, so the expected text has no CR: 228,894 bytes in all.
    PtyLine line("stty raw -echo; seq 1 40000; exit 7", "z100bw");
    SerialPort port(0xEC, &line);
    WallClock clock;
    PollEnvironment env(clock);
    env.add(&port);
    int hangups = 0;
    port.on_hangup = [](void* count, SerialPort&) {
        ++*static_cast<int*>(count);
        return false;
    };
    port.hangup_context = &hangups;

    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The deadline turns a hangup that never comes into a failed check instead of an endless loop.
    while (hangups == 0 && std::chrono::steady_clock::now() < end) {
        env.wait(WaitKind::Poll, 10000);
        // Emptied before the hangup count is looked at again, so bytes that arrive in the same
        // wait as the hangup still count.
        while (port.status() & kStatusInputWaiting) {
            EXPECT_LE(port.rx_count(), 255u);
            got.push_back(static_cast<char>(port.get()));
        }
    }
    std::string expected;
    for (int i = 1; i <= 40000; ++i)
        expected += std::to_string(i) + "\n";
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(hangups, 1);
    EXPECT_EQ(line.exit_status(), 7);
}

}  // namespace
}  // namespace kestrel::testing
