// What the 4010 sends back: the crosshair input with the key that ended it, and the status
// report, both with a position in 4010 addresses.
#include "core/program.h"
#include "platform/ascii.h"
#include "tek/tek.h"
#include "tek/tek_render.h"

namespace kestrel {

namespace {
constexpr uint8_t kShiftBit = 0x40;
constexpr int kBigStepRows = 10;
constexpr int kBigStepCols = 20;
}  // namespace

void Tek::tek_send_coords(uint16_t x, uint16_t y) {
    p_.line_out(static_cast<uint8_t>(0x20 + ((x >> 5) & 0x1F)));
    p_.line_out(static_cast<uint8_t>(0x20 + (x & 0x1F)));
    p_.line_out(static_cast<uint8_t>(0x20 + ((y >> 5) & 0x1F)));
    p_.line_out(static_cast<uint8_t>(0x20 + (y & 0x1F)));
}

void Tek::tek_status_report() {
    p_.line_out(s_.alpha_mode ? '6' : '2');
    const TekAddress a = tek_unscale(s_.beam_x, s_.beam_y);
    tek_send_coords(a.x, a.y);
    p_.line_out(kCr);
    s_.ignore_input = true;
}

// The crosshair is drawn by inverting pixels, so removing it is drawing it again. The keys come
// through MS-DOS function 08h: a CTRL-C there ends the input through the Ctrl-Break handler.
void Tek::tek_crosshair() {
    VideoMemory& video = p_.machine().video();
    s_.ignore_input = true;
    tek_invert_crosshair(video, s_.cross_x, s_.cross_y);
    for (;;) {
        const uint8_t key = p_.machine().dos().read_key();
        tek_invert_crosshair(video, s_.cross_x, s_.cross_y);
        if (!move_crosshair(key)) {
            p_.line_out(key & 0x7F);
            const TekAddress a = tek_unscale(s_.cross_x, s_.cross_y);
            tek_send_coords(a.x, a.y);
            p_.line_out(kCr);
            return;
        }
        tek_invert_crosshair(video, s_.cross_x, s_.cross_y);
    }
}

bool Tek::move_crosshair(uint8_t key) {
    s_.cross_step = 1;
    if (key & kShiftBit) {
        s_.cross_step = kBigStepRows;
        key &= static_cast<uint8_t>(~kShiftBit);
    }
    const int rows = s_.cross_step;
    const int cols = s_.cross_step == 1 ? 1 : kBigStepCols;
    switch (key) {
        case 0xA5:
        case 0xB8:
            crosshair_step(rows, 0);
            return true;
        case 0xA6:
        case 0xB2:
            crosshair_step(-rows, 0);
            return true;
        case 0xA8:
        case 0xB4:
            crosshair_step(0, -cols);
            return true;
        case 0xA7:
        case 0xB6:
            crosshair_step(0, cols);
            return true;
        case 0xB7:
            crosshair_step(rows, -cols);
            return true;
        case 0xB9:
            crosshair_step(rows, cols);
            return true;
        case 0xB1:
            crosshair_step(-rows, -cols);
            return true;
        case 0xB3:
            crosshair_step(-rows, cols);
            return true;
        case 0xB5:
            s_.cross_x = 319;
            s_.cross_y = 112;
            return true;
        case 0xA9:
            if (s_.cross_step == 1) {
                s_.cross_x = 0;
                s_.cross_y = kTekTopRow;
            } else {
                s_.cross_x = kTekWidth - 1;
                s_.cross_y = 0;
            }
            return true;
        default:
            return false;
    }
}

// Each single step wraps by itself: up from the top row to the bottom one, right from the last
// column to the first, and the other way round.
void Tek::crosshair_step(int rows, int cols) {
    const auto wrap = [](int v, int size) {
        return static_cast<int16_t>(((v % size) + size) % size);
    };
    s_.cross_y = wrap(s_.cross_y + rows, kTekHeight);
    s_.cross_x = wrap(s_.cross_x + cols, kTekWidth);
}

}  // namespace kestrel
