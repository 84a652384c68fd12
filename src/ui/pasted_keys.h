#pragma once
// Text pasted into a front end (a window, a page), as typed keys: each line end (LF, CR LF or
// CR) a RETURN, tabs and printable ASCII as they are; other control codes and characters outside
// ASCII are dropped.

#include <string>
#include <string_view>

namespace kestrel {

void pasted_keys(std::string_view text, std::string& keys);

}  // namespace kestrel
