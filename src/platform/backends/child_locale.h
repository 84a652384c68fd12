#pragma once
// The console shows one byte per cell, and its ANSI mode shows UTF-8 from a host only as the
// nearest glyphs it has ("?" for most), so programs on a pty get a character type of plain
// single bytes (LC_CTYPE=C) and write the ASCII forms themselves; the other locale categories
// stay as the user has them. An LC_ALL would override LC_CTYPE, so it is taken apart into the
// categories it stands for.

#include <string>
#include <utility>
#include <vector>

namespace kestrel {

struct EnvironmentChange {
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
};

// The change for a program's environment, given the user's LC_ALL (null when unset).
EnvironmentChange single_byte_locale(const char* lc_all);

}  // namespace kestrel
