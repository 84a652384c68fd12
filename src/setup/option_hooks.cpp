// The two option applications that every restart runs: the protocol's hooks and the display
// and echo hooks.
#include "core/program.h"

namespace kestrel {

// Sets the send, receive, fault and filter hooks together with the acknowledge character, so that
// they always match the protocol. It copies filter_choice into rx_filter, so it must run again
// after either the protocol or the filter choice changes.
void Program::apply_protocol() {
    const uint8_t p = rec_[Field::protocol];
    if (p == kProtocolIntelHex) {
        rec_.set_hook(Slot::protocol_send, Routine::hex_send_source);
        rec_.set_hook(Slot::protocol_receive, Routine::hex_await_colon);
        rec_.set_hook(Slot::send_fault, Routine::no_ack_abort);
        rec_.set_hook(Slot::receive_fault, Routine::hex_retry);
        rec_.set_hook(Slot::rx_filter, rec_.hook(Slot::filter_choice));
        rec_[Field::ack_char] = 0x06;
    } else if (p < kProtocolIntelHex) {
        rec_.set_hook(Slot::protocol_send, Routine::get_file_byte);
        rec_.set_hook(Slot::protocol_receive, Routine::ascii_receive);
        rec_.set_hook(Slot::send_fault, Routine::no_ack_abort);
        rec_.set_hook(Slot::receive_fault, Routine::no_ack_abort);
        rec_.set_hook(Slot::rx_filter, rec_.hook(Slot::filter_choice));
        rec_[Field::ack_char] = 0x0D;
    } else {
        rec_.set_hook(Slot::protocol_send, Routine::xmodem_send_start);
        rec_.set_hook(Slot::protocol_receive, Routine::xmodem_await_block);
        rec_.set_hook(Slot::send_fault, Routine::xmodem_nak);
        rec_.set_hook(Slot::receive_fault, Routine::xmodem_first_retry);
        // XMODEM blocks can carry any byte value, and the control-code filter would replace or
        // drop those below 0x20, so the user's filter choice is bypassed here.
        rec_.set_hook(Slot::rx_filter, Routine::no_op);
        rec_[Field::ack_char] = 0x06;
    }
}

// Rebuilds the text display and echo hooks from echo_mode and ctrl_visible. It overwrites the
// display slot even in 4010 mode, so a caller in that mode must put tek_display back afterwards.
void Program::apply_echo_display() {
    rec_.set_hook(Slot::display, Routine::console_display);
    if (rec_[Field::echo_mode] == 0) {
        rec_.set_hook(Slot::local_echo, Routine::no_op);
        rec_.set_hook(Slot::special_echo, Routine::no_op);
    } else {
        rec_.set_hook(Slot::local_echo, Routine::console_display);
        // Mode 2 echoes back as well as showing locally; with mode 1 only the local echo is
        // active.
        rec_.set_hook(Slot::special_echo,
                      rec_[Field::echo_mode] == 2 ? Routine::echo_back : Routine::no_op);
    }
    if (rec_[Field::ctrl_visible] != 0) rec_.set_hook(Slot::display, Routine::visible_display);
    // Copied last, so that saved_display includes the visible_display override.
    rec_.set_hook(Slot::saved_display, rec_.hook(Slot::display));
}

}  // namespace kestrel
