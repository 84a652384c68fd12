#pragma once
// The rows that scrolled off the top of the console's screen, kept for a front end to show
// again: the newest `capacity` of them, oldest first. The console tells it of each row as it
// leaves (console_screen.h); the program and its screen never see it.
//
// A front end's view of it (ScrollbackView) stands some rows above the live screen: its 24
// rows are the last rows kept followed by the top of the live screen. Any new text on the live
// screen, and any key but those that move the view, bring the view back to the live screen.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/console_screen.h"
#include "platform/screen.h"

namespace kestrel {

class Scrollback final : public RowsLeavingTop {
  public:
    static constexpr size_t kDefaultRows = 10000;
    using Row = std::array<Cell, Screen::kCols>;

    explicit Scrollback(size_t capacity) : capacity_(capacity) {}

    void row_left_top(const Cell* cells) override;

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    // Row i of those kept, 0 the oldest.
    Row row(size_t i) const;
    // How many rows have left the top since the start, kept or not.
    uint64_t rows_added() const { return added_; }

  private:
    // The rows are kept in blocks, allocated as the rows come: a byte a cell for the
    // characters, and the attributes only while a row of the block has any (most rows have
    // none), so that a full scrollback of plain text takes half the cells' size.
    static constexpr size_t kBlockRows = 256;
    using Bytes = std::array<uint8_t, Screen::kCols>;
    struct Block {
        std::unique_ptr<Bytes[]> chars;
        std::unique_ptr<Bytes[]> flags;
        std::bitset<kBlockRows> has_flags;
    };

    size_t capacity_;
    std::vector<Block> blocks_;
    size_t size_ = 0;
    size_t first_ = 0;  // where the oldest is, once the rows have filled the capacity
    uint64_t added_ = 0;
};

class ScrollbackView {
  public:
    static constexpr int kRows = Screen::kStatusRow;  // the rows that scroll: 0 to 23
    static constexpr int kPage = kRows;
    static constexpr int kWheelStep = 3;

    explicit ScrollbackView(const Scrollback* rows) : rows_(rows) {}

    bool live() const { return back_ == 0; }
    // How many rows above the live screen the view's top stands.
    size_t back() const { return back_; }

    // Moves the view up (n > 0) or down by n rows, no further than the oldest row kept and no
    // lower than the live screen. `screen` is the live screen, which the view then watches for
    // new text.
    void move(long n, const Screen& screen);
    void to_live() { back_ = 0; }
    // Returns to the live screen when new text came there since the view left it; true when
    // it did.
    bool follow(const Screen& screen);

    // The cells of the view's row r (0 to 23): a kept row or a row of the live screen.
    Scrollback::Row row(const Screen& screen, int r) const;
    // The live screen as the view shows it: rows 0 to 23 from the view, the cursor hidden.
    void compose(const Screen& screen, Screen& out) const;
    // What the front end says of the view while it is away from the live screen.
    std::string note() const;

  private:
    bool screen_changed(const Screen& screen) const;

    const Scrollback* rows_;
    size_t back_ = 0;
    uint64_t added_at_leave_ = 0;
    uint64_t changes_seen_ = 0;
    std::array<Cell, kRows * Screen::kCols> live_at_leave_{};
};

}  // namespace kestrel
