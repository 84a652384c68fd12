#pragma once
// The host's side of an Intel-hex or S-record transfer: records made and read as the standard
// tools do.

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

// One S-record: "S" T CC AAAA.. data SS, without the line end; the address has the bytes of
// the type (2 for S0, S1, S5 and S9; 3 for S2, S6 and S8; 4 for S3 and S7).
inline std::string s_record(int type, uint32_t address, const std::string& data) {
    const int address_bytes = (type == 2 || type == 6 || type == 8) ? 3
                              : (type == 3 || type == 7)            ? 4
                                                                    : 2;
    std::string bytes(1, static_cast<char>(address_bytes + data.size() + 1));
    for (int shift = 8 * (address_bytes - 1); shift >= 0; shift -= 8)
        bytes += static_cast<char>(address >> shift);
    bytes += data;
    uint8_t sum = 0;
    std::string r = "S" + std::to_string(type);
    for (char c : bytes) {
        r += hex_byte(static_cast<uint8_t>(c));
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    }
    return r + hex_byte(static_cast<uint8_t>(0xFF - sum));
}

// Records the program sends, each answered with ACK (or what `answer` says; 0 for nothing).
// `mark` starts a record: ":" for Intel-hex, "S" for S-records.
class HexReceiverPeer {
  public:
    explicit HexReceiverPeer(char mark = ':') : mark_(mark) {}

    std::string feed(const std::string& bytes) {
        std::string out;
        for (char c : bytes) {
            if (c == mark_) {
                line_ = std::string(1, mark_);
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
    char mark_;
    std::string line_;
};

}  // namespace kestrel::testing
