#pragma once
// The 64 KB video plane: one bit per pixel, 25 text rows of 9 scan lines; scan line s of text
// row q starts at q * 0800h + s * 80h, 80 bytes of 8 pixels, bit 7 leftmost. The 80 bytes at
// q * 0800h + 0480h are the row's text shadow: each character minus 20h. Ports D8h (video
// control) and D9h keep the values written to them.
//
// When the console scrolls, the 2 KB blocks of the text rows are not moved but renumbered: the
// accessors by text row and scan line follow the rows to where they are stored, and plane()
// first puts every row back at its address, for code that addresses the plane by offsets.

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/row_order.h"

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

    // The plane laid out as its addresses say. The pointer holds until rows next turn. Through
    // the writable plane anything may be drawn: the rows count as holding pixels again.
    uint8_t* plane() {
        put_rows_in_place();
        clear_rows_ = 0;
        drawn_ = true;
        return plane_.data();
    }
    const uint8_t* plane() const {
        put_rows_in_place();
        return plane_.data();
    }

    uint8_t* text_shadow(int row) { return row_block(row) + kTextShadowOffset; }
    const uint8_t* text_shadow(int row) const { return row_block(row) + kTextShadowOffset; }

    // Whether some pixel of the plane, or of a text row, may be set. A row counts as clear from
    // the time its pixels are cleared whole until the plane is next handed out writable.
    bool any_pixels() const { return clear_rows_ != kAllRowsClear; }
    // Whether the plane has been handed out writable since it was last cleared whole: then any
    // byte may be set, between the scan lines too; otherwise only text shadows are.
    bool drawn_since_cleared() const { return drawn_; }
    bool pixels_in(int row) const { return !(clear_rows_ >> order_[row] & 1); }

    // Clears the 8x9 pixels of the cells [col0, col1) of a text row.
    void clear_cells(int row, int col0, int col1) {
        if (!pixels_in(row)) return;
        uint8_t* base = row_block(row);
        for (int s = 0; s < kScanLinesPerRow; ++s)
            std::memset(base + s * kScanLineStride + col0, 0, static_cast<size_t>(col1 - col0));
        if (col0 == 0 && col1 == kTextCols) clear_rows_ |= 1u << order_[row];
        ++graphics_changes;
    }
    void clear_cell(int row, int col) {
        if (!pixels_in(row)) return;
        uint8_t* p = row_block(row) + col;
        for (int s = 0; s < kScanLinesPerRow; ++s)
            p[s * kScanLineStride] = 0;
        ++graphics_changes;
    }
    // The pixels of the cells col..78 of a text row move one cell right; column 79's are lost.
    void insert_cell(int row, int col) { shift_cells(row, col, col + 1); }
    // The pixels of the cells col+1..79 move one cell left; column 79 keeps its own.
    void delete_cell(int row, int col) { shift_cells(row, col + 1, col); }
    // All of video memory zero, pixels and text shadow, every row in its place.
    void clear_all() {
        if (drawn_) ++graphics_changes;
        plane_.fill(0);
        order_.reset();
        clear_rows_ = kAllRowsClear;
        drawn_ = false;
    }

    // Text rows first..last turn by one with everything in their blocks (RowOrder).
    void turn_rows_up(int first, int last) {
        order_.turn_up(first, last);
        note_turn(first, last);
    }
    void turn_rows_down(int first, int last) {
        order_.turn_down(first, last);
        note_turn(first, last);
    }

    // The 80 bytes of a displayed scan line, counted from the top of the screen (0 to 224).
    const uint8_t* scan_line(int from_top) const {
        return row_block(from_top / kScanLinesPerRow) +
               from_top % kScanLinesPerRow * kScanLineStride;
    }

    bool pixel(int x, int scan_line_from_top) const {
        return scan_line(scan_line_from_top)[x / 8] & (0x80 >> (x % 8));
    }

    uint8_t port_d8 = 0x00;
    uint8_t port_d9 = 0x00;
    // Raised by whoever changes pixels of the plane (the accessors above too, when they clear
    // or move pixels), so that front ends know to redraw graphics.
    uint64_t graphics_changes = 0;

  private:
    static constexpr uint32_t kAllRowsClear = (1u << kTextRows) - 1;

    // The 2 KB block of a text row: its scan lines at s * 80h, its text shadow at 0480h.
    uint8_t* row_block(int row) { return &plane_[order_[row] * kRowStride]; }
    const uint8_t* row_block(int row) const { return &plane_[order_[row] * kRowStride]; }
    void shift_cells(int row, int from, int to);
    void note_turn(int first, int last) {
        if (!any_pixels()) return;
        for (int r = first; r <= last; ++r)
            if (pixels_in(r)) {
                ++graphics_changes;
                return;
            }
    }

    // Rare (a raw access after scrolling): a whole-plane step that leaves every row's block
    // at its own address. Logically const: the plane reads the same through every accessor.
    void put_rows_in_place() const {
        if (!order_.in_place()) move_rows_home();
    }
    void move_rows_home() const;

    mutable std::array<uint8_t, kPlaneSize> plane_{};
    mutable RowOrder order_;
    // Bit b: the displayed pixels of the block stored at b * 0800h are all clear.
    mutable uint32_t clear_rows_ = kAllRowsClear;
    bool drawn_ = false;
};

}  // namespace kestrel
