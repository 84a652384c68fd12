#include "core/routine.h"

namespace kestrel {

#define KESTREL_ROUTINE(r) \
    RoutineName {          \
        Routine::r, #r     \
    }
const std::array<RoutineName, 42> kRoutines = {
    KESTREL_ROUTINE(no_op),
    KESTREL_ROUTINE(idle_key),
    KESTREL_ROUTINE(idle_gate),
    KESTREL_ROUTINE(no_ack_abort),
    KESTREL_ROUTINE(console_display),
    KESTREL_ROUTINE(visible_display),
    KESTREL_ROUTINE(printer_copy_out),
    KESTREL_ROUTINE(echo_back),
    KESTREL_ROUTINE(tek_display),
    KESTREL_ROUTINE(recording_store),
    KESTREL_ROUTINE(ctrl_filter),
    KESTREL_ROUTINE(ack_watch),
    KESTREL_ROUTINE(waiting_gate),
    KESTREL_ROUTINE(closed_gate),
    KESTREL_ROUTINE(prompt_watch),
    KESTREL_ROUTINE(command_source),
    KESTREL_ROUTINE(start_protocol),
    KESTREL_ROUTINE(terminate_source),
    KESTREL_ROUTINE(await_quiet_line),
    KESTREL_ROUTINE(report_completion),
    KESTREL_ROUTINE(end_send),
    KESTREL_ROUTINE(get_file_byte),
    KESTREL_ROUTINE(ascii_receive),
    KESTREL_ROUTINE(xmodem_send_start),
    KESTREL_ROUTINE(xmodem_send_source),
    KESTREL_ROUTINE(xmodem_first_retry),
    KESTREL_ROUTINE(xmodem_retry),
    KESTREL_ROUTINE(xmodem_await_block),
    KESTREL_ROUTINE(xmodem_block_number),
    KESTREL_ROUTINE(xmodem_block_complement),
    KESTREL_ROUTINE(xmodem_block_data),
    KESTREL_ROUTINE(xmodem_nak),
    KESTREL_ROUTINE(hex_send_source),
    KESTREL_ROUTINE(hex_retry),
    KESTREL_ROUTINE(await_quiet_send),
    KESTREL_ROUTINE(hex_await_colon),
    KESTREL_ROUTINE(hex_length_first),
    KESTREL_ROUTINE(hex_length_second),
    KESTREL_ROUTINE(hex_record_chars),
    KESTREL_ROUTINE(key_playback),
    KESTREL_ROUTINE(match_string),
    KESTREL_ROUTINE(search_failed),
};
#undef KESTREL_ROUTINE

bool is_routine_code(uint16_t code) {
    for (const RoutineName& r : kRoutines)
        if (static_cast<uint16_t>(r.routine) == code) return true;
    return false;
}

std::string_view routine_name(Routine r) {
    for (const RoutineName& n : kRoutines)
        if (n.routine == r) return n.name;
    return "?";
}

}  // namespace kestrel
