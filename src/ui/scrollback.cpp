/*
 * Keeps the rows that left the screen in a ring, and lets a view look back at them. A slot number
 * picks a block of 256 rows and a place in it; slots fill in order, then the oldest is written
 * over. The view stores its distance above the live screen and, on leaving it, a copy of the 24
 * rows with two counters, which follow() later compares to tell whether new text came.
 */
#include "ui/scrollback.h"

#include <algorithm>
#include <cstring>

namespace kestrel {

void Scrollback::row_left_top(const Cell* cells) {
    ++added_;
    // The row is counted all the same; returning here keeps the modulo below off zero.
    if (capacity_ == 0) return;
    // Until the ring is full the next free slot is used and first_ stays 0. After that the oldest
    // slot is reused: with capacity 3 and first_ 2, the row goes to slot 2 and first_ wraps to 0.
    size_t slot = first_;
    if (size_ < capacity_) {
        slot = size_++;
        // The last block is only as long as needed: 10000 rows make 39 full blocks and one of 16.
        if (slot % kBlockRows == 0)
            blocks_.push_back(
                {std::make_unique<Bytes[]>(std::min(kBlockRows, capacity_ - slot)), nullptr, {}});
    } else {
        first_ = (first_ + 1) % capacity_;
    }
    Block& block = blocks_[slot / kBlockRows];
    const size_t at = slot % kBlockRows;
    Bytes& chars = block.chars[at];
    uint8_t any_flags = 0;
    for (size_t c = 0; c < chars.size(); ++c) {
        chars[c] = cells[c].ch;
        any_flags |= cells[c].flags;
    }
    // Flags of an overwritten row may stay in the array; this bit tells row() whether to read
    // them.
    block.has_flags[at] = any_flags != 0;
    if (any_flags) {
        if (!block.flags) block.flags = std::make_unique<Bytes[]>(kBlockRows);
        for (size_t c = 0; c < chars.size(); ++c)
            block.flags[at][c] = cells[c].flags;
    } else if (block.flags && block.has_flags.none()) {
        block.flags.reset();
    }
}

Scrollback::Row Scrollback::row(size_t i) const {
    // Needs i < size(), and so at least one row kept: an empty ring would divide by zero.
    const size_t slot = (first_ + i) % size_;
    const Block& block = blocks_[slot / kBlockRows];
    const size_t at = slot % kBlockRows;
    Row cells;
    const bool flagged = block.has_flags[at];
    for (size_t c = 0; c < cells.size(); ++c)
        cells[c] = {block.chars[at][c], flagged ? block.flags[at][c] : uint8_t{0}};
    return cells;
}

void ScrollbackView::move(long n, const Screen& screen) {
    const bool was_live = live();
    const long most = static_cast<long>(rows_->size());
    // Signed arithmetic lets a move below the live screen stop at 0 instead of wrapping.
    back_ = static_cast<size_t>(std::clamp(static_cast<long>(back_) + n, 0L, most));
    // The copy is taken only on leaving the live screen; taking it again on later moves would hide
    // text that came in between.
    if (was_live && !live()) {
        added_at_leave_ = rows_->rows_added();
        changes_seen_ = screen.changes;
        for (int r = 0; r < kRows; ++r)
            std::memcpy(&live_at_leave_[static_cast<size_t>(r) * Screen::kCols], screen.row(r),
                        sizeof(Cell) * Screen::kCols);
    }
}

bool ScrollbackView::screen_changed(const Screen& screen) const {
    if (rows_->rows_added() != added_at_leave_) return true;
    for (int r = 0; r < kRows; ++r)
        if (std::memcmp(&live_at_leave_[static_cast<size_t>(r) * Screen::kCols], screen.row(r),
                        sizeof(Cell) * Screen::kCols) != 0)
            return true;
    return false;
}

bool ScrollbackView::follow(const Screen& screen) {
    // An unchanged counter saves comparing the cells on each call; a changed one is not enough, as
    // the rows may still be the same.
    if (live() || screen.changes == changes_seen_) return false;
    changes_seen_ = screen.changes;
    if (!screen_changed(screen)) return false;
    to_live();
    return true;
}

Scrollback::Row ScrollbackView::row(const Screen& screen, int r) const {
    // With back_ 3 and 100 rows kept, view rows 0 to 2 are kept rows 97 to 99, and row 3 is live
    // row 0.
    if (static_cast<size_t>(r) < back_)
        return rows_->row(rows_->size() - back_ + static_cast<size_t>(r));
    Scrollback::Row cells;
    std::memcpy(cells.data(), screen.row(r - static_cast<int>(back_)), sizeof(cells));
    return cells;
}

void ScrollbackView::compose(const Screen& screen, Screen& out) const {
    // Copying the whole screen first carries over the 25th line and the screen's settings.
    out = screen;
    if (live()) return;
    for (int r = 0; r < kRows; ++r)
        std::memcpy(out.row(r), row(screen, r).data(), sizeof(Cell) * Screen::kCols);
    out.cursor_visible = false;
}

std::string ScrollbackView::note() const {
    if (live()) return {};
    return "scrollback: " + std::to_string(back_) + " of " + std::to_string(rows_->size()) +
           " rows up; a key returns to the live screen";
}

}  // namespace kestrel
