#pragma once
// Takes over the user's terminal for the life of the program: raw mode (no echo, no line
// editing, no signals from keys, so that ^C, ^Z and ^S reach the program), the alternate
// screen, no autowrap, bracketed paste off, Alt and Meta as ESC and the key (xterm's modes 1036
// and 1039; the keypad's NumLock mode 1035 is saved with them for the front end to change).
// Every way out gives the terminal back as it was:
// the destructor (normal exit, errors), exit(), a stop signal (SIGTERM, SIGHUP, SIGINT) and a
// crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT).
//
// A stop signal does not end the process at once: it is noted, the signal descriptor becomes
// readable, and the owner asks the machine to end, after which the destructor restores the
// terminal. If the process is still there kStopGraceSeconds later, or a second stop signal
// comes, the terminal is restored from the signal handler and the process ends by the signal.
// A crash restores the terminal from the handler and then takes the signal's default action.
// A stop from outside (SIGTSTP) gives the terminal back until the process is continued; after
// any continue the terminal is taken again and reported as resized, for a full redraw.
// Only one TerminalMode may exist at a time.

#include <termios.h>

namespace kestrel {

class TerminalMode {
  public:
    static constexpr unsigned kStopGraceSeconds = 3;

    // Throws std::system_error when `in_fd` is not a terminal, std::logic_error when another
    // TerminalMode is active.
    TerminalMode(int in_fd, int out_fd);
    ~TerminalMode();
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    // Gives the terminal back and removes the signal handlers; later calls do nothing.
    void restore();

    int in_fd() const { return in_fd_; }
    int out_fd() const { return out_fd_; }

    // Readable when a resize or a stop signal has arrived.
    int signal_fd() const;
    struct Signals {
        bool resized = false;
        int stop = 0;  // the stop signal, reported once; 0 when none
    };
    // Drains the signal descriptor: what arrived since the last call.
    Signals take_signals();

  private:
    int in_fd_;
    int out_fd_;
    bool active_ = false;
    bool stop_reported_ = false;
};

}  // namespace kestrel
