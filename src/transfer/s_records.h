#pragma once
// S-records, the Motorola format of hexadecimal records: the address sizes of their types.

#include <cstdint>

namespace kestrel {

// The address bytes of the S-records that send a file of `size` bytes from address 0: the
// fewest that hold its last address (S1 2 bytes, S2 3, S3 4).
constexpr uint8_t s_record_address_bytes(uint32_t size) {
    if (size <= 0x10000) return 2;
    if (size <= 0x1000000) return 3;
    return 4;
}

// The address bytes of a received record of type `type` (0 to 9): the header's, the data
// records', the counts' and the ends'; 0 for the reserved S4, whose bytes are read as none.
constexpr uint8_t s_record_type_address_bytes(uint8_t type) {
    constexpr uint8_t kBytes[] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
    return type < sizeof kBytes ? kBytes[type] : 0;
}

}  // namespace kestrel
