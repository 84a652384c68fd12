#pragma once
// The program's shared state beside the setup record: the serial line's, what start-up found,
// the keys that stop a transfer, and the main loop's pass.

#include <cstdint>

#include "core/flow.h"
#include "platform/machine.h"

namespace kestrel {

// The seconds deadline of the waits for the host's answer: an acknowledgement, a prompt
// character, the next Xmodem block or Intel-hex record.
constexpr int kWaitSeconds = 10;

// Receive flow control and the host's XOFF (serial line).
struct LineState {
    bool xoff_sent = false;
    bool host_xoff_seen = false;
    bool watch_host_xoff = false;
    uint8_t user_format = 0x4C;     // SerialConfig byte 6 as the user chose it
    PortId line_port = PortId::J2;  // the port whose waiting count flow control reads
    uint16_t waiting = 0;           // the count the last poll read
    uint8_t deadline_second = 0;    // target second, may exceed 59
    uint8_t deadline_minute = 0;
};

// What start-up found and exit puts back.
struct MachineState {
    uint8_t dos_major = 0;
    MachineType type = MachineType::Z100;
    uint16_t j1_address = 0;
    uint16_t j2_address = 0;
    SerialConfig found_line{};
    SerialConfig found_printer{};
    bool restore_line = false;
    bool restore_printer = false;
    ReceiveBufferDescriptor found_j1{};
    ReceiveBufferDescriptor found_j2{};
};

// Keys typed that stop or cancel a transfer, and the ICHR key.
struct KeyState {
    bool literal_next = false;
    uint8_t stop_typed = 0;
    bool cancel_typed = false;
};

// The pass of the main loop: its character in hand and how its receive stage is planned.
struct PassState {
    // The receive stage of plain text: every slot no_op but the recording and the display
    // (the console's or 4010 mode's), so that a received character costs no hook dispatch and
    // a received run is shown in one go.
    bool plain_receive = false;
    bool plain_records = false;
    bool tek_receive = false;  // the display is 4010 mode's
    uint64_t planned_hooks = ~0ull;
    uint8_t ch = kNoChar;  // the character in hand
    // The key source's character of a pass whose typed key went first: it follows in the next
    // key stage, unless key_source has been set since (another message, a restart, ...).
    bool held_back = false;
    uint8_t held_char = kNoChar;
    uint64_t held_under = 0;      // key_source_sets() when it was held back
    bool moved = true;            // the current pass moved a character
    bool printer_failed = false;  // printer copy failed on the last character received
};

}  // namespace kestrel
