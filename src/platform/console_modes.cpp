// The console's modes taken out and put back whole.
#include "platform/console.h"

namespace kestrel {

ConsoleModes Console::modes() const {
    ConsoleModes m;
    m.wrap = screen_.wrap;
    m.reverse = reverse_;
    m.graphics = graphics_from_ != kNoGraphics;
    m.insert_chars = insert_chars_;
    m.lf_after_cr = lf_after_cr_;
    m.cr_after_lf = cr_after_lf_;
    m.sequence = static_cast<uint8_t>(state_);
    // The row byte means something only while the column byte is awaited; otherwise 0 is stored,
    // so that a stale value does not make two equal sets of modes compare unequal.
    m.sequence_row = state_ == State::ColArg ? pending_row_ : 0;
    m.saved_row = saved_row_;
    m.saved_col = saved_col_;
    m.cursor_visible = screen_.cursor_visible;
    m.block_cursor = screen_.block_cursor;
    m.insert_indicator = screen_.insert_indicator;
    m.crosshair_keys = crosshair_keys_;
    m.keypad_shifted = keypad_shifted_;
    m.alternate_keypad = alternate_keypad_;
    return m;
}

void Console::set_modes(const ConsoleModes& m) {
    ++screen_.changes;
    screen_.wrap = m.wrap;
    reverse_ = m.reverse;
    graphics_from_ = m.graphics ? kGraphicsFirst : kNoGraphics;
    insert_chars_ = m.insert_chars;
    lf_after_cr_ = m.lf_after_cr;
    cr_after_lf_ = m.cr_after_lf;
    // A number above Colour2 falls back to Normal instead of becoming an invalid state. The check
    // relies on Colour2 being the highest state.
    state_ = m.sequence <= static_cast<uint8_t>(State::Colour2) ? static_cast<State>(m.sequence)
                                                                : State::Normal;
    pending_row_ = m.sequence_row;
    // The saved row is taken unchecked; ESC k tests it when it is used.
    saved_row_ = m.saved_row;
    saved_col_ = m.saved_col;
    screen_.cursor_visible = m.cursor_visible;
    screen_.block_cursor = m.block_cursor;
    screen_.insert_indicator = m.insert_indicator;
    crosshair_keys_ = m.crosshair_keys;
    keypad_shifted_ = m.keypad_shifted;
    alternate_keypad_ = m.alternate_keypad;
    // Has to follow the assignment of reverse_, from which the attributes are worked out.
    update_attributes();
}

}  // namespace kestrel
