#pragma once
// What a serial device (a termios device) offers beyond moving bytes, as kestrel's own: a rate
// of its own over the program's baud code, the flow control of the device, and the modem lines.
// The program's configuration record knows none of these.

#include <cstdint>
#include <optional>
#include <string>

namespace kestrel {

// The device's flow control: as kestrel keeps it by default (the kernel sends XOFF when its own
// buffer fills; XON and XOFF from the far end are data for the program), none at all, XON/XOFF
// both ways (the kernel stops sending at the far end's XOFF and takes XON and XOFF out of what
// is received), or the RTS and CTS lines.
enum class DeviceFlow : uint8_t { Default, None, XonXoff, RtsCts };

// kestrel's own choices for a serial device, given when it is opened.
struct DeviceSettings {
    uint32_t rate = 0;  // bits per second; 0: the rate of the program's baud code
    DeviceFlow flow = DeviceFlow::Default;
    std::optional<bool> dtr = std::nullopt;  // DTR and RTS set at open; none: as it opens
    std::optional<bool> rts = std::nullopt;
    uint32_t pulse_ms = 100;  // how long a pulse holds a modem line at the other level
};

enum class ModemLine : uint8_t { Dtr, Rts };

// The levels of the modem lines: the two this side drives and the four the far end does.
struct ModemLines {
    bool dtr = false;
    bool rts = false;
    bool cts = false;
    bool dsr = false;
    bool dcd = false;
    bool ri = false;
    friend bool operator==(const ModemLines&, const ModemLines&) = default;
};

class SerialDevice {
  public:
    virtual ~SerialDevice() = default;

    // kestrel's own rate, which rules over the program's baud code until end_exact_rate();
    // 0 when the baud code rules.
    virtual uint32_t exact_rate() const = 0;
    // The program has chosen a rate of its own: its baud code rules from now on.
    virtual void end_exact_rate() = 0;

    // The modem lines as last read; none when the device has none (a pty) or is away.
    virtual std::optional<ModemLines> modem_lines() const = 0;
    // Sets DTR or RTS, or turns it over for the pulse time and back; false when the device has
    // no modem lines.
    virtual bool set_modem_line(ModemLine line, bool on) = 0;
    virtual bool pulse_modem_line(ModemLine line, uint64_t now_us) = 0;

    // While the device has vanished: the name it is awaited under; empty while it is there.
    virtual std::string awaited_name() const = 0;
    // Counts the changes of the modem lines and of the device's coming and going, so that what
    // shows them knows when to look again.
    virtual uint32_t changes() const = 0;
};

}  // namespace kestrel
