#include "platform/read_pacing.h"

#include <algorithm>

namespace kestrel {

NextRead ReadPacing::after_read(size_t n, bool filled, uint64_t now_us) {
    if (n == 0) return {};
    const uint64_t gathered_us = now_us - last_read_us_;
    last_read_us_ = now_us;
    if (filled || n >= kBlock) return {true, 0};
    if (n < kFewBytes) return {};
    // The host sent n bytes in gathered_us: a batch takes it kBatch / n times as long.
    const uint64_t hold = std::min<uint64_t>(gathered_us * kBatch / n, kLongestHoldUs);
    if (hold < kShortestHoldUs) return {true, 0};
    return {false, hold};
}

}  // namespace kestrel
