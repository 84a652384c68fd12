#pragma once
// Backends that live in memory: a line that is wired to nothing, a scripted host for tests,
// a printer that prints nowhere and one that keeps what it prints.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/line_backend.h"
#include "platform/printer_backend.h"

namespace kestrel {

// `none`: the transmitter is always ready, nothing is ever received.
class NullLine final : public LineBackend {
  public:
    size_t read(uint8_t*, size_t) override { return 0; }
    size_t write(const uint8_t*, size_t n) override { return n; }
};

// A host in memory: what it sends enters the receive area as a serial controller's interrupt
// would put it there; what the program sends is kept for inspection.
class MemoryLine final : public LineBackend {
  public:
    size_t read(uint8_t* buf, size_t n) override;
    size_t write(const uint8_t* buf, size_t n) override;
    bool hung_up() const override { return hung_up_; }
    bool take_error() override;
    bool reconnect() override;
    int exit_status() const override { return exit_status_; }
    void apply_config(const SerialConfig& c) override { applied.push_back(c); }
    void set_break(bool on) override { breaks.push_back(on); }
    bool fills_like_interrupt() const override { return interrupt_like_; }

    // The host's side.
    void send(std::string_view bytes) {
        incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
    }
    void send(const std::vector<uint8_t>& bytes) {
        incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
    }
    size_t pending() const { return incoming_.size(); }
    void raise_error() { error_ = true; }
    // The host goes away (a program that ended with `exit_status`).
    void hang_up(int exit_status) {
        hung_up_ = true;
        exit_status_ = exit_status;
    }
    void hang_up() override { hung_up_ = true; }
    void set_accepting(bool accepting) { accepting_ = accepting; }
    // False makes it fill like a pty or socket: staged, at most 255 waiting. The port reads
    // this when the backend is set.
    void set_interrupt_like(bool on) { interrupt_like_ = on; }
    std::string take_sent();

    std::string sent;                   // every byte the program sent, in order
    std::vector<SerialConfig> applied;  // every configuration applied
    std::vector<bool> breaks;           // break on/off in order
    int reconnects = 0;

  private:
    std::deque<uint8_t> incoming_;
    bool hung_up_ = false;
    bool error_ = false;
    bool accepting_ = true;
    bool interrupt_like_ = true;
    int exit_status_ = 0;
};

class NullPrinter final : public PrinterBackend {
  public:
    bool ready() override { return true; }
    void put(uint8_t) override {}
    bool failed() override { return false; }
};

class MemoryPrinter final : public PrinterBackend {
  public:
    bool ready() override { return ready_; }
    void put(uint8_t ch) override { printed.push_back(static_cast<char>(ch)); }
    bool failed() override { return failed_; }
    void set_ready(bool r) { ready_ = r; }
    void set_failed(bool f) { failed_ = f; }
    std::string printed;

  private:
    bool ready_ = true;
    bool failed_ = false;
};

}  // namespace kestrel
