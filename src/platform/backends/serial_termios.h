#pragma once
// The configuration record as termios settings: byte 4's baud code as the speed, byte 6 (the
// serial controller's mode byte) as character length, parity and stop bits; and kestrel's own
// settings of a device: a rate over the baud code's, the device's flow control.

#include <termios.h>

#include <cstdint>

#include "platform/serial_config.h"
#include "platform/serial_device.h"

namespace kestrel {

// Sets speed and character format in `t`, leaving everything else. With an exact rate
// (not 0) that rate is the speed in place of the baud code's; a rate without a termios speed
// constant leaves the speed as it is (the device gets it through exact_speed.h), and so does a
// baud code without a termios speed.
void apply_serial_config(termios& t, const SerialConfig& config, uint32_t exact_rate = 0);

// The termios speed constant of a rate in bits per second; B0 for a rate that has none.
speed_t termios_speed(uint32_t rate);

// The highest rate kestrel gives a device.
constexpr uint32_t kMaxDeviceRate = 4000000;

// The device's flow control flags in `t` (see DeviceFlow).
void apply_device_flow(termios& t, DeviceFlow flow);

}  // namespace kestrel
