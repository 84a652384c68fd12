#pragma once
// The configuration record as termios settings: byte 4's baud code as the speed, byte 6 (the
// serial controller's mode byte) as character length, parity and stop bits.

#include <termios.h>

#include "platform/serial_config.h"

namespace kestrel {

// Sets speed and character format in `t`, leaving everything else. A baud code without a
// termios speed leaves the speed as it is.
void apply_serial_config(termios& t, const SerialConfig& config);

}  // namespace kestrel
