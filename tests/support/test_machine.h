#pragma once
// The machine of the tests: a virtual clock, a scripted environment, a host in memory on each
// serial port, a printer in memory and a temporary directory as the default drive. The program
// runs on it until it waits with nothing left in the script; then Halt ends the run.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/machine.h"
#include "platform/memory_backends.h"
#include "support/temp_dir.h"

namespace kestrel::testing {

// Thrown from a wait of the program when the script has nothing left to do.
struct Halt {};

class ScriptedEnvironment final : public Environment {
  public:
    explicit ScriptedEnvironment(VirtualClock& clock) : clock_(clock) {}
    void wait(WaitKind kind, uint64_t max_us) override;

    // Adds a step: it runs at the next wait in which the program cannot go on by itself.
    void then(std::function<void()> step) { steps_.push_back(std::move(step)); }
    bool done() const { return steps_.empty(); }
    // A step for the next delay: half of the delay passes, then the step runs and the delay's
    // wait returns early, as a key or a signal wakes a real one.
    void during_next_sleep(std::function<void()> step) { sleep_step_ = std::move(step); }
    // The next `n` armed idle passes return at once without taking a step.
    void allow_armed_passes(uint64_t n) { free_armed_passes_ += n; }
    // Virtual time that each armed idle pass lets pass.
    uint64_t armed_pass_us = 0;
    // Each armed idle pass lets pass all the time the program allows it, as a quiet line and
    // an idle keyboard would, in place of armed_pass_us.
    bool armed_passes_take_their_bound = false;

    uint64_t waits(WaitKind kind) const { return counts_[static_cast<int>(kind)]; }

  private:
    VirtualClock& clock_;
    std::deque<std::function<void()>> steps_;
    std::function<void()> sleep_step_;
    uint64_t free_armed_passes_ = 0;
    uint64_t counts_[8] = {};
};

class TestMachine {
  public:
    explicit TestMachine(MachineConfig config = {});

    Machine& machine() { return machine_; }
    VirtualClock clock;
    ScriptedEnvironment env{clock};
    TempDir dir;
    DosFileSystem files{dir.path()};
    MemoryLine j1;
    MemoryLine j2;
    MemoryPrinter printer;
    // Every byte the program wrote with con_put: its texts and pop-ups, and received text
    // unless the display took it in a run.
    std::string transcript;

    // Keys typed now (Z-100 key codes).
    void type(std::string_view keys);
    // Bytes the host on a port sends now.
    void host(std::string_view bytes, PortId port = PortId::J2);
    MemoryLine& line(PortId port) { return port == PortId::J1 ? j1 : j2; }
    // Makes a port's host fill the receive area as a pty or socket does: staged, at most 255
    // waiting, instead of as the serial controller's interrupt.
    void stage_like_a_pty(PortId port);
    // What the program sent on a port since the last call.
    std::string sent(PortId port = PortId::J2) { return line(port).take_sent(); }

    // Screen text: each row as 80 characters, the character bytes as the cells hold them.
    std::string row(int r) const;
    // The row without trailing blanks.
    std::string text(int r) const;
    std::vector<std::string> rows() const;
    const Cell& cell(int r, int c) const { return machine_.console().screen().row(r)[c]; }
    int cursor_row() const { return machine_.console().screen().cursor_row; }
    int cursor_col() const { return machine_.console().screen().cursor_col; }

  private:
    Machine machine_;
};

}  // namespace kestrel::testing
