#include "setup/slot_routines.h"

#include <initializer_list>

namespace kestrel {

namespace {
using R = Routine;
using List = std::initializer_list<Routine>;

// The senders and receivers that the protocol option puts into protocol_send and
// protocol_receive, and so into the slots that park them.
constexpr List kProtocolSenders = {R::get_file_byte, R::hex_send_source, R::xmodem_send_start};
constexpr List kProtocolReceivers = {R::ascii_receive, R::hex_await_colon, R::xmodem_await_block};

bool in(List list, uint16_t code) {
    for (Routine r : list)
        if (static_cast<uint16_t>(r) == code) return true;
    return false;
}
}  // namespace

bool slot_may_hold(Slot slot, uint16_t code) {
    switch (slot) {
        case Slot::send_source:
            return in({R::no_op, R::get_file_byte, R::xmodem_send_start, R::xmodem_send_source,
                       R::hex_send_source, R::await_quiet_send, R::end_send},
                      code);
        case Slot::receive_sink:
            return in({R::no_op, R::ascii_receive, R::xmodem_await_block, R::xmodem_block_number,
                       R::xmodem_block_complement, R::xmodem_block_data, R::hex_await_colon,
                       R::hex_length_first, R::hex_length_second, R::hex_record_chars},
                      code);
        case Slot::retry_action:
            return in({R::no_ack_abort, R::no_op, R::xmodem_nak, R::xmodem_first_retry,
                       R::xmodem_retry, R::hex_retry, R::search_failed},
                      code);
        case Slot::key_source:
            return in({R::idle_key, R::command_source, R::start_protocol, R::terminate_source,
                       R::await_quiet_line, R::report_completion, R::key_playback},
                      code);
        case Slot::ack_wait:
            return in({R::no_op, R::ack_watch}, code);
        case Slot::rx_filter:
        case Slot::filter_choice:
            return in({R::no_op, R::ctrl_filter}, code);
        case Slot::printer_copy:
            return in({R::no_op, R::printer_copy_out}, code);
        case Slot::prompt_wait:
            return in({R::no_op, R::prompt_watch}, code);
        case Slot::record_text:
            return in({R::recording_store, R::no_op}, code);
        case Slot::send_gate:
            return in({R::idle_gate, R::waiting_gate, R::closed_gate, R::no_op}, code);
        case Slot::saved_send_source:
            return code == 0 || code == static_cast<uint16_t>(R::no_op) ||
                   in(kProtocolSenders, code);
        case Slot::saved_receive_sink:
            return code == 0 || code == static_cast<uint16_t>(R::no_op) ||
                   in(kProtocolReceivers, code);
        case Slot::protocol_send:
            return in(kProtocolSenders, code);
        case Slot::protocol_receive:
            return in(kProtocolReceivers, code);
        case Slot::display:
            return in({R::console_display, R::visible_display, R::tek_display, R::no_op}, code);
        case Slot::saved_display:
            return in({R::console_display, R::visible_display}, code);
        case Slot::local_echo:
            return in({R::no_op, R::console_display}, code);
        case Slot::special_echo:
            return in({R::no_op, R::echo_back}, code);
        case Slot::string_match:
            return in({R::no_op, R::match_string}, code);
        case Slot::send_fault:
            return in({R::no_ack_abort, R::xmodem_nak}, code);
        case Slot::receive_fault:
            return in({R::no_ack_abort, R::xmodem_first_retry, R::hex_retry}, code);
        case Slot::deferred_send_source:
            // Parked by the Intel-hex sender for the end of its send.
            return code == 0 || in({R::hex_send_source, R::await_quiet_send, R::end_send}, code);
    }
    return false;
}

}  // namespace kestrel
