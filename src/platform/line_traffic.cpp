/*
 * Copies each block into a ring of bytes and notes it in a ring of pieces, both indexed by growing
 * counters masked to the ring's size; rows are worked out only on request, from the newest back.
 */
#include "platform/line_traffic.h"

#include <algorithm>
#include <cstring>

namespace kestrel {

void LineTraffic::add(const uint8_t* data, size_t n, uint64_t at_us, bool sent) {
    Piece next{at_us, end_, end_, sent};
    if (pieces_end_ > 0) {
        const Piece& last = piece(pieces_end_ - 1);
        // Inheriting the row start lets blocks that follow closely share a row.
        if (last.sent == sent && at_us - last.at_us <= kRowGapUs) next.row_start = last.row_start;
    }
    pieces_[pieces_end_++ & (kPieces - 1)] = next;
    // Of a block longer than the ring, its end.
    if (n > kBytes) {
        data += n - kBytes;
        end_ += n - kBytes;
        n = kBytes;
    }
    size_t at = end_ & (kBytes - 1);
    // The copy may wrap: with `at` 1020 and 10 bytes, 4 go to the end and 6 to the front.
    const size_t first = std::min(n, kBytes - at);
    std::memcpy(&bytes_[at], data, first);
    std::memcpy(&bytes_[0], data + first, n - first);
    end_ += n;
    if (!sent) received_ += n;
}

std::vector<LineTraffic::Row> LineTraffic::last_rows(size_t count) const {
    std::vector<Row> rows;
    const uint64_t first_piece = pieces_end_ > kPieces ? pieces_end_ - kPieces : 0;
    uint64_t index = pieces_end_;  // one past the piece that holds the byte before `row_end`
    uint64_t row_end = end_;
    while (rows.size() < count && row_end > oldest()) {
        while (index > first_piece && piece(index - 1).start >= row_end)
            --index;
        if (index == first_piece) break;
        const Piece& last = piece(index - 1);
        // Rows count from the row start, so only the newest is short: from 100 to 140, it begins
        // at 132.
        uint64_t row_start =
            last.row_start + (row_end - 1 - last.row_start) / kRowBytes * kRowBytes;
        row_start = std::max(row_start, oldest());
        uint64_t holder = index;
        // The row's time comes from the piece holding its first byte, perhaps an earlier one.
        while (holder > first_piece && piece(holder - 1).start > row_start)
            --holder;
        if (holder == first_piece) break;  // the row began before the pieces kept
        const Piece& first = piece(holder - 1);
        rows.push_back(
            Row{first.at_us, row_start, static_cast<uint32_t>(row_end - row_start), last.sent});
        row_end = row_start;
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

}  // namespace kestrel
