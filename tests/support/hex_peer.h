#pragma once
// The host's side of an Intel-hex transfer: records made and read as the standard tools do.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrel::testing {

inline std::string hex_byte(uint8_t b) {
    const char* digits = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 0x0F]};
}

// One record: ":" LL AAAA TT data CC, without the line end.
inline std::string hex_record(uint8_t type, uint16_t address, const std::string& data) {
    uint8_t sum = static_cast<uint8_t>(data.size() + (address >> 8) + (address & 0xFF) + type);
    std::string r = ":" + hex_byte(static_cast<uint8_t>(data.size())) + hex_byte(address >> 8) +
                    hex_byte(address & 0xFF) + hex_byte(type);
    for (char c : data) {
        r += hex_byte(static_cast<uint8_t>(c));
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    }
    return r + hex_byte(static_cast<uint8_t>(256 - sum));
}

// Records the program sends, each answered with ACK (or what `answer` says; 0 for nothing).
class HexReceiverPeer {
  public:
    std::string feed(const std::string& bytes) {
        std::string out;
        for (char c : bytes) {
            if (c == ':') {
                line_ = ":";
            } else if (!line_.empty() && c == '\r') {
                records.push_back(line_);
                line_.clear();
                const char a = answer ? answer(records.back(), records.size()) : '\x06';
                if (a) out += a;
            } else if (!line_.empty()) {
                line_ += c;
            }
        }
        return out;
    }

    std::function<char(const std::string& record, size_t count)> answer;
    std::vector<std::string> records;

  private:
    std::string line_;
};

}  // namespace kestrel::testing
