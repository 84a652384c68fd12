#pragma once
// The process's signals while a front end runs, caught in one place, with one descriptor that
// wakes the wait. A stop signal (SIGTERM, SIGHUP, SIGINT) does not end the process: it is
// noted, the descriptor becomes readable, and the front end asks the machine to end, as the
// EXIT command does.
//
// While the catcher holds a terminal (TerminalMode), every way out gives the terminal back:
// a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) gives it back from the handler and then
// takes the signal's default action; a stop signal that the program has not answered
// kStopGraceSeconds later, or a second one, gives it back and ends the process by the signal.
// A stop from outside (SIGTSTP) lends the terminal back until the process is continued; after
// any continue the terminal is taken again and noted as resized, for a full redraw, as
// SIGWINCH is. Only one SignalCatcher may exist at a time.

namespace kestrel {

class SignalCatcher {
  public:
    static constexpr unsigned kStopGraceSeconds = 3;

    // What the catcher does with a terminal it holds. Each is called from signal handlers, so
    // each is async-signal-safe.
    struct Terminal {
        bool (*taken)();      // whether the terminal is in the modes the program set
        void (*give_back)();  // leaves it as it was found; nothing when it is given back already
        void (*take)();       // sets the program's modes again
    };

    // Catches the stop signals. Throws std::logic_error while another SignalCatcher exists,
    // std::system_error when it cannot make its descriptor.
    SignalCatcher();
    // Puts back the handlers that were there before.
    ~SignalCatcher();
    SignalCatcher(const SignalCatcher&) = delete;
    SignalCatcher& operator=(const SignalCatcher&) = delete;

    // Holds `terminal` until release(); throws std::logic_error while it holds one.
    void hold(Terminal terminal);
    // Stops holding the terminal: its handlers go and the stop signal's grace timer is
    // cancelled; stop signals are still noted.
    void release();

    // Readable when a signal has been noted.
    int fd() const;
    struct Caught {
        bool resized = false;
        int stop = 0;  // the stop signal, reported once; 0 when none
    };
    // Drains the descriptor: what arrived since the last call.
    Caught take();

  private:
    bool stop_reported_ = false;
};

}  // namespace kestrel
