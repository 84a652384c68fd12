#pragma once
// The whole program on a real machine, as a run of kestrel has it: the wall clock, the poll
// environment, a program on a pty on J2 (ended by its hangup, with its exit status), J1 wired
// to nothing, a printer in memory and a temporary directory as the default drive. A test can
// act after every wait of the program, as a user at the keyboard would.

#include <functional>
#include <string>
#include <string_view>

#include "core/program.h"
#include "platform/backends/pty_line.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/memory_backends.h"
#include "platform/poll_environment.h"
#include "support/temp_dir.h"

namespace kestrel::testing {

// The program's line: a real backend whose every byte, from the program and to it, is also
// kept.
class TappedLine final : public LineBackend {
  public:
    explicit TappedLine(LineBackend& line) : line_(line) {}
    int fd() const override { return line_.fd(); }
    size_t read(uint8_t* buf, size_t n) override {
        size_t r = line_.read(buf, n);
        received.append(reinterpret_cast<const char*>(buf), r);
        return r;
    }
    size_t write(const uint8_t* buf, size_t n) override {
        size_t w = line_.write(buf, n);
        sent.append(reinterpret_cast<const char*>(buf), w);
        return w;
    }
    bool hung_up() const override { return line_.hung_up(); }
    bool take_error() override { return line_.take_error(); }
    bool reconnect() override { return line_.reconnect(); }
    int exit_status() const override { return line_.exit_status(); }
    std::string ending() const override { return line_.ending(); }
    void start() override { line_.start(); }
    void hang_up() override { line_.hang_up(); }
    bool wants_input() const override { return line_.wants_input(); }
    bool output_waiting() const override { return line_.output_waiting(); }
    void apply_config(const SerialConfig& c) override { line_.apply_config(c); }
    void set_break(bool on) override { line_.set_break(on); }
    void tick(uint64_t now_us) override { line_.tick(now_us); }
    uint64_t deadline_us() const override { return line_.deadline_us(); }

    std::string sent;
    std::string received;

  private:
    LineBackend& line_;
};

// The poll environment, with a test's steps before and after every wait. Waits are cut to 100 ms,
// and the first wait past the time limit ends the program, so that a run that goes wrong cannot
// wait for ever.
class SteppedEnvironment final : public Environment {
  public:
    SteppedEnvironment(Environment& inner, Clock& clock, uint64_t limit_us);
    void wait(WaitKind kind, uint64_t max_us) override;
    void add(EventSource* source) override { inner_.add(source); }
    void remove(EventSource* source) override { inner_.remove(source); }
    // A step before each wait, given its kind; true when it acted as a user would (typed a key)
    // and the program goes on at once, without the wait.
    std::function<bool(WaitKind)> before_wait;
    std::function<void()> after_wait;

  private:
    Environment& inner_;
    Clock& clock_;
    uint64_t end_us_;
    bool timed_out_ = false;
};

class PtyMachine {
  public:
    static constexpr int kTimedOut = -1;

    // Starts `command` on the pty with TERM=z100bw, as a run of kestrel does: once the program's
    // start-up is over, and told of the console's grammar as the run tells it.
    explicit PtyMachine(const std::string& command, int time_limit_ms = 20000,
                        MachineConfig config = {});

    // Runs the program to its end; its exit status, kTimedOut when the time limit ended it.
    int run() { return program.run(); }
    void type(std::string_view keys);

    WallClock clock;
    PollEnvironment poll{clock};
    TempDir dir;
    DosFileSystem files{dir.path()};
    PtyLine pty;
    TappedLine j2{pty};
    NullLine j1;
    MemoryPrinter printer;
    SteppedEnvironment env;
    Machine machine;
    Program program{machine};
    // What the program writes with con_put, once a test asks for it with
    // machine.set_transcript(&transcript).
    std::string transcript;
};

}  // namespace kestrel::testing
