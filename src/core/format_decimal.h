#pragma once
// Numbers written into message templates.

#include <cstdint>
#include <string>

namespace kestrel {

// Writes `value` in decimal into the `width` columns of `text` that start at `field`:
// blanks, then the digits right-aligned, at least one digit. A value with more digits than
// the field is written whole, widening the field, so that a large file or disk is never
// shown with a wrong number.
void format_decimal(uint64_t value, int width, std::string& text, size_t field);

}  // namespace kestrel
