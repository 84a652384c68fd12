#pragma once
// The line settings the setup screen offers, as the setup file keeps their choices: the baud
// codes of the eight rates, the parity and stop bit fields of the mode byte; and the settings of
// a run given on kestrel's command line, which stand over the setup file's choices as if they
// had been made on the setup screen.

#include <array>
#include <cstdint>
#include <optional>

namespace kestrel {

// SerialConfig byte 4 for each Baud Rate choice: 110, 300, 600, 1200, 2400, 4800, 9600, 19.2.
constexpr std::array<uint8_t, 8> kBaudChoiceCodes = {0x03, 0x06, 0x07, 0x08,
                                                     0x0B, 0x0C, 0x0D, 0x0E};
constexpr uint8_t kDefaultBaudChoice = 1;  // 300
// Bits 5-2 of byte 6 for each Parity choice (None, Even, Odd), bits 7-6 for each Number of Stop
// Bits choice (1, 1.5, 2).
constexpr std::array<uint8_t, 3> kParityChoiceBits = {0x0C, 0x38, 0x18};
constexpr std::array<uint8_t, 3> kStopBitsChoiceBits = {0x40, 0x80, 0xC0};

// The Baud Rate choice of a rate in bits per second; none for a rate the program does not offer.
std::optional<uint8_t> baud_choice_for_rate(uint32_t rate);

enum class LineParity : uint8_t { None, Even, Odd };  // in the order of the Parity choices

struct StartLine {
    // A rate the program does not offer stands as the default choice; the serial device runs
    // at the rate itself (the machine keeps it).
    std::optional<uint32_t> rate = std::nullopt;
    std::optional<uint8_t> data_bits = std::nullopt;  // 7 or 8
    std::optional<LineParity> parity = std::nullopt;
    std::optional<uint8_t> stop_bits = std::nullopt;  // 1 or 2
    bool any() const { return rate || data_bits || parity || stop_bits; }
};

}  // namespace kestrel
