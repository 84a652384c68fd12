#pragma once
// When to read a line's descriptor again. A host that sends in bulk, but slower than the
// program takes it in, leaves only a little in the kernel at each read: reading again at once
// makes many small reads and wakeups of both sides. Then, after such a read, the descriptor is
// left alone for as long as the host takes to send a batch, measured over the last few
// milliseconds: most of what a pty holds for its reader (4 KB), so that the host never has to
// wait for room, and never longer than a millisecond, so that a change on the line is not held
// back from the screen. A host that sends faster than that is read again at once, as is a
// block (the kernel had more than a batch); a few bytes (a serial line's rate) are followed by
// the next wakeup of poll().

#include <cstddef>
#include <cstdint>

namespace kestrel {

struct NextRead {
    bool at_once = false;  // read again as soon as what was read is used up
    uint64_t hold_us = 0;  // otherwise, wait this long before watching the descriptor again
};

class ReadPacing {
  public:
    static constexpr size_t kFewBytes = 512;          // below this: a serial line's rate
    static constexpr size_t kBatch = 3072;            // what a hold lets gather
    static constexpr size_t kBlock = 3584;            // from this on: a host faster than the reads
    static constexpr uint64_t kShortestHoldUs = 100;  // shorter holds save nothing
    static constexpr uint64_t kLongestHoldUs = 1000;

    static constexpr uint64_t kWindowUs = 2000;        // the host's rate is measured over this
    static constexpr uint64_t kStaleWindowUs = 20000;  // a pause this long starts a new burst

    // After a read that brought `n` bytes; `filled`: as many as were asked for.
    NextRead after_read(size_t n, bool filled, uint64_t now_us);

  private:
    void measure(size_t n, uint64_t now_us);

    bool measuring_ = false;
    uint64_t window_start_us_ = 0;
    size_t window_bytes_ = 0;
    uint64_t batch_us_ = 0;  // how long the host takes to send a batch (0: not known yet)
};

}  // namespace kestrel
