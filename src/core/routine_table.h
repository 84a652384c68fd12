#pragma once
// Every routine a hook slot can hold, one row each: its name (the member function that runs
// it), its 16-bit code (how a slot stores it, in memory and in the setup file), the part that
// owns it and the slots the program stores it in. The enum of routines, their names, each
// part's dispatch and the check of a loaded setup file are all made from this table: adding a
// routine is a row here and the function in its part.

#include "core/slot.h"

// S(slot): the slot's bit in a row's set of slots.
#define KESTREL_ROUTINES(X, S)                                                                   \
    X(no_op, 0x02D8, core,                                                                       \
      S(send_source) | S(receive_sink) | S(retry_action) | S(ack_wait) | S(rx_filter) |          \
          S(filter_choice) | S(printer_copy) | S(prompt_wait) | S(record_text) | S(send_gate) |  \
          S(saved_send_source) | S(saved_receive_sink) | S(display) | S(local_echo) |            \
          S(special_echo) | S(string_match))                                                     \
    X(idle_key, 0x046D, core, S(key_source))                                                     \
    X(idle_gate, 0x035B, core, S(send_gate))                                                     \
    X(no_ack_abort, 0x0206, core, S(retry_action) | S(send_fault) | S(receive_fault))            \
    X(console_display, 0x22A1, core, S(display) | S(saved_display) | S(local_echo))              \
    X(visible_display, 0x0720, core, S(display) | S(saved_display))                              \
    X(printer_copy_out, 0x07EE, core, S(printer_copy))                                           \
    X(echo_back, 0x07BF, core, S(special_echo))                                                  \
    X(tek_display, 0x022E, tek, S(display))                                                      \
    X(recording_store, 0x168F, core, S(record_text))                                             \
    X(ctrl_filter, 0x03CD, setup, S(rx_filter) | S(filter_choice))                               \
    X(ack_watch, 0x02D9, transfer, S(ack_wait))                                                  \
    X(waiting_gate, 0x0366, transfer, S(send_gate))                                              \
    X(closed_gate, 0x0360, transfer, S(send_gate))                                               \
    X(prompt_watch, 0x0395, transfer, S(prompt_wait))                                            \
    X(command_source, 0x03DA, transfer, S(key_source))                                           \
    X(start_protocol, 0x03F1, transfer, S(key_source))                                           \
    X(terminate_source, 0x0433, transfer, S(key_source))                                         \
    X(await_quiet_line, 0x044A, transfer, S(key_source))                                         \
    X(report_completion, 0x045A, transfer, S(key_source))                                        \
    X(end_send, 0x0CB5, transfer, S(send_source) | S(deferred_send_source))                      \
    X(get_file_byte, 0x0C2E, transfer, S(send_source) | S(saved_send_source) | S(protocol_send)) \
    X(ascii_receive, 0x103E, transfer,                                                           \
      S(receive_sink) | S(saved_receive_sink) | S(protocol_receive))                             \
    X(xmodem_send_start, 0x0B17, transfer,                                                       \
      S(send_source) | S(saved_send_source) | S(protocol_send))                                  \
    X(xmodem_send_source, 0x0B33, transfer, S(send_source))                                      \
    X(xmodem_first_retry, 0x0B8C, transfer, S(retry_action) | S(receive_fault))                  \
    X(xmodem_retry, 0x0B94, transfer, S(retry_action))                                           \
    X(xmodem_await_block, 0x0F14, transfer,                                                      \
      S(receive_sink) | S(saved_receive_sink) | S(protocol_receive))                             \
    X(xmodem_block_number, 0x0F5D, transfer, S(receive_sink))                                    \
    X(xmodem_block_complement, 0x0F6F, transfer, S(receive_sink))                                \
    X(xmodem_block_data, 0x0F81, transfer, S(receive_sink))                                      \
    X(xmodem_nak, 0x0FDA, transfer, S(retry_action) | S(send_fault))                             \
    X(hex_send_source, 0x09F8, transfer,                                                         \
      S(send_source) | S(saved_send_source) | S(protocol_send) | S(deferred_send_source))        \
    X(hex_retry, 0x0A5F, transfer, S(retry_action) | S(receive_fault))                           \
    X(await_quiet_send, 0x10FF, transfer, S(send_source) | S(deferred_send_source))              \
    X(hex_await_colon, 0x0DEC, transfer,                                                         \
      S(receive_sink) | S(saved_receive_sink) | S(protocol_receive))                             \
    X(hex_length_first, 0x0DF7, transfer, S(receive_sink))                                       \
    X(hex_length_second, 0x0E0C, transfer, S(receive_sink))                                      \
    X(hex_record_chars, 0x0E2E, transfer, S(receive_sink))                                       \
    X(key_playback, 0x041B, keys, S(key_source))                                                 \
    X(match_string, 0x1201, keys, S(string_match))                                               \
    X(search_failed, 0x1250, keys, S(retry_action))
