/*
 * Collects the decimal digits lowest first, then writes them reversed into a template's columns
 * behind padding blanks.
 */
#include "core/format_decimal.h"

namespace kestrel {

void format_decimal(uint64_t value, int width, std::string& text, size_t field) {
    // The largest uint64_t has 20 digits.
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::string out(n > width ? 0 : static_cast<size_t>(width - n), ' ');
    while (n > 0)
        out.push_back(digits[--n]);
    text.replace(field, static_cast<size_t>(width), out);
}

}  // namespace kestrel
