// The waits of a transfer: a watcher in the receive stage recognises the awaited character,
// a gate in the send stage holds back everything while the wait lasts, runs the retry action
// when the deadline passes and lets ^C or ^Z end the wait.
#include "core/program.h"

namespace kestrel {

namespace {
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kNak = 0x15;
constexpr int kWaitSeconds = 10;
}  // namespace

void Program::arm_ack_wait() {
    rec_.set_hook(Slot::send_gate, Routine::waiting_gate);
    rec_.set_hook(Slot::ack_wait, Routine::ack_watch);
    set_deadline(kWaitSeconds);
}

void Program::release_wait() {
    if (line_.host_xoff_seen || transfer_.awaiting_ack) return;
    rec_.set_hook(Slot::ack_wait, Routine::no_op);
    if (rec_.hook(Slot::prompt_wait) == Routine::no_op)
        rec_.set_hook(Slot::send_gate, Routine::no_op);
    set_deadline(kWaitSeconds);
    transfer_.xon_wait_count = 0;
}

void Program::arm_prompt_wait() {
    rec_.set_hook(Slot::send_gate, Routine::waiting_gate);
    rec_.set_hook(Slot::prompt_wait, Routine::prompt_watch);
    set_deadline(kWaitSeconds);
}

// A character this watcher takes ends the receive stage; the pass goes on at the send stage,
// so that the next character can leave in the same pass.
Flow Program::ack_watch(uint8_t ch) {
    ch &= 0x7F;
    if (transfer_.awaiting_ack && ch == rec_[Field::ack_char]) {
        transfer_.awaiting_ack = false;
        release_wait();
        if (ch == kCr) return {ch};
        return {ch, Entry::SendStage};
    }
    if (line_.host_xoff_seen && ch == kXon) {
        line_.host_xoff_seen = false;
        release_wait();
        return {ch, Entry::SendStage};
    }
    if (ch == kNak) {
        Flow f = hook(Slot::retry_action, ch);
        if (f.entry != Entry::None) return f;
        return {ch, Entry::SendStage};
    }
    return {ch};
}

Flow Program::waiting_gate(uint8_t ch) {
    if (keys_.stop_typed != 0) return {ch, Entry::AbortToKeyboard};
    if (line_.host_xoff_seen) {
        if (--transfer_.xon_wait_count == 0) {
            print_text("\r\nExternal computer did not return XON.\r\n");
            return {ch, Entry::AbortToKeyboard};
        }
    } else if (deadline_passed()) {
        Flow f = hook(Slot::retry_action, ch);
        if (f.entry != Entry::None) return f;
    }
    return {ch, Entry::LoopTop};
}

Flow Program::prompt_watch(uint8_t ch) {
    if (ch != transfer_.prompt_char) return {ch};
    if (rec_.hook(Slot::ack_wait) == Routine::no_op) rec_.set_hook(Slot::send_gate, Routine::no_op);
    rec_.set_hook(Slot::prompt_wait, Routine::no_op);
    set_deadline(kWaitSeconds);
    return {ch, Entry::LoopTop};
}

}  // namespace kestrel
