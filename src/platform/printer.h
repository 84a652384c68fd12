#pragma once
// The printer device: printer_put, printer_status and the configuration record it keeps.

#include "platform/printer_backend.h"
#include "platform/serial_config.h"

namespace kestrel {

class Printer {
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

  private:
    PrinterBackend* backend_;
    SerialConfig config_{};
};

}  // namespace kestrel
