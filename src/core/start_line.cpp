// The line settings given for a run on kestrel's command line stand as if they had been chosen
// on the setup screen: the choice bytes and the configuration's baud code and mode byte change
// together, and the line gets the configuration. A rate the program does not offer stands as the
// default choice, which is what a save keeps; the machine's serial device runs at the rate
// itself.
#include "core/program.h"

namespace kestrel {

namespace {
constexpr int kConfigBaud = 4;
constexpr int kConfigFormat = 6;
constexpr uint8_t kLengthBits = 0x0C;  // bits 3-2 of the mode byte: 11 eight bits, 10 seven
}  // namespace

void Program::apply_start_line() {
    const StartLine& s = start_line_;
    if (s.rate) {
        const uint8_t choice = baud_choice_for_rate(*s.rate).value_or(kDefaultBaudChoice);
        rec_[Field::baud_option] = choice;
        rec_[Field::baud_applied] = choice;
        rec_.serial_config_byte(kConfigBaud) = kBaudChoiceCodes[choice];
    }
    uint8_t& format = rec_.serial_config_byte(kConfigFormat);
    if (s.parity) {
        const auto choice = static_cast<uint8_t>(*s.parity);
        rec_[Field::parity_option] = choice;
        format = static_cast<uint8_t>((format & 0xC3) | kParityChoiceBits[choice]);
    }
    if (s.data_bits)
        format = static_cast<uint8_t>((format & ~kLengthBits) | (*s.data_bits == 8 ? 0x0C : 0x08));
    if (s.stop_bits) {
        const uint8_t choice = *s.stop_bits == 2 ? 2 : 0;
        rec_[Field::stop_bits_option] = choice;
        format = static_cast<uint8_t>((format & 0x3F) | kStopBitsChoiceBits[choice]);
    }
    apply_serial_config();
}

}  // namespace kestrel
