#include "ui/tty/terminal_mode.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace kestrel {

namespace {

// Besides the screen: xterm's modes 1036 and 1039 on (Meta and Alt send ESC and the key, not
// the key's eighth bit), and those two and 1035 (NumLock makes the keypad's digits, which the
// front end turns off for the crosshair) saved first and put back on leaving. A terminal that
// does not save modes gets xterm's defaults back.
constexpr char kEnter[] =
    "\x1b[?1049h\x1b[?2004l\x1b[?7l"
    "\x1b[?1035;1036;1039s\x1b[?1036;1039h";
constexpr char kLeave[] =
    "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b>"
    "\x1b[?1036;1039l\x1b[?1035h\x1b[?1035;1036;1039r\x1b[?1049l";

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr char kResizeByte = 'w';
constexpr char kStopByte = 's';

// What the signal handlers need, set while a TerminalMode is active. Handlers read only these.
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_stop_signal = 0;
int g_in_fd = -1;
int g_out_fd = -1;
int g_pipe[2] = {-1, -1};
termios g_saved{};
termios g_raw{};

struct sigaction g_previous_stop[std::size(kStopSignals)];
struct sigaction g_previous_crash[std::size(kCrashSignals)];
struct sigaction g_previous_winch;
struct sigaction g_previous_suspend;
struct sigaction g_previous_continue;
struct sigaction g_previous_alarm;

// Room for the crash handler when the fault is a stack overflow.
alignas(16) char g_alt_stack[64 * 1024];

void write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        data += w;
        n -= static_cast<size_t>(w);
    }
}

// Async-signal-safe: writes and tcsetattr only. Handlers do not wait for the output to drain,
// which may never happen on a terminal that has stopped reading.
void restore_terminal(int when = TCSANOW) {
    if (!g_active) return;
    g_active = 0;
    write_all(g_out_fd, kLeave, sizeof kLeave - 1);
    tcsetattr(g_in_fd, when, &g_saved);
}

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

void wake(char byte) {
    int saved = errno;
    if (g_pipe[1] >= 0) (void)!write(g_pipe[1], &byte, 1);
    errno = saved;
}

void on_resize(int) {
    wake(kResizeByte);
}

// Async-signal-safe. Entering the alternate screen clears it; the front end redraws everything.
void take_terminal() {
    tcsetattr(g_in_fd, TCSANOW, &g_raw);
    write_all(g_out_fd, kEnter, sizeof kEnter - 1);
    g_active = 1;
    wake(kResizeByte);
}

// A stop from outside (^Z is a key): the terminal is the shell's while the process is stopped.
void on_suspend(int) {
    const int saved = errno;
    const bool had_terminal = g_active;
    restore_terminal();
    struct sigaction ours {
    }, dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stopped here until SIGCONT
    sigaction(SIGTSTP, &ours, nullptr);
    if (had_terminal) take_terminal();
    errno = saved;
}

// After a stop that could not be caught (SIGSTOP) the shell may have reset the terminal.
void on_continue(int) {
    const int saved = errno;
    if (g_active) take_terminal();
    errno = saved;
}

void on_stop(int sig) {
    if (g_stop_signal != 0) {
        restore_terminal();
        end_by_signal(sig);
    }
    g_stop_signal = sig;
    alarm(TerminalMode::kStopGraceSeconds);
    wake(kStopByte);
}

void on_stop_timeout(int) {
    restore_terminal();
    end_by_signal(g_stop_signal ? g_stop_signal : SIGTERM);
}

// Installed with SA_RESETHAND: once the terminal is back, raising the signal again takes the
// default action (a core dump where enabled).
void on_crash(int sig) {
    restore_terminal();
    raise(sig);
}

void restore_at_exit() {
    restore_terminal();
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
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    stack_t ours{};
    ours.ss_sp = g_alt_stack;
    ours.ss_size = sizeof g_alt_stack;
    sigaltstack(&ours, nullptr);
}

[[noreturn]] void throw_errno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

TerminalMode::TerminalMode(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
    if (g_active) throw std::logic_error("the terminal is already taken over");
    termios saved{};
    if (tcgetattr(in_fd, &saved) != 0) throw_errno("tcgetattr");
    if (pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) throw_errno("pipe2");

    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    g_saved = saved;
    g_raw = raw;
    g_in_fd = in_fd;
    g_out_fd = out_fd;
    g_stop_signal = 0;

    static bool at_exit_registered = false;
    if (!at_exit_registered) at_exit_registered = std::atexit(restore_at_exit) == 0;

    use_alternate_signal_stack();
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        install(kCrashSignals[i], on_crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK,
                &g_previous_crash[i]);
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        install(kStopSignals[i], on_stop, SA_RESTART, &g_previous_stop[i]);
    install(SIGWINCH, on_resize, SA_RESTART, &g_previous_winch);
    install(SIGTSTP, on_suspend, SA_RESTART, &g_previous_suspend);
    install(SIGCONT, on_continue, SA_RESTART, &g_previous_continue);
    install(SIGALRM, on_stop_timeout, 0, &g_previous_alarm);

    g_active = 1;
    active_ = true;
    if (tcsetattr(in_fd, TCSADRAIN, &raw) != 0) {
        int error = errno;
        restore();
        throw std::system_error(error, std::generic_category(), "tcsetattr");
    }
    write_all(out_fd, kEnter, sizeof kEnter - 1);
}

TerminalMode::~TerminalMode() {
    restore();
}

void TerminalMode::restore() {
    if (!active_) return;
    active_ = false;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &g_previous_stop[i], nullptr);
    sigaction(SIGWINCH, &g_previous_winch, nullptr);
    sigaction(SIGTSTP, &g_previous_suspend, nullptr);
    sigaction(SIGCONT, &g_previous_continue, nullptr);
    alarm(0);
    sigaction(SIGALRM, &g_previous_alarm, nullptr);
    restore_terminal(TCSADRAIN);
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &g_previous_crash[i], nullptr);
    const int read_end = g_pipe[0], write_end = g_pipe[1];
    g_pipe[0] = g_pipe[1] = -1;
    close(read_end);
    close(write_end);
}

int TerminalMode::signal_fd() const {
    return g_pipe[0];
}

TerminalMode::Signals TerminalMode::take_signals() {
    Signals signals;
    char buffer[64];
    ssize_t n;
    while ((n = read(g_pipe[0], buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            signals.resized |= buffer[i] == kResizeByte;
    if (g_stop_signal && !stop_reported_) {
        signals.stop = g_stop_signal;
        stop_reported_ = true;
    }
    return signals;
}

}  // namespace kestrel
