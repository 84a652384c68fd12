// The waits of a transfer: a watcher in the receive stage recognises the awaited character,
// a gate in the send stage holds back everything while the wait lasts, runs the retry action
// when the deadline passes and lets ^C or ^Z end the wait.
#include "core/program.h"
#include "platform/ascii.h"
#include "transfer/transfer.h"

namespace kestrel {

void Transfer::arm_ack_wait() {
    SetupRecord& rec = p_.record();
    rec.set_hook(Slot::send_gate, Routine::waiting_gate);
    rec.set_hook(Slot::ack_wait, Routine::ack_watch);
    p_.set_deadline(kWaitSeconds);
}

void Transfer::release_wait() {
    if (p_.line().host_xoff_seen || s_.awaiting_ack) return;
    SetupRecord& rec = p_.record();
    // An Xmodem send keeps watching for the receiver's cancel between its waits.
    if (!xmodem_sending()) rec.set_hook(Slot::ack_wait, Routine::no_op);
    if (rec.hook(Slot::prompt_wait) == Routine::no_op)
        rec.set_hook(Slot::send_gate, Routine::no_op);
    p_.set_deadline(kWaitSeconds);
    s_.xon_wait_count = 0;
}

void Transfer::arm_prompt_wait() {
    SetupRecord& rec = p_.record();
    rec.set_hook(Slot::send_gate, Routine::waiting_gate);
    rec.set_hook(Slot::prompt_wait, Routine::prompt_watch);
    p_.set_deadline(kWaitSeconds);
}

// A character this watcher takes ends the receive stage; the pass goes on at the send stage,
// so that the next character can leave in the same pass.
Flow Transfer::ack_watch(uint8_t ch) {
    ch &= 0x7F;
    SetupRecord& rec = p_.record();
    // An Xmodem receiver that gives up says so with CAN, at any time; two in a row end the
    // send, as one alone may be noise.
    if (ch == kCan && protocol().blocks) {
        if (++s_.cans_seen >= 2) return {ch, Entry::NoAckAbort};
        return {ch, Entry::SendStage};
    }
    s_.cans_seen = 0;
    // Between the waits of an Xmodem send only a cancel counts.
    if (rec.hook(Slot::send_gate) != Routine::waiting_gate) return {ch};
    if (s_.awaiting_ack && ch == rec[Field::ack_char] && !s_.await_request) {
        s_.awaiting_ack = false;
        release_wait();
        if (ch == kCr) return {ch};
        return {ch, Entry::SendStage};
    }
    if (p_.line().host_xoff_seen && ch == kXon) {
        p_.line().host_xoff_seen = false;
        release_wait();
        return {ch, Entry::SendStage};
    }
    if (ch == kNak || (xmodem_sending() && xmodem_crc_request(ch))) {
        Flow f = p_.hook(Slot::retry_action, ch);
        if (f.entry != Entry::None) return f;
        return {ch, Entry::SendStage};
    }
    return {ch};
}

Flow Transfer::waiting_gate(uint8_t ch) {
    if (p_.keys().stop_typed != 0) return {ch, Entry::AbortToKeyboard};
    if (p_.line().host_xoff_seen) {
        if (--s_.xon_wait_count == 0) {
            p_.print_text("\r\nExternal computer did not return XON.\r\n");
            return {ch, Entry::AbortToKeyboard};
        }
    } else if (p_.deadline_passed()) {
        Flow f = p_.hook(Slot::retry_action, ch);
        if (f.entry != Entry::None) return f;
    }
    return {ch, Entry::LoopTop};
}

Flow Transfer::prompt_watch(uint8_t ch) {
    if (ch != s_.prompt_char) return {ch};
    SetupRecord& rec = p_.record();
    if (rec.hook(Slot::ack_wait) == Routine::no_op) rec.set_hook(Slot::send_gate, Routine::no_op);
    rec.set_hook(Slot::prompt_wait, Routine::no_op);
    p_.set_deadline(kWaitSeconds);
    return {ch, Entry::LoopTop};
}

}  // namespace kestrel
