#include "platform/video_memory.h"

namespace kestrel {

// Follows each cycle of the row order: the block that belongs at row r is the one stored at
// order_[r]; one block is held aside per cycle.
void VideoMemory::move_rows_home() const {
    uint8_t held[kRowStride];
    bool home[kTextRows] = {};
    uint8_t* plane = plane_.data();
    for (int start = 0; start < kTextRows; ++start) {
        if (home[start]) continue;
        if (order_[start] == start) {
            home[start] = true;
            continue;
        }
        std::memcpy(held, plane + start * kRowStride, kRowStride);
        for (int r = start;;) {
            home[r] = true;
            const int from = order_[r];
            if (from == start) {
                std::memcpy(plane + r * kRowStride, held, kRowStride);
                break;
            }
            std::memcpy(plane + r * kRowStride, plane + from * kRowStride, kRowStride);
            r = from;
        }
    }
    order_.reset();
}

}  // namespace kestrel
