#pragma once
// The CRC-16 of Xmodem's CRC blocks: CCITT, polynomial 1021h, starting at 0, sent high byte
// first.

#include <cstddef>
#include <cstdint>

namespace kestrel {

constexpr uint16_t xmodem_crc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc = static_cast<uint16_t>(crc ^ (p[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

}  // namespace kestrel
