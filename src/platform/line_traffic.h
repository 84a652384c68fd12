#pragma once
// The latest traffic of the line, for a monitor of it to show: the last kBytes bytes that
// passed either way (enough for the rows a monitor shows), in the order they passed, as pieces that
// each went one way at one time. A tap (line_tap.h): taking a block costs a copy into a ring,
// whatever the monitor shows.
//
// Positions count the bytes of both ways together from the start. The traffic falls into rows
// of at most kRowBytes: a row holds bytes that went one way, and a new one begins where the
// way changes or more than kRowGapUs passed since the bytes before.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/line_tap.h"

namespace kestrel {

class LineTraffic final : public LineTap {
  public:
    static constexpr size_t kRowBytes = 16;
    // What a monitor shows at most: the ring holds that many full rows, and the pieces for
    // them when every byte went alone.
    static constexpr size_t kMostRows = 24;
    static constexpr size_t kBytes = 1024;  // a power of two
    static constexpr size_t kPieces = 512;  // a power of two
    static_assert(kBytes >= kMostRows * kRowBytes && kPieces >= kMostRows * kRowBytes);
    static constexpr uint64_t kRowGapUs = 1000000;

    struct Piece {
        uint64_t at_us = 0;
        uint64_t start = 0;      // position of its first byte
        uint64_t row_start = 0;  // where the rows it belongs to began counting
        bool sent = false;
    };
    struct Row {
        uint64_t at_us = 0;  // when its first byte passed
        uint64_t start = 0;
        uint32_t length = 0;
        bool sent = false;
    };

    void received(const uint8_t* data, size_t n, uint64_t at_us) override {
        add(data, n, at_us, false);
    }
    void sent(const uint8_t* data, size_t n, uint64_t at_us) override { add(data, n, at_us, true); }

    // Every byte so far, either way: the position after the last.
    uint64_t end() const { return end_; }
    uint64_t received_total() const { return received_; }
    uint64_t sent_total() const { return end_ - received_; }
    // The byte at a position from oldest() to end().
    uint8_t at(uint64_t position) const { return bytes_[position & (kBytes - 1)]; }
    uint64_t oldest() const { return end_ > kBytes ? end_ - kBytes : 0; }

    // The last `count` rows (fewer when the traffic kept is shorter), the oldest first.
    std::vector<Row> last_rows(size_t count) const;

  private:
    void add(const uint8_t* data, size_t n, uint64_t at_us, bool sent);
    const Piece& piece(uint64_t index) const { return pieces_[index & (kPieces - 1)]; }

    std::array<uint8_t, kBytes> bytes_{};
    std::array<Piece, kPieces> pieces_{};
    uint64_t pieces_end_ = 0;  // pieces so far
    uint64_t end_ = 0;
    uint64_t received_ = 0;
};

}  // namespace kestrel
