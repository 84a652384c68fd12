#pragma once
// The Z-100 keys a script types by name (key("F1"), key("Shift F4"), key("HOME")): the codes
// each gives in the keyboard queue, as the front ends' key table has them.

#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// The codes of the key `name` (upper or lower case: "F0" to "F12", "Shift F0" to "Shift F12",
// HELP, HOME, UP, DOWN, RIGHT, LEFT, ICHR, "DELETE LINE", BREAK, DELETE, RETURN, TAB, ESC,
// BACKSPACE, LINE FEED); none for a name no key has.
std::optional<std::string> z100_key_codes(std::string_view name);

}  // namespace kestrel
