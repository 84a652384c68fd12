#pragma once
// Drawing the 4010's picture into the graphics plane of video memory: 4010 addresses to screen
// positions, vectors, single pixels, alpha characters and the alpha cursor's line advance.
// Rows count upward from the bottom scan line; row y starts at plane byte scan_line_offset[y].

#include <array>
#include <cstdint>

#include "platform/video_memory.h"
#include "tek/tek_state.h"

namespace kestrel {

constexpr int kTekWidth = 640;
constexpr int kTekHeight = 225;
constexpr int kTekTopRow = kTekHeight - 1;
constexpr int kTekTopTextLine = 218;  // beam_y of the first alpha line
constexpr int kTekLineHeight = 6;

constexpr std::array<uint16_t, kTekHeight> make_scan_line_offsets() {
    std::array<uint16_t, kTekHeight> offsets{};
    for (int y = 0; y < kTekHeight; ++y) {
        const int r = kTekTopRow - y;  // scan line counted from the top
        offsets[y] = static_cast<uint16_t>(
            (r / VideoMemory::kScanLinesPerRow) * VideoMemory::kRowStride +
            (r % VideoMemory::kScanLinesPerRow) * VideoMemory::kScanLineStride);
    }
    return offsets;
}
inline constexpr std::array<uint16_t, kTekHeight> scan_line_offset = make_scan_line_offsets();

struct ScreenPoint {
    int16_t x;
    int16_t y;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};
struct TekAddress {
    uint16_t x;
    uint16_t y;
    friend bool operator==(const TekAddress&, const TekAddress&) = default;
};

// The nearest screen position, halves going up: X 0-1023 to 0-639, Y 0-780 to 0-224 (Y above
// 780 gives rows above the screen, up to 294).
constexpr ScreenPoint tek_scale(uint16_t x, uint16_t y) {
    return {static_cast<int16_t>((uint32_t{x} * 40936u + 32768u) >> 16),
            static_cast<int16_t>((uint32_t{y} * 18845u + 32768u) >> 16)};
}

// The 4010 address of a screen position, for the reports: tek_scale gives the position back.
constexpr TekAddress tek_unscale(int x, int y) {
    return {static_cast<uint16_t>((2u * static_cast<uint32_t>(x) * 52460u + 32768u) >> 16),
            static_cast<uint16_t>((4u * static_cast<uint32_t>(y) * 56978u + 32768u) >> 16)};
}

// Sets the pixel (drawing) or clears it. A pixel outside the plane (a row above 224, from a Y
// address above 780) is left out.
inline void tek_plot(uint8_t* plane, int x, int y, bool drawing) {
    if (static_cast<unsigned>(x) >= kTekWidth || static_cast<unsigned>(y) >= kTekHeight) return;
    uint8_t& byte = plane[scan_line_offset[y] + (x >> 3)];
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
    byte = drawing ? byte | mask : byte & ~mask;
}

// Both end points are plotted; A to B sets the same pixels as B to A.
void tek_draw_vector(VideoMemory& video, int x0, int y0, int x1, int y1, bool drawing);

// ch (20h and up) at the beam, OR-ed into the plane; lower case shows as capitals, 80h-FFh as
// the low seven bits.
void tek_alpha_char(TekState& s, VideoMemory& video, uint8_t ch);

// One text line down; from the bottom line (or outside the text lines) to the top one.
inline void tek_line_advance(TekState& s) {
    s.beam_y = static_cast<int16_t>(s.beam_y - kTekLineHeight);
    if (s.beam_y < 0 || s.beam_y > kTekTopTextLine) s.beam_y = kTekTopTextLine;
}

// Inverts the full-screen crosshair through (x, y); drawing it twice restores the plane.
void tek_invert_crosshair(VideoMemory& video, int x, int y);

}  // namespace kestrel
