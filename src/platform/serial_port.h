#pragma once
// One serial port (J1 or J2): the receive area that the controller's interrupt fills, its
// ReceiveBufferDescriptor, the output side, the controller's command register (at the port's
// address + 3, bit 3 forces a break) and the configuration applied to it.
//
// Bytes from the backend are read in blocks into a staging buffer; from there they enter the
// receive area. A backend that fills like an interrupt fills the area up to its capacity;
// every other backend only while fewer than 256 bytes wait there, so that a burst from a pty
// or a socket never looks like an overflowing serial line. Nothing is ever dropped: when the
// staging buffer is full, or while the receive flow control holds the reading, the rest stays
// with the backend (the kernel holds the host back). The far end closing is still noticed then.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/line_backend.h"
#include "platform/line_tap.h"
#include "platform/read_pacing.h"
#include "platform/serial_config.h"

namespace kestrel {

using ReceiveBufferDescriptor = std::array<uint8_t, 15>;

inline uint16_t descriptor_word(const ReceiveBufferDescriptor& d, int at) {
    return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}
inline void set_descriptor_word(ReceiveBufferDescriptor& d, int at, uint16_t w) {
    d[at] = static_cast<uint8_t>(w);
    d[at + 1] = static_cast<uint8_t>(w >> 8);
}

class SerialPort final : public EventSource {
  public:
    static constexpr size_t kMaxArea = 2048;
    static constexpr uint16_t kStagedFillLimit = 255;
    static constexpr size_t kStagingSize = 64 * 1024;
    static constexpr size_t kOutputSize = 4096;

    SerialPort(uint16_t address, LineBackend* backend);

    uint16_t address() const { return address_; }
    // The clock that paces the reads of a busy line (read_pacing.h); without one, every block
    // is followed by the next read at once.
    void set_clock(Clock* clock) { clock_ = clock; }
    LineBackend& backend() { return *backend_; }
    const LineBackend& backend() const { return *backend_; }
    void set_backend(LineBackend* backend);
    // The tap that sees every block read from the backend and written to it; nullptr for none.
    void set_tap(LineTap* tap) { tap_ = tap; }

    // BIOS line functions.
    uint8_t status() {
        // While the area holds more than a staged refill's worth, nothing else can change.
        if (count_ > kStagedFillLimit / 2 && !error_pending_ && !interrupt_like_)
            return static_cast<uint8_t>(kStatusInputWaiting |
                                        (transmitter_ready() ? kStatusOutputReady : 0));
        return status_slow();
    }
    // The next waiting byte (0 when none), with the input translations.
    uint8_t get() {
        if (count_ == 0) return 0;
        uint8_t ch = area_[head_];
        head_ = static_cast<uint16_t>((head_ + 1) & mask_);
        --count_;
        return config_.translations() ? translate_input(ch) : ch;
    }
    void put(uint8_t ch);
    // Queues bytes as they are, without the output translations (a protocol program's own
    // traffic); returns how many were taken. A line whose far end has gone takes them all.
    size_t put_raw(const uint8_t* buf, size_t n);
    size_t output_room() const { return kOutputSize - out_count_; }
    const SerialConfig& config() const { return config_; }
    void set_config(const SerialConfig& config);

    // The bytes waiting at the head of the receive area that lie in one piece, as they are
    // (without the input translations), and taking them. For readers that take a run at once.
    size_t contiguous_waiting() const {
        const size_t to_end = capacity() - head_;
        return count_ < to_end ? count_ : to_end;
    }
    const uint8_t* waiting_data() const { return &area_[head_]; }
    void consume(size_t n) {
        head_ = static_cast<uint16_t>((head_ + n) & mask_);
        count_ = static_cast<uint16_t>(count_ - n);
    }
    bool staged() const { return !interrupt_like_; }

    // The receive flow control of a staged port: while held, nothing more is read from the
    // backend; what is staged still enters the receive area.
    void hold_reading(bool held) { reading_held_ = held; }
    bool reading_held() const { return reading_held_; }
    // True once the far end has gone, even while bytes it sent are still unread.
    bool far_end_gone() const { return hangup_reported_ || far_end_closed_ || backend_->hung_up(); }
    // Ends a line whose far end has gone without reading what is left; returns the exit status
    // of the program behind it.
    int end_gone_line();

    // The receive area as its descriptor describes it.
    ReceiveBufferDescriptor descriptor() const;
    void set_descriptor(const ReceiveBufferDescriptor& d);
    uint16_t rx_count() const { return count_; }
    size_t capacity() const { return mask_ + 1u; }

    // The serial controller's command register.
    uint8_t command_register() const { return command_; }
    void write_command_register(uint8_t value);

    // While interrupts are held off nothing enters the receive area.
    void set_interrupts(bool on) { interrupts_ = on; }
    bool interrupts() const { return interrupts_; }

    // Called by the interrupt-like side: bytes the host sends while the program runs.
    bool hung_up_reported() const { return hangup_reported_; }
    size_t staged_bytes() const { return staging_end_ - staging_pos_; }
    // A line whose far end has gone takes every byte, and drops it (see service()).
    bool transmitter_ready() const { return out_count_ < kOutputSize || hangup_reported_; }

    // Reads from the backend and writes queued output as far as possible without blocking.
    void pump();
    // Writes queued output as far as the backend takes it.
    void flush();

    // Set by the machine: called once when the port reports a hangup. It returns true when the
    // hangup ends the program, which then gets no device error to report.
    bool (*on_hangup)(void* context, SerialPort& port) = nullptr;
    void* hangup_context = nullptr;

    // EventSource
    int watch(pollfd* fds, int max) override;
    uint64_t deadline_us() const override;
    void service(const pollfd* fds, int count, uint64_t now_us) override;

  private:
    uint8_t status_slow();
    uint8_t translate_input(uint8_t ch) const;
    uint64_t tap_time() const { return clock_ ? clock_->now_us() : 0; }
    void fill_area();
    void read_backend();
    bool reading() const {
        return !reading_held_ && hold_until_us_ == 0 && staging_end_ < kStagingSize &&
               backend_->wants_input();
    }
    bool hold_over() const { return hold_until_us_ != 0 && clock_->now_us() >= hold_until_us_; }
    void check_hangup();

    uint16_t address_;
    LineBackend* backend_;
    LineTap* tap_ = nullptr;
    bool interrupt_like_ = false;
    SerialConfig config_{};
    uint8_t command_ = 0x27;
    bool interrupts_ = true;
    bool break_on_ = false;
    bool error_pending_ = false;
    bool hangup_reported_ = false;
    bool streaming_ = false;  // the last read from the backend brought a block
    Clock* clock_ = nullptr;
    ReadPacing pacing_;
    uint64_t hold_until_us_ = 0;  // the descriptor is left alone until then (0: not held)
    bool reading_held_ = false;
    bool watched_reading_ = false;  // the last watch() asked for input
    bool far_end_closed_ = false;   // reported by the descriptor while the port was not reading
    ReceiveBufferDescriptor descriptor_{};

    std::array<uint8_t, kMaxArea> area_{};
    uint16_t mask_ = 0xFF;
    uint16_t head_ = 0;
    uint16_t count_ = 0;

    std::unique_ptr<uint8_t[]> staging_;
    size_t staging_pos_ = 0;
    size_t staging_end_ = 0;

    std::array<uint8_t, kOutputSize> out_{};
    size_t out_head_ = 0;
    size_t out_count_ = 0;
};

}  // namespace kestrel
