/*
 * Puts a pseudo-terminal through the ways a program can give up its terminal: scope end, stop and
 * crash signals, suspension and exit. The attributes are taken before the mode object exists and
 * compared once it is gone, and the escape sequences are read from the other side of the pty.
 * Cases that end or stop the process run in a forked child, which shares the pty, so the parent
 * can look at the terminal afterwards.
 */
#include "ui/tty/terminal_mode.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "support/pty_pair.h"

namespace kestrel::testing {
namespace {

// The private mode that switches to the alternate screen and back; its two forms mark the end of
// the setup and of the leaving output.
constexpr const char* kEntered = "\033[?1049h";
constexpr const char* kLeft = "\033[?1049l";

// The zero timeout makes this a look at the present state: it neither waits nor consumes what is
// there.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

TEST(TerminalMode, TakesTheTerminalRawAndGivesItBackAsItWas) {
    PtyPair pty;
    const termios before = pty.attributes();
    {
        // The inner block ends this object's life before the attributes are compared again.
        TerminalMode mode(pty.terminal(), pty.terminal());
        const termios raw = pty.attributes();
        // Without ISIG, Ctrl C arrives as a byte instead of raising a signal; without OPOST, a
        // newline is sent as it is.
        EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
        EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON | ISTRIP));
        EXPECT_FALSE(raw.c_oflag & OPOST);
        EXPECT_EQ(raw.c_cc[VMIN], 1);
        const std::string setup = pty.read_until(kEntered);
        EXPECT_NE(setup.find(kEntered), std::string::npos);
        EXPECT_NE(setup.find("\033[?2004l"), std::string::npos);  // bracketed paste off
        // Alt as ESC and the key, its modes and the keypad's NumLock mode saved first.
        EXPECT_NE(setup.find("\033[?1035;1036;1039s\033[?1036;1039h"), std::string::npos);
        // A second object is refused while the first still holds the terminal.
        EXPECT_THROW(TerminalMode(pty.terminal(), pty.terminal()), std::logic_error);
    }
    EXPECT_TRUE(same_attributes(pty.attributes(), before));
    const std::string leaving = pty.read_until(kLeft);
    EXPECT_NE(leaving.find(kLeft), std::string::npos);
    // xterm's defaults, then what was saved, where the terminal saved it.
    EXPECT_NE(leaving.find("\033[?1036;1039l\033[?1035h\033[?1035;1036;1039r"), std::string::npos);
}

TEST(TerminalMode, RefusesWhatIsNotATerminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A pipe has no terminal attributes, so the constructor reports a system error.
    EXPECT_THROW(TerminalMode(fds[0], fds[1]), std::system_error);
    close(fds[0]);
    close(fds[1]);
}

TEST(TerminalMode, ResizeAndStopSignalsWakeTheSignalDescriptor) {
    PtyPair pty;
    TerminalMode mode(pty.terminal(), pty.terminal());
    SignalCatcher& catcher = mode.signals();
    EXPECT_FALSE(readable(catcher.fd()));

    // A signal raised by a thread for itself is handled before raise returns, so the descriptor
    // can be checked at once.
    raise(SIGWINCH);
    EXPECT_TRUE(readable(catcher.fd()));
    SignalCatcher::Caught signals = catcher.take();
    EXPECT_TRUE(signals.resized);
    EXPECT_EQ(signals.stop, 0);
    EXPECT_FALSE(readable(catcher.fd()));

    raise(SIGTERM);  // noted; the process goes on so that the program can end as it does
    EXPECT_TRUE(readable(catcher.fd()));
    signals = catcher.take();
    EXPECT_FALSE(signals.resized);
    EXPECT_EQ(signals.stop, SIGTERM);
    EXPECT_EQ(catcher.take().stop, 0);  // reported once

    mode.restore();
    // alarm(0) cancels a pending alarm and returns the seconds it had left, so 0 means that none
    // was pending.
    EXPECT_EQ(alarm(0), 0u) << "the timer of the stop signal outlived the restore";
}

// Runs `body` in a child process that has taken over the pty, and returns its wait status.
int run_in_child(PtyPair& pty, const std::function<void()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        // Made after the fork, so the signal handling set up here belongs to the child and the
        // test process keeps its own.
        TerminalMode mode(pty.terminal(), pty.terminal());
        body();
        // Reached only if the body returns: 99 then shows that nothing ended the child. _exit runs
        // no destructors, so the terminal is not restored on this path.
        _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(TerminalMode, CrashRestoresTheTerminalThenTakesTheDefaultAction) {
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
        PtyPair pty;
        const termios before = pty.attributes();
        // The wait status must name the signal itself: a handler that restored the terminal and
        // then exited would fail the check below.
        int status = run_in_child(pty, [sig] { raise(sig); });
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(same_attributes(pty.attributes(), before)) << "signal " << sig;
        EXPECT_NE(pty.read_until(kLeft).find(kLeft), std::string::npos) << "signal " << sig;
    }
}

TEST(TerminalMode, StopSignalEndsTheProcessWhenTheProgramDoesNotEnd) {
    struct Case {
        const char* name;
        std::function<void()> body;
    };
    // Both cases must die of SIGTERM: in the first it is the signal noted before the alarm, in the
    // second the later of the two, not the SIGHUP.
    const Case cases[] = {
        // The grace time runs out (its timer fires at once here).
        {"timeout",
         [] {
             raise(SIGTERM);
             raise(SIGALRM);
         }},
        // A second stop signal does not wait.
        {"second signal",
         [] {
             raise(SIGHUP);
             raise(SIGTERM);
         }},
    };
    for (const Case& c : cases) {
        PtyPair pty;
        const termios before = pty.attributes();
        int status = run_in_child(pty, c.body);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM) << c.name;
        EXPECT_TRUE(same_attributes(pty.attributes(), before)) << c.name;
    }
}

TEST(TerminalMode, StoppedProcessLendsTheTerminalBackUntilContinued) {
    PtyPair pty;
    const termios before = pty.attributes();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // a group with a parent outside it, so that the stop is not discarded
        TerminalMode mode(pty.terminal(), pty.terminal());
        // The child stops here, and raise returns only once the parent has sent SIGCONT; the lines
        // after it see the terminal as taken again.
        raise(SIGTSTP);
        termios after{};
        tcgetattr(pty.terminal(), &after);
        const bool raw_again = !(after.c_lflag & ICANON);
        // Coming back is reported as a resize, which has the screen drawn anew.
        const bool redraw = mode.signals().take().resized;
        _exit(raw_again && redraw ? 0 : 1);
    }
    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child too; without it the parent would wait for
    // an exit that needs its own SIGCONT.
    waitpid(pid, &status, WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    EXPECT_TRUE(same_attributes(pty.attributes(), before));
    kill(pid, SIGCONT);
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not raw again, or no redraw asked, after SIGCONT";
}

TEST(TerminalMode, ExitWithoutUnwindingRestoresTheTerminal) {
    PtyPair pty;
    const termios before = pty.attributes();
    // std::exit does not destroy the local mode object in the child, so the restore cannot rest on
    // its destructor; the status 3 must still come through.
    int status = run_in_child(pty, [] { std::exit(3); });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_TRUE(same_attributes(pty.attributes(), before));
}

}  // namespace
}  // namespace kestrel::testing
