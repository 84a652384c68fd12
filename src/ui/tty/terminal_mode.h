#pragma once
// Takes over the user's terminal for the life of the program: raw mode (no echo, no line
// editing, no signals from keys, so that ^C, ^Z and ^S reach the program), the alternate
// screen, no autowrap, bracketed paste off, Alt and Meta as ESC and the key (xterm's modes 1036
// and 1039; the keypad's NumLock mode 1035 is saved with them for the front end to change).
// Every way out gives the terminal back as it was: the destructor (normal exit, errors),
// exit(), and the signals, which its signal catcher holds the terminal through
// (signal_catcher.h): a stop signal (SIGTERM, SIGHUP, SIGINT) the program does not answer, a
// crash, a stop from outside (SIGTSTP) until the process is continued.
// Only one TerminalMode may exist at a time.

#include <termios.h>

#include "ui/signal_catcher.h"

namespace kestrel {

class TerminalMode {
  public:
    // Throws std::system_error when `in_fd` is not a terminal, std::logic_error when another
    // TerminalMode is active.
    TerminalMode(int in_fd, int out_fd);
    ~TerminalMode();
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    // Gives the terminal back and lets go of the signals that hold it; later calls do nothing.
    void restore();

    int in_fd() const { return in_fd_; }
    // The terminal's erase character as it was set (stty erase): what its Backspace key sends.
    unsigned char erase_char() const { return erase_char_; }
    int out_fd() const { return out_fd_; }

    // The process's signals: the stop signals, and the terminal's resizes.
    SignalCatcher& signals() { return signals_; }

  private:
    SignalCatcher signals_;
    int in_fd_;
    int out_fd_;
    unsigned char erase_char_ = 0x7F;
    bool active_ = false;
};

}  // namespace kestrel
