#pragma once
// Which stored row holds each row of the screen. Scrolling and inserting or deleting lines turn
// a range of these indexes by one instead of moving the rows themselves.

#include <array>
#include <cstdint>
#include <cstring>

namespace kestrel {

class RowOrder {
  public:
    static constexpr int kRows = 25;

    RowOrder() { reset(); }

    // The stored row that holds screen row `row`.
    int operator[](int row) const { return at_[row]; }

    // Rows first+1..last move up one and row `first` comes back at `last` (a scroll up).
    void turn_up(int first, int last) {
        const uint8_t held = at_[first];
        std::memmove(&at_[first], &at_[first + 1], static_cast<size_t>(last - first));
        at_[last] = held;
        turned_ = true;
    }
    // Rows first..last-1 move down one and row `last` comes back at `first` (a scroll down).
    void turn_down(int first, int last) {
        const uint8_t held = at_[last];
        std::memmove(&at_[first + 1], &at_[first], static_cast<size_t>(last - first));
        at_[first] = held;
        turned_ = true;
    }

    // Whether every row is stored in its own place.
    bool in_place() const { return !turned_; }
    void reset() {
        for (int r = 0; r < kRows; ++r)
            at_[r] = static_cast<uint8_t>(r);
        turned_ = false;
    }

  private:
    std::array<uint8_t, kRows> at_;
    bool turned_ = false;
};

}  // namespace kestrel
