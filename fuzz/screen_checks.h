#pragma once
// Invariants of the console that every fuzz target of the receive side checks.

#include <string_view>

#include "fuzz_check.h"
#include "platform/console.h"
#include "platform/video_memory.h"

namespace kestrel::fuzz {

// The cursor lies on the screen, on the 25th line only while that line is enabled.
inline void check_cursor(const Screen& s) {
    FUZZ_CHECK(s.cursor_row < Screen::kRows);
    FUZZ_CHECK(s.cursor_col < Screen::kCols);
    FUZZ_CHECK(s.cursor_row < Screen::kStatusRow || s.line25_enabled);
}

// Each row's text shadow holds its characters minus 20h.
inline void check_shadow(const Screen& s, const VideoMemory& video) {
    for (int r = 0; r < Screen::kRows; ++r) {
        const uint8_t* shadow = video.text_shadow(r);
        for (int c = 0; c < Screen::kCols; ++c)
            FUZZ_CHECK(shadow[c] == static_cast<uint8_t>(s.row(r)[c].ch - 0x20));
    }
}

// Takes one whole reply of the console from the front of `bytes`, which starts with ESC:
// ESC / K (identify) or ESC Y row col (cursor report) with row and column on the screen.
inline std::string_view take_reply(std::string_view bytes) {
    FUZZ_CHECK(bytes.size() >= 3 && bytes[0] == 0x1B);
    if (bytes[1] == '/') {
        FUZZ_CHECK(bytes[2] == 'K');
        return bytes.substr(3);
    }
    FUZZ_CHECK(bytes[1] == 'Y' && bytes.size() >= 4);
    const uint8_t row = static_cast<uint8_t>(bytes[2]), col = static_cast<uint8_t>(bytes[3]);
    FUZZ_CHECK(row >= 0x20 && row < 0x20 + Screen::kRows);
    FUZZ_CHECK(col >= 0x20 && col < 0x20 + Screen::kCols);
    return bytes.substr(4);
}

}  // namespace kestrel::fuzz
