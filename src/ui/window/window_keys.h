#pragma once
// Turns a window's key events (SDL key codes with their modifiers, and the text the window
// system composes for a key) into the key codes of the Z-100 keyboard, through the key table
// that the terminal's decoder uses too (key_table.h). Pure logic: events go in, codes come out.
//
// A character key gives the character its text says (so the keyboard layout decides what it
// is), or ESC and the character with Alt; with Ctrl it gives its control code. The other keys
// are the table's: function keys, the cursor and editing keys, the keypad (its digits while
// Num Lock is on, its cursor keys otherwise), Enter 0Dh, Tab 09h, Backspace 7Fh as Delete
// (Ctrl Backspace 08h), ESC the ESC key alone. Ctrl Alt D and R, with Shift or not, are
// kestrel's own keys (key_table.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/key_table.h"

namespace kestrel {

class WindowKeyDecoder {
  public:
    // The console's modes, as they stand for the keys given next.
    void set_modes(KeyModes modes) { modes_ = modes; }

    // A key pressed or repeated: its SDL key code and the SDL modifier state.
    void key_down(int32_t sym, uint16_t mod, std::string& keys);
    // A key that the front end took for itself: the text composed for it is dropped.
    void key_taken() { text_use_ = TextUse::Dropped; }
    // The text composed for the key pressed last (UTF-8).
    void text(std::string_view utf8, std::string& keys);

  private:
    enum class TextUse : uint8_t { Plain, WithAlt, Dropped };
    TextUse text_use_ = TextUse::Plain;
    KeyModes modes_;
};

}  // namespace kestrel
