#include "ui/scrollback.h"

#include <algorithm>
#include <cstring>

namespace kestrel {

void Scrollback::row_left_top(const Cell* cells) {
    ++added_;
    if (capacity_ == 0) return;
    if (rows_.size() < capacity_) {
        if (rows_.capacity() == 0) rows_.reserve(std::min<size_t>(capacity_, 1024));
        rows_.emplace_back();
        std::memcpy(rows_.back().data(), cells, sizeof(Row));
        return;
    }
    std::memcpy(rows_[first_].data(), cells, sizeof(Row));
    first_ = (first_ + 1) % capacity_;
}

void ScrollbackView::move(long n, const Screen& screen) {
    const bool was_live = live();
    const long most = static_cast<long>(rows_->size());
    back_ = static_cast<size_t>(std::clamp(static_cast<long>(back_) + n, 0L, most));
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
    if (live() || screen.changes == changes_seen_) return false;
    changes_seen_ = screen.changes;
    if (!screen_changed(screen)) return false;
    to_live();
    return true;
}

const Cell* ScrollbackView::row(const Screen& screen, int r) const {
    if (static_cast<size_t>(r) >= back_) return screen.row(r - static_cast<int>(back_));
    return rows_->row(rows_->size() - back_ + static_cast<size_t>(r));
}

void ScrollbackView::compose(const Screen& screen, Screen& out) const {
    out = screen;
    if (live()) return;
    for (int r = 0; r < kRows; ++r)
        std::memcpy(out.row(r), row(screen, r), sizeof(Cell) * Screen::kCols);
    out.cursor_visible = false;
}

std::string ScrollbackView::note() const {
    if (live()) return {};
    return "scrollback: " + std::to_string(back_) + " of " + std::to_string(rows_->size()) +
           " rows up; a key returns to the live screen";
}

}  // namespace kestrel
