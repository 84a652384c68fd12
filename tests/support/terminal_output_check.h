#pragma once
// What kestrel may write to the user's terminal: text, valid UTF-8 for drawn glyphs (no C1
// controls), CR, LF, BEL, BS, and its own sequences: cursor motion, erasing, attributes,
// cursor shape, the modes it sets and resets, the keypad mode and its device attributes
// question, its own title (OSC 2 of printable ASCII ended by BEL) and xterm's title stack.
// Nothing that makes a terminal act on or answer to what a host sent.

#include <string>
#include <string_view>

namespace kestrel::testing {

// Empty when `out` holds nothing else; otherwise where the first foreign byte is, with what
// follows it.
std::string first_foreign(std::string_view out);

}  // namespace kestrel::testing
