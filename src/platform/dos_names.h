#pragma once
// Character rules of MS-DOS file names, shared by the path resolution, the directory search and
// the 8.3 name functions of dos_files.h.

#include <string>
#include <string_view>

namespace kestrel {

// True for a byte that MS-DOS accepts in a file name: letters, digits, the punctuation
// ! # $ % & ' ( ) - @ ^ _ ` { } ~ and the bytes from 80h on.
bool is_dos_name_char(unsigned char c);

bool has_wildcards(std::string_view name);

char to_upper_ascii(char c);
std::string to_upper_ascii(std::string_view s);
bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace kestrel
