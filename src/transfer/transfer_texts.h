#pragma once
// Texts and a small printer that the senders and receivers share.

#include <cstdint>

#include "core/program.h"
#include "platform/ascii.h"

namespace kestrel {

// Files move in records of this size.
constexpr uint16_t kRecord = 128;

constexpr const char kRetransmission[] = "\r\nRe-transmission required.\r\n";
constexpr const char kChecksumError[] = "\r\nCHECKSUM ERROR\r\n";

// The ends of a receive that keep only part of the file.
inline const char* partial_text(PartialEnd why) {
    switch (why) {
        case PartialEnd::Stopped:
            return "\r\nTransmission stopped . . . Partial file saved\r\n\n";
        case PartialEnd::Cancelled:
            return "\r\nCancelled by the External Computer . . . Partial file saved\r\n\n";
        case PartialEnd::Errors:
            return "\r\nToo many errors . . . Partial file saved\r\n\n";
        case PartialEnd::Missing:
            break;
    }
    return "\r\nData missing . . . Partial file saved\r\n\n";
}

// "Sending Block" and its number, right-aligned in four columns (more digits widen the field),
// then CR, so that each number overwrites the last.
inline void print_counter(Program& p, const char* label, uint32_t n) {
    char digits[10];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    p.print_text(label);
    for (int pad = 4 - k; pad > 0; --pad)
        p.machine().con_put(' ');
    while (k > 0)
        p.machine().con_put(static_cast<uint8_t>(digits[--k]));
    p.machine().con_put('\r');
}

}  // namespace kestrel
