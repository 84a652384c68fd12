#pragma once
// The 16-byte device configuration record that the serial line and printer devices exchange
// with the program, and the status bits those devices report.

#include <array>
#include <cstdint>

namespace kestrel {

struct SerialConfig {
    std::array<uint8_t, 16> bytes{};

    // Byte 1: input and output translations applied by the port.
    static constexpr uint8_t kStripInput = 0x01;
    static constexpr uint8_t kStripOutput = 0x02;
    static constexpr uint8_t kUpperInput = 0x04;
    static constexpr uint8_t kUpperOutput = 0x08;

    uint8_t translations() const { return bytes[1]; }
    uint16_t port_address() const { return static_cast<uint16_t>(bytes[2] | bytes[3] << 8); }
    void set_port_address(uint16_t a) {
        bytes[2] = static_cast<uint8_t>(a);
        bytes[3] = static_cast<uint8_t>(a >> 8);
    }
    uint8_t baud_code() const { return bytes[4]; }
    // Byte 6, the serial controller's mode byte: bits 7-6 stop bits (01 one, 10 one and a half,
    // 11 two), bit 5 even parity, bit 4 parity enable, bits 3-2 character length (11 eight bits).
    uint8_t format() const { return bytes[6]; }

    friend bool operator==(const SerialConfig&, const SerialConfig&) = default;
};

// Baud rate in bits per second for a baud code of byte 4; 0 for a code without a rate.
uint32_t baud_rate_for_code(uint8_t code);

// Status bits of line_status and printer_status.
constexpr uint8_t kStatusDeviceError = 0x01;
constexpr uint8_t kStatusInputWaiting = 0x40;
constexpr uint8_t kStatusOutputReady = 0x80;

}  // namespace kestrel
