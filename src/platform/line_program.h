#pragma once
// A protocol program on the line (kestrel's own): a command of this machine (sz, rz, gkermit,
// ...) that moves files over the serial line by a protocol of its own. It runs through
// `/bin/sh -c COMMAND`, the file names given as its positional parameters ("$@"), in a directory
// of the caller's choice, in a session of its own, so that it can never reach the user's
// terminal and one signal ends it with whatever it started.
//
// Its standard input and output are one end of a socket pair that this relay joins to the
// port: bytes from the line are taken from the port's receive area, as they are (no input
// translations), and the program's bytes join the port's output, as they are. Every line works
// alike (a termios device, a program on a pty, a TCP or telnet host, whose escaping stays with
// its backend), bytes the port had already read before the program started reach it first,
// and the line's own settings (speed, format, the device's termios) are never the program's
// to change. Its standard error is a pipe whose last line is kept, for the user to see.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/serial_port.h"

namespace kestrel {

class LineProgram final : public EventSource {
  public:
    // A program asked to stop has this long to end after SIGTERM before its group gets SIGKILL.
    static constexpr int kStopGraceMs = 250;
    // After the program has ended, what it wrote last still goes to the line, for at most this.
    static constexpr uint64_t kDrainUs = 1000000;
    static constexpr size_t kLineLimit = 200;  // characters kept of an error line

    // Registers with `environment` (its descriptors wake a wait) until destroyed.
    LineProgram(SerialPort& port, Environment& environment);
    ~LineProgram() override;
    LineProgram(const LineProgram&) = delete;
    LineProgram& operator=(const LineProgram&) = delete;

    // Starts the program; false, with `error` saying why, when it could not be started.
    bool start(const std::string& command, const std::vector<std::string>& names,
               const std::string& directory, std::string& error);

    // Moves what can move now, both ways, and takes what the program wrote to standard error;
    // true when anything moved.
    bool pump(uint64_t now_us);
    // The program has ended and what it wrote has gone to the line (or the time for that is
    // over).
    bool finished() const { return finished_; }
    bool running() const { return pid_ > 0 && !ended_; }
    // Ends the program: SIGTERM to its group, then SIGKILL once kStopGraceMs have passed;
    // returns once it has ended.
    void stop();
    bool stopped() const { return stopped_; }
    // The status as a shell gives it: the exit code, or 128 plus the signal's number.
    int exit_status() const { return exit_status_; }
    // The line's far end went away, or the device failed, while the program ran.
    bool line_lost() const { return line_lost_; }
    // The last line the program wrote to standard error (a line ends with LF or CR, as
    // progress lines do), control characters left out; and how often it changed.
    const std::string& error_line() const { return error_line_; }
    uint32_t error_lines() const { return error_changes_; }

    // EventSource
    int watch(pollfd* fds, int max) override;
    void service(const pollfd* fds, int count, uint64_t now_us) override;

  private:
    bool line_to_program();
    bool program_to_line();
    bool take_errors();
    void reap(int wait_status, uint64_t now_us);

    SerialPort& port_;
    Environment& environment_;
    void close_data();
    void close_errors();

    int data_ = -1;    // our end of the program's standard input and output
    int errors_ = -1;  // the reading end of its standard error
    int pid_ = -1;
    bool ended_ = false;
    bool finished_ = false;
    bool stopped_ = false;
    bool line_lost_ = false;
    bool input_closed_ = false;  // the program no longer reads: the line's bytes are dropped
    bool output_ended_ = false;
    uint64_t ended_us_ = 0;
    int exit_status_ = 0;
    std::string partial_;  // standard error since its last line end
    std::string error_line_;
    uint32_t error_changes_ = 0;
};

}  // namespace kestrel
