#pragma once
// The 64 KB video plane: one bit per pixel, 25 text rows of 9 scan lines; scan line s of text
// row q starts at q * 0800h + s * 80h, 80 bytes of 8 pixels, bit 7 leftmost. The 80 bytes at
// q * 0800h + 0480h are the row's text shadow: each character minus 20h. Ports D8h (video
// control) and D9h keep the values written to them.

#include <array>
#include <cstdint>
#include <cstring>

namespace kestrel {

class VideoMemory {
  public:
    static constexpr size_t kPlaneSize = 0x10000;
    static constexpr int kTextRows = 25;
    static constexpr int kTextCols = 80;
    static constexpr int kScanLinesPerRow = 9;
    static constexpr uint16_t kRowStride = 0x800;
    static constexpr uint16_t kScanLineStride = 0x80;
    static constexpr uint16_t kTextShadowOffset = 0x480;

    uint8_t* plane() { return plane_.data(); }
    const uint8_t* plane() const { return plane_.data(); }

    uint8_t* text_shadow(int row) { return &plane_[row * kRowStride + kTextShadowOffset]; }
    const uint8_t* text_shadow(int row) const {
        return &plane_[row * kRowStride + kTextShadowOffset];
    }

    // Clears the 8x9 pixels of the cells [col0, col1) of a text row.
    void clear_cells(int row, int col0, int col1) {
        uint8_t* base = &plane_[row * kRowStride];
        for (int s = 0; s < kScanLinesPerRow; ++s)
            std::memset(base + s * kScanLineStride + col0, 0, static_cast<size_t>(col1 - col0));
    }
    void clear_cell(int row, int col) {
        uint8_t* p = &plane_[row * kRowStride + col];
        for (int s = 0; s < kScanLinesPerRow; ++s)
            p[s * kScanLineStride] = 0;
    }
    // Clears the pixels of whole text rows [row0, row1), leaving their text shadow alone.
    void clear_rows(int row0, int row1) {
        for (int r = row0; r < row1; ++r)
            std::memset(&plane_[r * kRowStride], 0, kScanLinesPerRow * kScanLineStride);
    }
    void clear_all() { plane_.fill(0); }

    // The 80 bytes of a displayed scan line, counted from the top of the screen (0 to 224).
    const uint8_t* scan_line(int from_top) const {
        return &plane_[from_top / kScanLinesPerRow * kRowStride +
                       from_top % kScanLinesPerRow * kScanLineStride];
    }

    bool pixel(int x, int scan_line_from_top) const {
        int q = scan_line_from_top / kScanLinesPerRow, s = scan_line_from_top % kScanLinesPerRow;
        return plane_[q * kRowStride + s * kScanLineStride + x / 8] & (0x80 >> (x % 8));
    }

    uint8_t port_d8 = 0x00;
    uint8_t port_d9 = 0x00;
    // Raised by whoever changes pixels of the plane (the console too, when it clears or moves
    // graphics), so that front ends know to redraw graphics.
    uint64_t graphics_changes = 0;

  private:
    std::array<uint8_t, kPlaneSize> plane_{};
};

}  // namespace kestrel
