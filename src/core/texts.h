#pragma once
// Fixed texts that more than one file prints.

namespace kestrel {

// The start screen and the HELP pop-up: the screen set-up, the title, two lines naming the
// program, and the key list. NUL-terminated.
extern const char kHelpText[];
// Where the key list starts inside kHelpText (the "Z-100 Keys" line).
const char* help_key_list();

}  // namespace kestrel
