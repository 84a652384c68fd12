/*
 * Builds the default setup image in place and walks the key message area, a run of tagged,
 * NUL-ended entries packed in a fixed space. The constructor and reset() yield the same bytes,
 * with the key messages rebuilt by reset_key_messages(). One counting walk serves both the
 * intactness test and the adding of a history entry, so the two agree on where entries end. The
 * serial configuration goes in and out as a whole block.
 */
#include "core/setup_record.h"

#include <cstring>

namespace kestrel {

SetupRecord::SetupRecord() {
    reset();
}

void SetupRecord::reset() {
    // Must come first: bytes not assigned below, such as the serial configuration, rely on this
    // zero.
    bytes_.fill(0);
    set_format(kFormat);

    reset_key_messages();
    set_word(kReserved, 0);

    (*this)[Field::baud_option] = 1;
    (*this)[Field::baud_applied] = 1;
    (*this)[Field::echo_option] = 1;
    (*this)[Field::protocol_option] = 0;
    (*this)[Field::ack_option] = 0;
    (*this)[Field::rx_linefeeds_option] = 0;
    (*this)[Field::send_linefeeds_option] = 1;
    (*this)[Field::parity_option] = 0;
    (*this)[Field::stop_bits_option] = 0;
    (*this)[Field::strip_in_option] = 1;
    (*this)[Field::strip_out_option] = 1;
    (*this)[Field::upper_in_option] = 1;
    (*this)[Field::upper_out_option] = 1;
    (*this)[Field::ctrl_visible_option] = 1;
    (*this)[Field::filter_option] = 1;
    (*this)[Field::port_option] = 1;
    (*this)[Field::f6_f8_option] = 0;
    (*this)[Field::hold_option] = 0;

    // Going through set_hook also raises the change counters, so a plan made from the old hooks is
    // noticed as stale.
    set_hook(Slot::send_source, Routine::no_op);
    set_hook(Slot::receive_sink, Routine::no_op);
    set_hook(Slot::retry_action, Routine::no_ack_abort);
    set_hook(Slot::key_source, Routine::idle_key);
    set_hook(Slot::ack_wait, Routine::no_op);
    set_hook(Slot::rx_filter, Routine::no_op);
    set_hook(Slot::printer_copy, Routine::no_op);
    set_hook(Slot::prompt_wait, Routine::no_op);
    set_hook(Slot::record_text, Routine::recording_store);
    set_hook(Slot::send_gate, Routine::idle_gate);
    // No routine has code 0, so an unused parked slot needs set_hook_code.
    set_hook_code(Slot::saved_send_source, 0);
    set_hook_code(Slot::saved_receive_sink, 0);
    (*this)[Field::ack_enabled] = 1;
    (*this)[Field::send_linefeeds] = 0;
    (*this)[Field::prompt_pacing] = 0;
    set_hook(Slot::protocol_send, Routine::get_file_byte);
    set_hook(Slot::protocol_receive, Routine::ascii_receive);
    set_hook(Slot::display, Routine::console_display);
    set_hook(Slot::saved_display, Routine::console_display);
    set_hook(Slot::local_echo, Routine::no_op);
    set_hook(Slot::special_echo, Routine::no_op);
    set_hook(Slot::string_match, Routine::no_op);
    set_hook(Slot::send_fault, Routine::no_ack_abort);
    set_hook(Slot::receive_fault, Routine::no_ack_abort);
    set_hook(Slot::filter_choice, Routine::no_op);
    set_break_port(0x003E);
    (*this)[Field::protocol] = kProtocolAscii;
    (*this)[Field::ack_char] = 0x0D;
    (*this)[Field::send_linefeeds_now] = 0;
    (*this)[Field::rx_linefeeds] = 1;
    (*this)[Field::echo_mode] = 0;
    (*this)[Field::ctrl_visible] = 0;
    (*this)[Field::hold_4010] = 0;
    (*this)[Field::hold_vt52] = 0;
    set_hook_code(Slot::deferred_send_source, 0);
    // SerialConfig: all 0 until start-up fills it.
    for (int i = 0; i < 32; ++i)
        filter_table()[i] = static_cast<uint8_t>(i);
}

// A NUL, then (tag, NUL) for each entry, then blanks.
void SetupRecord::reset_key_messages() {
    uint8_t* area = key_message_area();
    std::memset(area, ' ', kKeyMessageAreaSize);
    area[0] = 0;
    for (int tag = 1; tag <= kBuiltInEntries; ++tag) {
        // Tag 1 lands at 1 with its NUL at 2; tag 9 at 17 with its NUL at 18.
        area[1 + (tag - 1) * 2] = static_cast<uint8_t>(tag);
        area[2 + (tag - 1) * 2] = 0;
    }
    (*this)[Field::next_tag] = 0x0A;
}

namespace {
// The entries of a key message area, -1 when it is damaged (see key_messages_intact); the
// position of its last NUL in `last_nul`.
int count_entries(const uint8_t* area, int& last_nul) {
    // last_nul is still unset here, so a caller may use it only after a result other than -1.
    if (area[0] != 0) return -1;
    last_nul = SetupRecord::kKeyMessageAreaSize - 1;
    // Stops at 0 at the latest, since area[0] is NUL.
    while (area[last_nul] != 0)
        --last_nul;
    int entries = 0;
    for (int nul = 0; nul < last_nul; ++entries) {
        if (area[nul + 1] == 0) return -1;  // a tag of 0
        // The search ends at last_nul, itself a NUL, so it always finds one. In the built-in area
        // nul steps 0, 2, 4 up to 18, giving 9 entries.
        nul = static_cast<int>(
            static_cast<const uint8_t*>(std::memchr(area + nul + 2, 0, last_nul - nul - 1)) - area);
    }
    return entries;
}
}  // namespace

bool SetupRecord::key_area_intact(const uint8_t* area) {
    int last_nul;
    return count_entries(area, last_nul) >= kKeyMessages;
}

bool SetupRecord::add_missing_history_entry() {
    uint8_t* area = key_message_area();
    int last_nul;
    // A damaged area (-1) also returns true, untouched, so intactness has to be tested separately.
    if (count_entries(area, last_nul) != kKeyMessages) return true;
    // Tag and NUL need two bytes: a last NUL at 1016 still fits, ending at 1018; 1017 does not.
    if (last_nul + 2 >= kKeyMessageAreaSize) return false;
    area[last_nul + 1] = kBuiltInEntries;
    area[last_nul + 2] = 0;
    return true;
}

// Edits to the returned copy reach the record only through set_serial_config.
SerialConfig SetupRecord::serial_config() const {
    SerialConfig c;
    std::memcpy(c.bytes.data(), &bytes_[kSerialConfig], c.bytes.size());
    return c;
}

void SetupRecord::set_serial_config(const SerialConfig& c) {
    std::memcpy(&bytes_[kSerialConfig], c.bytes.data(), c.bytes.size());
}

}  // namespace kestrel
