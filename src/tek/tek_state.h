#pragma once
// The state of the emulated Tektronix 4010: alpha or graph mode, the 10-bit addresses the host
// sends, the beam on the screen and the crosshair. Screen positions count columns from the left
// (0 to 639) and rows upward from the bottom scan line (0 to 224).

#include <cstdint>

namespace kestrel {

struct TekState {
    bool alpha_mode = true;     // printable characters are text; clear: address bytes
    bool dark_next = false;     // the next completed point only moves the beam
    bool expect_hi_y = false;   // the next Hi address byte is Hi Y, else Hi X
    bool ignore_input = false;  // after a report: printables and CR dropped until GS, US, LF
    bool drawing = true;        // vectors set pixels; clear: they erase
    uint16_t tek_x = 0;         // 4010 addresses, 0 to 1023
    uint16_t tek_y = 0;
    int16_t beam_x = 0;  // the alpha cursor and the end of the last vector
    int16_t beam_y = 218;
    int16_t last_x = 0;  // where the next vector starts
    int16_t last_y = 0;
    int16_t cross_x = 0;
    int16_t cross_y = 224;
    int16_t cross_step = 1;
};

}  // namespace kestrel
