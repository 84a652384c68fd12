#pragma once
// A serial device (any termios device): raw, non-blocking, held exclusively while kestrel runs.
// Received bytes fill the receive area as the serial controller's interrupt does, and the
// receive flow control sends XOFF and XON as bytes. The configuration record's baud code and
// mode byte become the device's speed and character format. A device that vanishes (a USB adapter
// pulled out) is reported once as a device error and opened again, with the last configuration,
// when it comes back.

#include <termios.h>

#include <optional>
#include <string>

#include "platform/backends/unique_fd.h"
#include "platform/line_backend.h"

namespace kestrel {

class TermiosLine final : public LineBackend {
  public:
    static constexpr uint64_t kReopenIntervalUs = 1000000;

    // Throws BackendError when the device cannot be opened, is not a terminal or is held by
    // another program.
    explicit TermiosLine(std::string path);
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
    void tick(uint64_t now_us) override;
    uint64_t deadline_us() const override;

    bool is_open() const { return static_cast<bool>(fd_); }

  private:
    // Opens, locks and configures the device; on failure returns false with `error` set.
    bool open_device(std::string& error);
    void vanish();
    void check_hangup();

    std::string path_;
    UniqueFd fd_;
    termios original_{};
    std::optional<SerialConfig> config_;
    bool error_pending_ = false;
    bool vanished_ = false;
    uint64_t reopen_at_us_ = 0;  // 0 while the next tick is still to schedule it
};

}  // namespace kestrel
