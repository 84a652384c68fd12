/*
 * Draws the latest line traffic as text cells on a screen of its own. screen() compares the
 * traffic's end with the one last drawn and calls compose() only when they differ; compose() then
 * rebuilds every row through put(), with the times worded by the stamp function given at
 * construction.
 */
#include "ui/line_monitor.h"

#include <cstdio>
#include <ctime>

namespace kestrel {

namespace {

constexpr int kStampCol = 0;
constexpr int kMarkCol = 13;
constexpr int kHexCol = 15;
// Sixteen bytes fill the row exactly: their hex takes columns 15 to 61, and their characters 64 to
// 79.
constexpr int kAsciiCol = 64;
constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string title(const LineTraffic& traffic) {
    return " Line monitor  < received " + std::to_string(traffic.received_total()) + "  > sent " +
           std::to_string(traffic.sent_total()) + "    Ctrl Alt H: the screen";
}

}  // namespace

LineMonitor::Stamp LineMonitor::local_time(uint64_t now_us) {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    // The offset between the two clocks is taken once, so later changes of the wall clock do not
    // move the stamps. With now_us 5,000,000 at wall second 1000 it is 995,000,000; an event at
    // 4,250,000 then falls at second 999 and 250 ms.
    const int64_t offset_us = static_cast<int64_t>(wall.tv_sec) * 1000000 + wall.tv_nsec / 1000 -
                              static_cast<int64_t>(now_us);
    return [offset_us](uint64_t at_us) {
        const int64_t us = static_cast<int64_t>(at_us) + offset_us;
        const time_t secs = static_cast<time_t>(us / 1000000);
        std::tm local{};
        localtime_r(&secs, &local);
        char text[48];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                      local.tm_sec, static_cast<int>(us / 1000 % 1000));
        return std::string(text);
    };
}

const Screen& LineMonitor::screen() {
    // The flag forces the first drawing even if the traffic's end still equals the initial 0.
    if (!composed_ || composed_end_ != traffic_.end()) compose();
    return screen_;
}

void LineMonitor::put(int row, int col, std::string_view text, uint8_t flags) {
    Cell* cells = screen_.row(row);
    for (char c : text) {
        if (col >= Screen::kCols) return;
        cells[col++] = Cell{static_cast<uint8_t>(c), flags};
    }
}

void LineMonitor::compose() {
    composed_ = true;
    composed_end_ = traffic_.end();
    screen_ = Screen{};
    screen_.cursor_visible = false;
    screen_.line25_enabled = true;
    static_assert(Screen::kStatusRow <= LineTraffic::kMostRows);
    const auto rows = traffic_.last_rows(Screen::kStatusRow);
    // Fewer rows than fit start lower down, so that the last one always sits just above the status
    // row.
    int row = Screen::kStatusRow - static_cast<int>(rows.size());
    for (const LineTraffic::Row& r : rows) {
        const uint8_t look = r.sent ? kCellReverse : 0;
        put(row, kStampCol, stamp_(r.at_us));
        put(row, kMarkCol, r.sent ? ">" : "<", look);
        for (uint32_t i = 0; i < r.length; ++i) {
            const uint8_t b = traffic_.at(r.start + i);
            const char hex[3] = {kHexDigits[b >> 4], kHexDigits[b & 15], ' '};
            // The last byte goes without its trailing space, so that reverse video ends with its
            // digits.
            put(row, kHexCol + 3 * static_cast<int>(i),
                std::string_view(hex, i + 1 < r.length ? 3 : 2), look);
            const char ascii = b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
            put(row, kAsciiCol + static_cast<int>(i), std::string_view(&ascii, 1), look);
        }
        ++row;
    }
    std::string line = title(traffic_);
    // Pads or cuts the title to the full width, so that the reverse video spans the whole line.
    line.resize(Screen::kCols, ' ');
    put(Screen::kStatusRow, 0, line, kCellReverse);
}

}  // namespace kestrel
