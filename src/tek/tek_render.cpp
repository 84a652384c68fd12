// The 4010's vectors, alpha characters and crosshair in the graphics plane.
#include "tek/tek_render.h"

#include "tek/tek_font.h"

namespace kestrel {

void tek_draw_vector(VideoMemory& video, int x0, int y0, int x1, int y1, bool drawing) {
    uint8_t* plane = video.plane();
    ++video.graphics_changes;
    const int dx = x1 >= x0 ? x1 - x0 : x0 - x1;
    const int dy = y1 >= y0 ? y1 - y0 : y0 - y1;
    const int sx = x1 >= x0 ? 1 : -1;
    const int sy = y1 >= y0 ? 1 : -1;
    int x = x0, y = y0;
    tek_plot(plane, x, y, drawing);
    if (dx == 0 && dy == 0) return;
    // The error term starts half a step lower when going down, so that the pixels chosen at
    // the exact halves are the same whichever end the vector starts from.
    const int b = sy > 0 ? 0 : -1;
    if (dx >= dy) {
        int e = (dx + b) >> 1;  // the quotient taken downward
        for (int i = 0; i < dx; ++i) {
            x += sx;
            e -= dy;
            if (e < 0) {
                y += sy;
                e += dx;
            }
            tek_plot(plane, x, y, drawing);
        }
    } else {
        int e = (dy + b) >> 1;
        for (int i = 0; i < dy; ++i) {
            y += sy;
            e -= dx;
            if (e < 0) {
                x += sx;
                e += dy;
            }
            tek_plot(plane, x, y, drawing);
        }
    }
}

void tek_alpha_char(TekState& s, VideoMemory& video, uint8_t ch) {
    // A byte 80h-FFh (parity not stripped) is the character of its low seven bits; those that
    // are then control codes or DEL draw nothing, as DEL does.
    ch &= 0x7F;
    if (s.ignore_input || ch < 0x20 || ch == 0x7F) return;
    // The beam column is taken unsigned: tabs can carry it past 32767, where it turns
    // negative, and that is far past the margin too.
    if (s.beam_y < 0 || s.beam_y > kTekTopTextLine || static_cast<uint16_t>(s.beam_x) >= 632) {
        s.beam_x = 0;
        tek_line_advance(s);
    }
    const uint8_t* glyph = tek_font[ch - 0x20];
    const int col = s.beam_x >> 3;
    const int k = s.beam_x & 7;
    uint8_t* plane = video.plane();
    for (int i = 0; i < 5; ++i) {
        uint8_t* row = plane + scan_line_offset[s.beam_y + 4 - i] + col;
        row[0] |= static_cast<uint8_t>(glyph[i] >> k);
        if (k != 0) row[1] |= static_cast<uint8_t>(glyph[i] << (8 - k));
    }
    ++video.graphics_changes;
    s.beam_x = static_cast<int16_t>(s.beam_x + 8);
}

void tek_invert_crosshair(VideoMemory& video, int x, int y) {
    uint8_t* plane = video.plane();
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
    for (int row = 0; row < kTekHeight; ++row)
        plane[scan_line_offset[row] + (x >> 3)] ^= mask;
    uint8_t* line = plane + scan_line_offset[y];
    for (int i = 0; i < kTekWidth / 8; ++i)
        line[i] ^= 0xFF;
    ++video.graphics_changes;
}

}  // namespace kestrel
