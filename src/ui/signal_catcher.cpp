/*
 * Catches signals that stop, crash, suspend or resize the process, and tells the main loop of
 * stops and resizes through a pipe. A handler writes one byte, which makes fd() readable; take()
 * then drains the pipe and reports what came. The constructor catches only the stop signals,
 * hold() adds the others while a front end has the terminal, and release() puts the earlier
 * handlers back. Handlers are plain functions that get no object, so their state is global and
 * only one catcher can exist at a time.
 */
#include "ui/signal_catcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace kestrel {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr char kResizeByte = 'w';
constexpr char kStopByte = 's';

// What the handlers need. They read only these.
volatile sig_atomic_t g_held = 0;
volatile sig_atomic_t g_stop_signal = 0;
int g_pipe[2] = {-1, -1};
SignalCatcher::Terminal g_terminal{};
bool g_exists = false;

// The actions in place before install() replaced them, put back by release() and the destructor.
struct sigaction g_previous_stop[std::size(kStopSignals)];
struct sigaction g_previous_crash[std::size(kCrashSignals)];
struct sigaction g_previous_winch;
struct sigaction g_previous_suspend;
struct sigaction g_previous_continue;
struct sigaction g_previous_alarm;

// Room for the crash handler when the fault is a stack overflow.
alignas(16) char g_alt_stack[64 * 1024];

// Runs inside handlers, so it uses plain write() and keeps errno for the code that was
// interrupted. A full pipe drops the byte, but then it is readable already.
void wake(char byte) {
    const int saved = errno;
    if (g_pipe[1] >= 0) (void)!write(g_pipe[1], &byte, 1);
    errno = saved;
}

// Ends the process by the signal itself, so that the parent sees the true cause. A signal is
// blocked while its own handler runs, hence the unblocking; _exit covers a raise that returns.
[[noreturn]] void end_by_signal(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

// The terminal in the program's modes again; the front end redraws everything.
void take_terminal_again() {
    g_terminal.take();
    wake(kResizeByte);
}

// With a terminal held, the first stop signal is noted, starts the grace alarm and wakes the loop,
// which can then end in order. A second one gives the terminal back and ends the process at once.
// Without a terminal, later signals only wake the loop again.
void on_stop(int sig) {
    if (g_held && g_stop_signal != 0) {
        g_terminal.give_back();
        end_by_signal(sig);
    }
    if (g_stop_signal == 0) g_stop_signal = sig;
    if (g_held) alarm(SignalCatcher::kStopGraceSeconds);
    wake(kStopByte);
}

// The loop did not end within the grace time, so the process ends here by the signal first noted.
void on_stop_timeout(int) {
    g_terminal.give_back();
    end_by_signal(g_stop_signal ? g_stop_signal : SIGTERM);
}

void on_resize(int) {
    wake(kResizeByte);
}

// A stop from outside (^Z is a key): the terminal is the shell's while the process is stopped.
void on_suspend(int) {
    const int saved = errno;
    // Asked before give_back(), so that only a terminal in use at the stop is taken again.
    const bool had_terminal = g_terminal.taken();
    g_terminal.give_back();
    struct sigaction ours {
    }, dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // The default action has to be in place and the signal unblocked for the raise below to stop
    // the process.
    sigaction(SIGTSTP, &dfl, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stopped here until SIGCONT
    sigaction(SIGTSTP, &ours, nullptr);
    if (had_terminal) take_terminal_again();
    errno = saved;
}

// After a stop that could not be caught (SIGSTOP) the shell may have reset the terminal.
void on_continue(int) {
    const int saved = errno;
    if (g_terminal.taken()) take_terminal_again();
    errno = saved;
}

// Installed with SA_RESETHAND: once the terminal is back, raising the signal again takes the
// default action (a core dump where enabled).
void on_crash(int sig) {
    g_terminal.give_back();
    raise(sig);
}

void install(int sig, void (*handler)(int), int flags, struct sigaction* previous) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, previous);
}

void use_alternate_signal_stack() {
    stack_t current{};
    // An alternate stack that is already set up stays in use.
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    stack_t ours{};
    ours.ss_sp = g_alt_stack;
    ours.ss_size = sizeof g_alt_stack;
    sigaltstack(&ours, nullptr);
}

}  // namespace

SignalCatcher::SignalCatcher() {
    if (g_exists) throw std::logic_error("the signals are caught already");
    // Non-blocking at both ends: a handler must not hang on a full pipe, and take() reads until
    // the pipe is empty.
    if (pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    g_exists = true;
    g_stop_signal = 0;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        install(kStopSignals[i], on_stop, SA_RESTART, &g_previous_stop[i]);
}

SignalCatcher::~SignalCatcher() {
    release();
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &g_previous_stop[i], nullptr);
    const int read_end = g_pipe[0], write_end = g_pipe[1];
    // Marked as gone before closing, so that wake() cannot write to a closed descriptor or a
    // reused number.
    g_pipe[0] = g_pipe[1] = -1;
    close(read_end);
    close(write_end);
    g_exists = false;
}

void SignalCatcher::hold(Terminal terminal) {
    if (g_held) throw std::logic_error("a terminal is held already");
    // Set before the handlers below are installed, as they call through it.
    g_terminal = terminal;
    use_alternate_signal_stack();
    // SA_NODEFER leaves the signal unblocked, so the raise in on_crash acts at once; SA_ONSTACK
    // gives the handler a stack when the normal one is used up.
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        install(kCrashSignals[i], on_crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK,
                &g_previous_crash[i]);
    install(SIGWINCH, on_resize, SA_RESTART, &g_previous_winch);
    install(SIGTSTP, on_suspend, SA_RESTART, &g_previous_suspend);
    install(SIGCONT, on_continue, SA_RESTART, &g_previous_continue);
    install(SIGALRM, on_stop_timeout, 0, &g_previous_alarm);
    // Set last, so that on_stop starts no alarm before its handler is in place.
    g_held = 1;
}

void SignalCatcher::release() {
    if (!g_held) return;
    g_held = 0;
    sigaction(SIGWINCH, &g_previous_winch, nullptr);
    sigaction(SIGTSTP, &g_previous_suspend, nullptr);
    sigaction(SIGCONT, &g_previous_continue, nullptr);
    // Cancelled before the earlier SIGALRM action returns, whose default would end the process.
    alarm(0);
    sigaction(SIGALRM, &g_previous_alarm, nullptr);
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &g_previous_crash[i], nullptr);
}

int SignalCatcher::fd() const {
    return g_pipe[0];
}

SignalCatcher::Caught SignalCatcher::take() {
    Caught caught;
    char buffer[64];
    ssize_t n;
    // Many bytes become one result. Stop bytes serve only to wake the loop.
    while ((n = read(g_pipe[0], buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            caught.resized |= buffer[i] == kResizeByte;
    // Read from the variable, not the pipe, so a dropped byte loses no stop; each catcher reports
    // it once.
    if (g_stop_signal && !stop_reported_) {
        caught.stop = g_stop_signal;
        stop_reported_ = true;
    }
    return caught;
}

}  // namespace kestrel
