#pragma once
// The hook slots of the main loop: each a 16-bit routine code at its offset in the setup record.

#include <array>
#include <cstdint>

namespace kestrel {

// Hook slots (16-bit routine codes), by offset.
enum class Slot : uint16_t {
    send_source = 0x412,
    receive_sink = 0x414,
    retry_action = 0x416,
    key_source = 0x418,
    ack_wait = 0x41A,
    rx_filter = 0x41C,
    printer_copy = 0x41E,
    prompt_wait = 0x420,
    record_text = 0x422,
    send_gate = 0x424,
    saved_send_source = 0x426,
    saved_receive_sink = 0x428,
    protocol_send = 0x42D,
    protocol_receive = 0x42F,
    display = 0x431,
    saved_display = 0x433,
    local_echo = 0x435,
    special_echo = 0x437,
    string_match = 0x439,
    send_fault = 0x43B,
    receive_fault = 0x43D,
    filter_choice = 0x43F,
    deferred_send_source = 0x44B,
};

constexpr std::array<Slot, 23> kAllSlots = {
    Slot::send_source,
    Slot::receive_sink,
    Slot::retry_action,
    Slot::key_source,
    Slot::ack_wait,
    Slot::rx_filter,
    Slot::printer_copy,
    Slot::prompt_wait,
    Slot::record_text,
    Slot::send_gate,
    Slot::saved_send_source,
    Slot::saved_receive_sink,
    Slot::protocol_send,
    Slot::protocol_receive,
    Slot::display,
    Slot::saved_display,
    Slot::local_echo,
    Slot::special_echo,
    Slot::string_match,
    Slot::send_fault,
    Slot::receive_fault,
    Slot::filter_choice,
    Slot::deferred_send_source,
};

// A slot's place in kAllSlots, and a bit of its own for sets of slots.
constexpr int slot_index(Slot s) {
    for (int i = 0; i < static_cast<int>(kAllSlots.size()); ++i)
        if (kAllSlots[i] == s) return i;
    return -1;
}
constexpr uint32_t slot_bit(Slot s) {
    return 1u << slot_index(s);
}

}  // namespace kestrel
