/*
 * Walks the text once, byte by byte, and appends to `keys` without clearing it, so keys already
 * waiting there stay in front.
 */
#include "ui/pasted_keys.h"

#include <cstdint>

namespace kestrel {

void pasted_keys(std::string_view text, std::string& keys) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b == '\r' || b == '\n') {
            keys += '\r';
            // The LF is skipped, or CR LF would give two RETURNs.
            if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (b == '\t' || (b >= 0x20 && b < 0x7F)) {
            keys += static_cast<char>(b);
        }
    }
}

}  // namespace kestrel
