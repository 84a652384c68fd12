#include "platform/read_pacing.h"

#include <algorithm>

namespace kestrel {

NextRead ReadPacing::after_read(size_t n, bool filled, uint64_t now_us) {
    if (n == 0) return {};
    measure(n, now_us);
    if (filled || n >= kBlock) return {true, 0};
    if (n < kFewBytes) return {};
    if (batch_us_ < kShortestHoldUs) return {true, 0};
    return {false, std::min(batch_us_, kLongestHoldUs)};
}

// The host's rate over the last window of reads, as the time it takes to send a batch.
void ReadPacing::measure(size_t n, uint64_t now_us) {
    const uint64_t elapsed = now_us - window_start_us_;
    if (!measuring_ || elapsed > kStaleWindowUs) {
        // The line was quiet: a new burst, of a rate still to be seen.
        measuring_ = true;
        window_start_us_ = now_us;
        window_bytes_ = 0;
        batch_us_ = 0;
        return;
    }
    window_bytes_ += n;
    if (elapsed < kWindowUs) return;
    batch_us_ = elapsed * kBatch / window_bytes_;
    window_start_us_ = now_us;
    window_bytes_ = 0;
}

}  // namespace kestrel
