#pragma once
// The keys a page sends (KeyboardEvent.code and .key with the modifiers held) as the key codes
// of the Z-100 keyboard, through the key table every front end uses (key_table.h), so that a
// key gives in the browser what it gives in the window: a character key the character its key
// names (the layout decides), or ESC and the character with Alt, its control code with Ctrl;
// the function, cursor and editing keys and the keypad the table's codes (the keypad's digits
// when its key is a digit, that is while Num Lock is on); Enter 0Dh, Tab 09h, Backspace 7Fh
// (Ctrl Backspace 08h), Escape the ESC key alone. Ctrl Alt D, R and P are kestrel's own keys.
// AltGraph is no Alt. A key without a code (a virtual keyboard's) is known by its key. Pure
// logic.

#include <string>
#include <string_view>

#include "ui/key_table.h"
#include "ui/web/web_wire.h"

namespace kestrel {

// Appends the codes of `key` typed while the console's modes are `modes`.
void page_key_codes(const PageKey& key, KeyModes modes, std::string& keys);
// Appends the keys of a message of the writing page (web_wire.h): a key's codes, a paste's
// text as typed keys; nothing for a message that is neither.
void page_message_keys(std::string_view message, KeyModes modes, std::string& keys);

}  // namespace kestrel
