/*
 * Joins the program to a real pty and clock, and wraps the poll environment so that each wait can
 * run test steps and check the time limit.
 */
#include "support/pty_machine.h"

#include <algorithm>

namespace kestrel::testing {

namespace {
constexpr uint64_t kLongestWaitUs = 100000;
}

SteppedEnvironment::SteppedEnvironment(Environment& inner, Clock& clock, uint64_t limit_us)
    : inner_(inner), clock_(clock), end_us_(clock.now_us() + limit_us) {}

void SteppedEnvironment::wait(WaitKind kind, uint64_t max_us) {
    // A step that acted skips the time check and after_wait as well.
    if (before_wait && before_wait(kind)) return;
    inner_.wait(kind, std::min(max_us, kLongestWaitUs));
    if (!timed_out_ && clock_.now_us() >= end_us_) {
        // Set before the throw so that waits made while the program shuts down do not throw again.
        timed_out_ = true;
        throw ExitRequested{PtyMachine::kTimedOut};
    }
    if (after_wait) after_wait();
}

PtyMachine::PtyMachine(const std::string& command, int time_limit_ms, MachineConfig config)
    : pty(command, "z100bw", PtyLine::Start::Later, config.console_grammar),
      env(poll, clock, static_cast<uint64_t>(time_limit_ms) * 1000),
      machine(config, clock, env, files, &j1, &j2, &printer) {
    // The end of the pty's program thereby ends the run.
    machine.set_exit_on_hangup(PortId::J2, true);
    poll.add(&machine.port(PortId::J1));
    poll.add(&machine.port(PortId::J2));
}

void PtyMachine::type(std::string_view keys) {
    for (char k : keys)
        machine.console().push_key(static_cast<uint8_t>(k));
}

}  // namespace kestrel::testing
