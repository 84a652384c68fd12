// The two option applications that every restart runs: the protocol's hooks and the display
// and echo hooks.
#include "core/program.h"

namespace kestrel {

void Program::apply_protocol() {
    const ProtocolInfo& p = rec_.protocol_info();
    rec_.set_hook(Slot::protocol_send, p.send);
    rec_.set_hook(Slot::protocol_receive, p.receive);
    rec_.set_hook(Slot::send_fault, p.send_fault);
    rec_.set_hook(Slot::receive_fault, p.receive_fault);
    // Text rows (ASCII, Intel-hex, S-records) take the chosen filter; under the others no_op
    // passes each byte unchanged. The slot gets a copy, so a later change of filter_choice does
    // not reach it by itself.
    rec_.set_hook(Slot::rx_filter, p.text ? rec_.hook(Slot::filter_choice) : Routine::no_op);
    rec_[Field::ack_char] = p.ack_char;
}

void Program::apply_echo_display() {
    rec_.set_hook(Slot::display, Routine::console_display);
    if (rec_[Field::echo_mode] == 0) {
        rec_.set_hook(Slot::local_echo, Routine::no_op);
        rec_.set_hook(Slot::special_echo, Routine::no_op);
    } else {
        rec_.set_hook(Slot::local_echo, Routine::console_display);
        rec_.set_hook(Slot::special_echo,
                      rec_[Field::echo_mode] == 2 ? Routine::echo_back : Routine::no_op);
    }
    // Overrides the console_display set at the top; local_echo is left as it was. This must
    // precede the copy below, or saved_display would hold the plain routine.
    if (rec_[Field::ctrl_visible] != 0) rec_.set_hook(Slot::display, Routine::visible_display);
    rec_.set_hook(Slot::saved_display, rec_.hook(Slot::display));
}

}  // namespace kestrel
