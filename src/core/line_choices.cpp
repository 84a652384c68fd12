/*
 * Finds the Baud Rate choice for a rate by decoding each offered code; 1200 gives choice 3.
 */
#include "core/line_choices.h"

#include "platform/serial_config.h"

namespace kestrel {

std::optional<uint8_t> baud_choice_for_rate(uint32_t rate) {
    for (size_t i = 0; i < kBaudChoiceCodes.size(); ++i)
        if (baud_rate_for_code(kBaudChoiceCodes[i]) == rate) return static_cast<uint8_t>(i);
    return std::nullopt;
}

}  // namespace kestrel
