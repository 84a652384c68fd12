#pragma once
// What passes over the line, seen where the port passes it: the blocks it reads from its
// backend and those it writes to it, whatever the backend is (a device, a program on a pty, a
// TCP or telnet host: their data, after the backend's own protocol). A tap sits on the path of
// every received byte, so it only takes a copy: a log formats and writes elsewhere, a monitor
// keeps the latest traffic for a front end to show.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel {

class LineTap {
  public:
    // `n` bytes (never 0) that came from the far end, or went to it, at `at_us` on the
    // machine's clock.
    virtual void received(const uint8_t* data, size_t n, uint64_t at_us) = 0;
    virtual void sent(const uint8_t* data, size_t n, uint64_t at_us) = 0;

  protected:
    ~LineTap() = default;
};

// The taps of one line, each given every block in turn.
class LineTaps final : public LineTap {
  public:
    void add(LineTap* tap) { taps_.push_back(tap); }
    bool empty() const { return taps_.empty(); }

    void received(const uint8_t* data, size_t n, uint64_t at_us) override {
        for (LineTap* tap : taps_)
            tap->received(data, n, at_us);
    }
    void sent(const uint8_t* data, size_t n, uint64_t at_us) override {
        for (LineTap* tap : taps_)
            tap->sent(data, n, at_us);
    }

  private:
    std::vector<LineTap*> taps_;
};

}  // namespace kestrel
