#pragma once
// The console's screen as plain text: the 25 rows as UTF-8 (each cell's glyph, trailing blanks
// trimmed, the 25th line blank while it is disabled), then a line "cursor ROW COL" counting
// from 0. Each line ends with a newline.

#include <string>

#include "platform/screen.h"

namespace kestrel {

std::string screen_row_text(const Screen& screen, int row);
std::string dump_screen(const Screen& screen);

}  // namespace kestrel
