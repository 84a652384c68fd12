#pragma once
// A serial device (any termios device): raw, non-blocking, held exclusively while kestrel runs.
// Received bytes fill the receive area as the serial controller's interrupt does, and the
// receive flow control sends XOFF and XON as bytes. The configuration record's baud code and
// mode byte become the device's speed and character format; kestrel's own settings
// (serial_device.h) add a rate over the baud code's, the device's flow control and the modem
// lines at open. A device that vanishes (a USB adapter pulled out) is reported once as a device
// error and opened again, with the last configuration and modem lines, when it comes back: by
// its name under /dev/serial/by-id when it has one, which follows the adapter to whatever
// ttyUSB number it comes back as.
//
// The modem lines are read every kModemPollUs while the device has them.

#include <termios.h>

#include <optional>
#include <string>

#include "platform/backends/modem_calls.h"
#include "platform/backends/unique_fd.h"
#include "platform/line_backend.h"

namespace kestrel {

class TermiosLine final : public LineBackend, public SerialDevice {
  public:
    static constexpr uint64_t kReopenIntervalUs = 1000000;
    static constexpr uint64_t kModemPollUs = 50000;
    static constexpr const char* kSerialById = "/dev/serial/by-id";

    // Throws BackendError when the device cannot be opened, is not a terminal, is held by
    // another program or refuses the rate.
    explicit TermiosLine(std::string path, DeviceSettings settings = {},
                         ModemCalls& modem = system_modem_calls(),
                         std::string by_id_dir = kSerialById);
    ~TermiosLine() override;
    TermiosLine(const TermiosLine&) = delete;
    TermiosLine& operator=(const TermiosLine&) = delete;

    int fd() const override { return fd_.get(); }
    size_t read(uint8_t* buf, size_t n) override;
    size_t write(const uint8_t* buf, size_t n) override;
    bool take_error() override;
    void apply_config(const SerialConfig& config) override;
    void set_break(bool on) override;
    bool fills_like_interrupt() const override { return true; }
    SerialDevice* serial_device() override { return this; }
    void tick(uint64_t now_us) override;
    uint64_t deadline_us() const override;

    // SerialDevice
    uint32_t exact_rate() const override { return exact_rate_; }
    void end_exact_rate() override;
    std::optional<ModemLines> modem_lines() const override { return modem_lines_; }
    bool set_modem_line(ModemLine line, bool on) override;
    bool pulse_modem_line(ModemLine line, uint64_t now_us) override;
    std::string awaited_name() const override;
    uint32_t changes() const override { return changes_; }

    bool is_open() const { return static_cast<bool>(fd_); }
    // The device's name under /dev/serial/by-id, empty when it has none.
    const std::string& by_id_name() const { return by_id_name_; }

  private:
    struct Pulse {
        bool level;  // the level the line returns to
        uint64_t until_us;
    };

    // Opens, locks and configures the device; on failure returns false with `error` set.
    bool open_device(std::string& error);
    bool open_path(const std::string& path, std::string& error);
    bool apply_exact_speed(std::string& error);
    void set_modem_lines_at_open();
    void read_modem_lines();
    bool change_modem_line(ModemLine line, bool on);
    void vanish();
    void check_hangup();

    std::string path_;
    DeviceSettings settings_;
    ModemCalls& modem_;
    std::string by_id_dir_;
    std::string by_id_name_;
    UniqueFd fd_;
    termios original_{};
    std::optional<SerialConfig> config_;
    uint32_t exact_rate_ = 0;
    std::optional<ModemLines> modem_lines_;
    std::optional<Pulse> pulses_[2];  // of DTR and RTS
    uint64_t next_poll_us_ = 0;       // 0 while the next tick is still to schedule it
    uint32_t changes_ = 0;
    bool error_pending_ = false;
    bool vanished_ = false;
    uint64_t reopen_at_us_ = 0;  // 0 while the next tick is still to schedule it
};

}  // namespace kestrel
