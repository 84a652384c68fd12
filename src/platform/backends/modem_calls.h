#pragma once
// The modem-line calls of a serial device (TIOCMGET, TIOCMBIS, TIOCMBIC), apart from the line
// that makes them, so that a test can stand in for a device that has modem lines: a pty has
// none.

namespace kestrel {

class ModemCalls {
  public:
    virtual ~ModemCalls() = default;
    // The device's TIOCM_ bits; false, with errno set, when it has no modem lines.
    virtual bool get(int fd, int& bits) = 0;
    // Raises (`on`) or drops the lines of `bits`; false, with errno set, when refused.
    virtual bool change(int fd, int bits, bool on) = 0;
};

// The calls as the kernel answers them.
ModemCalls& system_modem_calls();

}  // namespace kestrel
