#pragma once
// The colours of a screen that is drawn in colour (a window, a page): white, green or amber on
// black, as the Z-100's monitors were.

#include <cstdint>

namespace kestrel {

enum class ScreenColour { White, Green, Amber };

struct FramePalette {
    uint32_t lit;   // 0xAARRGGBB
    uint32_t dark;  // the screen's black and the window around the picture
    uint32_t dim;   // the status strip's text
};

constexpr FramePalette frame_palette(ScreenColour colour) {
    switch (colour) {
        case ScreenColour::Green:
            return {0xFF33FF33, 0xFF000000, 0xFF1A8C1A};
        case ScreenColour::Amber:
            return {0xFFFFB000, 0xFF000000, 0xFF8C6100};
        case ScreenColour::White:
            break;
    }
    return {0xFFFFFFFF, 0xFF000000, 0xFF8C8C8C};
}

}  // namespace kestrel
