#pragma once
// What a serial port is wired to: a termios device, a program on a pty, a TCP or telnet host,
// nothing, or (in tests) a scripted host. The port does all buffering; a backend only moves
// bytes without blocking.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/serial_config.h"
#include "platform/serial_device.h"

namespace kestrel {

class LineBackend {
  public:
    virtual ~LineBackend() = default;

    // Descriptor to watch for reading and writing; -1 when the backend has none.
    virtual int fd() const { return -1; }
    // Reads what is available now, at most `n` bytes; 0 when nothing is there.
    virtual size_t read(uint8_t* buf, size_t n) = 0;
    // Writes what can be written now, at most `n` bytes; returns how many were taken.
    virtual size_t write(const uint8_t* buf, size_t n) = 0;

    // True once the far end has gone (the program ended, the connection closed, the device
    // vanished). Bytes that arrived before remain readable until read() returns 0.
    virtual bool hung_up() const { return false; }
    // A failure to report once through the device-error flag (an I/O error on the device).
    virtual bool take_error() { return false; }
    // Opens the line again after a hangup; false when that is not possible.
    virtual bool reconnect() { return false; }
    // Exit status of the program behind the line, once it has ended (exec: lines).
    virtual int exit_status() const { return 0; }
    // What the hangup was, for the user: "ended with status 0", "closed by the peer".
    virtual std::string ending() const { return "hung up"; }

    // Called once the program's start-up is over (it has thrown away what was waiting on the
    // line): a backend that starts a program of its own starts it now.
    virtual void start() {}

    // Ends the line from this side: its far end has closed while the last bytes it sent are
    // still unread, and the program ends without reading them. Afterwards hung_up() is true and
    // a program's exit status is known.
    virtual void hang_up() {}

    // False while the backend takes no more input from its descriptor (its own replies to the
    // far end wait to be written); the port then does not watch for input.
    virtual bool wants_input() const { return true; }
    // True while the backend has bytes of its own to write (protocol replies): the port then
    // watches for the descriptor to take them.
    virtual bool output_waiting() const { return false; }

    // Applies baud rate and character format (a termios device); others ignore it.
    virtual void apply_config(const SerialConfig&) {}
    virtual void set_break(bool /*on*/) {}
    // False for a line that has no rate (a program on a pty, a socket): bytes move as fast as
    // the far end takes them, and the baud code says nothing of how long a transfer takes.
    virtual bool has_rate() const { return true; }
    // A serial device's rate of its own and its modem lines; nullptr for every other line.
    virtual SerialDevice* serial_device() { return nullptr; }
    const SerialDevice* serial_device() const {
        return const_cast<LineBackend*>(this)->serial_device();
    }

    // True for a serial line (a termios device): bytes enter the receive area as soon as they
    // arrive, up to its capacity, as the serial controller's interrupt puts them there, and the
    // receive flow control sends XOFF and XON as bytes. Programs and sockets are read in blocks
    // into a staging buffer and hand over only while fewer than 256 bytes wait; their flow
    // control holds the reading back instead, and the kernel then holds the far end.
    virtual bool fills_like_interrupt() const { return false; }

    // Called whenever the machine serves its devices, for timers of the backend's own (a device
    // to reopen, a telnet negotiation to answer).
    virtual void tick(uint64_t /*now_us*/) {}
    virtual uint64_t deadline_us() const { return UINT64_MAX; }
};

}  // namespace kestrel
