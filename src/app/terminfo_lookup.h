#pragma once

#include <string>

namespace kestrel {

// True when the terminfo database holds a compiled entry for `name`, searched where ncurses
// searches: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS and the system directories.
bool terminfo_has(const std::string& name);

}  // namespace kestrel
