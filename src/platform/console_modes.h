#pragma once
// The console's modes: everything the host (or the program) has set beside the screen's
// contents and the cursor's place. The Z19 has no sequence that reads them back, so the
// console hands them over whole, for the program to keep aside while it draws in modes of its
// own and to put back afterwards. The defaults are the power-up modes.

#include <cstdint>

namespace kestrel {

struct ConsoleModes {
    // How the next characters are drawn.
    bool wrap = false;          // ESC v / ESC w
    bool reverse = false;       // ESC p / ESC q
    bool graphics = false;      // ESC F / ESC G
    bool insert_chars = false;  // ESC @ / ESC O
    bool lf_after_cr = false;   // mode 8
    bool cr_after_lf = false;   // mode 9
    // An escape sequence begun and not finished: its state (0: none) and the row byte of an
    // ESC Y already taken.
    uint8_t sequence = 0;
    uint8_t sequence_row = 0;
    // The cursor: the place ESC j saved, and how it looks.
    uint8_t saved_row = 0;
    uint8_t saved_col = 0;
    bool cursor_visible = true;    // mode 5 reset
    bool block_cursor = false;     // mode 4
    bool insert_indicator = true;  // mode ';'
    // The keyboard's encoding.
    bool crosshair_keys = false;  // mode '?' reset
    bool keypad_shifted = false;
    bool alternate_keypad = false;

    friend bool operator==(const ConsoleModes&, const ConsoleModes&) = default;
};

}  // namespace kestrel
