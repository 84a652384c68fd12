#pragma once
// The monitor of the line: a view of the front end's own (kestrel's, Ctrl Alt H) that shows
// what passes over the line in place of the console's screen, which goes on being drawn
// underneath. An 80x25 screen of its own, drawn as the console's is: the latest rows of the
// traffic (line_traffic.h), the newest at the bottom, each with the time its first byte
// passed, "<" for received bytes and ">" for sent ones (shown in reverse video), 16 bytes in
// hex and as ASCII; its 25th line names the view and its key.
//
//   12:04:31.250 < 24 20                                              $
//   12:04:32.020 > 6C                                                 l

#include <cstdint>
#include <functional>
#include <string>

#include "platform/line_traffic.h"
#include "platform/screen.h"

namespace kestrel {

class LineMonitor {
  public:
    // The time of a row as the monitor shows it, 12 characters: HH:MM:SS.mmm.
    using Stamp = std::function<std::string(uint64_t at_us)>;
    // The time of day on this machine of an instant of the clock whose now is `now_us`.
    static Stamp local_time(uint64_t now_us);

    LineMonitor(const LineTraffic& traffic, Stamp stamp)
        : traffic_(traffic), stamp_(std::move(stamp)) {}

    // The screen for the traffic as it stands; composed again only when the traffic moved.
    const Screen& screen();
    // Changes whenever the screen would.
    uint64_t changes() const { return traffic_.end(); }

  private:
    void compose();
    void put(int row, int col, std::string_view text, uint8_t flags = 0);

    const LineTraffic& traffic_;
    Stamp stamp_;
    Screen screen_;
    bool composed_ = false;
    uint64_t composed_end_ = 0;
};

}  // namespace kestrel
