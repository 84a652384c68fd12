#pragma once
// The printer device: printer_put, printer_status and the configuration record it keeps. As an
// event source it hands what its backend holds on at every wait of the program, so that printed
// text reaches the file or pipe at once and a full pipe wakes the wait when it drains.

#include "platform/environment.h"
#include "platform/printer_backend.h"
#include "platform/serial_config.h"

namespace kestrel {

class Printer final : public EventSource {
  public:
    explicit Printer(PrinterBackend* backend) : backend_(backend) {}
    PrinterBackend& backend() { return *backend_; }
    void set_backend(PrinterBackend* backend) { backend_ = backend; }

    void put(uint8_t ch) {
        if (backend_->ready()) backend_->put(ch);
    }
    uint8_t status() {
        uint8_t s = 0;
        if (backend_->failed())
            s |= kStatusDeviceError;
        else if (backend_->ready())
            s |= kStatusOutputReady;
        return s;
    }
    const SerialConfig& config() const { return config_; }
    void set_config(const SerialConfig& c) { config_ = c; }

    // EventSource
    int watch(pollfd* fds, int max) override;
    void service(const pollfd* fds, int count, uint64_t now_us) override;

  private:
    PrinterBackend* backend_;
    SerialConfig config_{};
};

}  // namespace kestrel
