#pragma once
// The keys of kestrel's own view, which no Z-100 key gives and which never reach the console:
//
//   Shift PgUp, Shift PgDn    the scrollback a screen up or down (the mouse wheel in a window:
//                             three rows); any other key goes back to the live screen and
//                             is not sent
//   Ctrl Alt S                on a terminal of 24 rows: the 25th line over the 24th row, or
//                             the host's row again
//   Ctrl Alt H                the monitor of the line (line_monitor.h) in place of the screen,
//                             or the screen again; typed keys go on to the host meanwhile

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel {

enum class ViewKey : uint8_t { PageUp, PageDown, Line25, LineMonitor };

// A view key and how many decoded keys came before it.
struct ViewKeyAt {
    ViewKey key;
    size_t at;
};
using ViewKeys = std::vector<ViewKeyAt>;

}  // namespace kestrel
