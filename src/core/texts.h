#pragma once
// Fixed texts that more than one file prints.

namespace kestrel {

// The start screen and the HELP pop-up: the screen set-up, the title, two lines naming the
// program, and the key list. NUL-terminated.
extern const char kHelpText[];
// Where the key list starts inside kHelpText (the "Z-100 Keys" line).
const char* help_key_list();

// The texts of the abort exits of the main loop.
inline constexpr char kKeyboardNowInControl[] = "\r\nKeyboard now in control.\r\n";
inline constexpr char kNoAck[] =
    "\r\nExternal Computer did not acknowledge data\r\nFile not transfered\r\n";

}  // namespace kestrel
