#include "ui/tty/terminal_mode.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace kestrel {

namespace {

// Besides the screen: xterm's modes 1036 and 1039 on (Meta and Alt send ESC and the key, not
// the key's eighth bit), and those two and 1035 (NumLock makes the keypad's digits, which the
// front end turns off for the crosshair) saved first and put back on leaving. A terminal that
// does not save modes gets xterm's defaults back. The terminal's title is pushed on xterm's
// title stack and popped on leaving, as the front end may set its own in between.
constexpr char kEnter[] =
    "\x1b[22;0t\x1b[?1049h\x1b[?2004l\x1b[?7l"
    "\x1b[?1035;1036;1039s\x1b[?1036;1039h";
constexpr char kLeave[] =
    "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b>"
    "\x1b[?1036;1039l\x1b[?1035h\x1b[?1035;1036;1039r\x1b[?1049l\x1b[23;0t";

// What the signal handlers need, set while a TerminalMode is active. Handlers read only these.
volatile sig_atomic_t g_active = 0;
int g_in_fd = -1;
int g_out_fd = -1;
termios g_saved{};
termios g_raw{};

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

// Async-signal-safe. Entering the alternate screen clears it; the front end redraws everything.
void take_terminal() {
    tcsetattr(g_in_fd, TCSANOW, &g_raw);
    write_all(g_out_fd, kEnter, sizeof kEnter - 1);
    g_active = 1;
}

bool terminal_taken() {
    return g_active;
}

void give_terminal_back() {
    restore_terminal();
}

[[noreturn]] void throw_errno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

TerminalMode::TerminalMode(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
    termios saved{};
    if (tcgetattr(in_fd, &saved) != 0) throw_errno("tcgetattr");
    erase_char_ = saved.c_cc[VERASE];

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

    static bool at_exit_registered = false;
    if (!at_exit_registered) at_exit_registered = std::atexit(give_terminal_back) == 0;

    signals_.hold({terminal_taken, give_terminal_back, take_terminal});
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
    restore_terminal(TCSADRAIN);
    signals_.release();
}

}  // namespace kestrel
