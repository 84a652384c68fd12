#include "platform/video_memory.h"

namespace kestrel {

// Follows each cycle of the row order: the block that belongs at row r is the one stored at
// order_[r]; one block is held aside per cycle.
void VideoMemory::move_rows_home() const {
    uint32_t clear = 0;
    for (int r = 0; r < kTextRows; ++r)
        if (clear_rows_ >> order_[r] & 1) clear |= 1u << r;
    clear_rows_ = clear;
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

void VideoMemory::shift_cells(int row, int from, int to) {
    if (!pixels_in(row)) return;
    const size_t n = static_cast<size_t>(kTextCols - 1 - (from < to ? from : to));
    uint8_t* line = row_block(row);
    for (int s = 0; s < kScanLinesPerRow; ++s, line += kScanLineStride)
        std::memmove(line + to, line + from, n);
    ++graphics_changes;
}

}  // namespace kestrel
