/*
 * Runs the program under test from its own waits: a wait counts itself, then lets virtual time
 * pass, takes the next scripted step or throws Halt when none is left. Steps put keys and host
 * bytes in place during the wait, so the program finds them when it returns. Screen rows are read
 * back as text for comparison.
 */
#include "support/test_machine.h"

namespace kestrel::testing {

void ScriptedEnvironment::wait(WaitKind kind, uint64_t max_us) {
    ++counts_[static_cast<int>(kind)];
    switch (kind) {
        case WaitKind::Sleep:
            if (sleep_step_) {
                clock_.advance_us(max_us / 2);
                // Moved out and cleared before the call, so that the step may itself set a step
                // for the following sleep.
                auto step = std::move(sleep_step_);
                sleep_step_ = nullptr;
                step();
                return;
            }
            clock_.advance_us(max_us);
            return;
        case WaitKind::Service:
            return;
        case WaitKind::IdleArmed:
            clock_.advance_us(armed_passes_take_their_bound ? max_us : armed_pass_us);
            if (free_armed_passes_ > 0) {
                --free_armed_passes_;
                return;
            }
            break;
        default:
            break;
    }
    if (steps_.empty()) throw Halt{};
    auto step = std::move(steps_.front());
    steps_.pop_front();
    step();
}

TestMachine::TestMachine(MachineConfig config)
    : machine_(config, clock, env, files, &j1, &j2, &printer) {
    machine_.set_transcript(&transcript);
}

void TestMachine::type(std::string_view keys) {
    for (char k : keys)
        machine_.console().push_key(static_cast<uint8_t>(k));
}

void TestMachine::stage_like_a_pty(PortId port) {
    line(port).set_interrupt_like(false);
    machine_.port(port).set_backend(&line(port));
}

void TestMachine::host(std::string_view bytes, PortId port) {
    line(port).send(bytes);
}

std::string TestMachine::row(int r) const {
    std::string s(80, ' ');
    for (int c = 0; c < 80; ++c)
        s[c] = static_cast<char>(cell(r, c).ch);
    return s;
}

std::string TestMachine::text(int r) const {
    std::string s = row(r);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::vector<std::string> TestMachine::rows() const {
    std::vector<std::string> v;
    for (int r = 0; r < 25; ++r)
        v.push_back(text(r));
    return v;
}

}  // namespace kestrel::testing
