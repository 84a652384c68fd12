#pragma once
// A device's speed as any number of bits per second, through the kernel's termios2 (BOTHER),
// for the rates that have no termios speed constant. Kept apart from <termios.h>, whose
// definitions the kernel's header of termios2 would clash with.

#include <cstdint>

namespace kestrel {

// Sets the device's input and output speed to exactly `rate`; false (with errno) when the
// kernel or the driver refuses it.
bool set_exact_speed(int fd, uint32_t rate);

// The device's output speed in bits per second as the kernel keeps it; 0 when unknown.
uint32_t exact_speed(int fd);

}  // namespace kestrel
