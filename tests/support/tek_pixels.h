#pragma once
// The pixels of the 4010 picture in the graphics plane, by screen position (rows counted from
// the bottom), for the 4010 tests.

#include <set>
#include <utility>

#include "platform/video_memory.h"
#include "tek/tek_render.h"

namespace kestrel::testing {

using Pixels = std::set<std::pair<int, int>>;

inline bool tek_pixel(const VideoMemory& video, int x, int y) {
    return video.plane()[scan_line_offset[y] + x / 8] & (0x80 >> (x % 8));
}

// Every set pixel of the 640x225 picture as (x, y).
inline Pixels lit_pixels(const VideoMemory& video) {
    Pixels lit;
    for (int y = 0; y < kTekHeight; ++y)
        for (int x = 0; x < kTekWidth; ++x)
            if (tek_pixel(video, x, y)) lit.insert({x, y});
    return lit;
}

}  // namespace kestrel::testing
