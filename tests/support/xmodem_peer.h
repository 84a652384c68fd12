#pragma once
// The host's side of an Xmodem transfer (checksum or CRC blocks, 128 or 1,024 bytes), fed with
// what the program sends and answering as a plain Xmodem receiver or sender would, with faults
// a test can ask for.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "transfer/crc16.h"

namespace kestrel::testing {

constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;
constexpr char kEot = 0x04;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kCan = 0x18;

inline uint8_t xmodem_sum(const std::string& data) {
    uint8_t sum = 0;
    for (char c : data)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    return sum;
}

// A block of `size` bytes (128 with SOH, 1,024 with STX), its data filled up with SUB, with
// the checksum or the CRC-16.
inline std::string xmodem_block(uint8_t number, std::string data, bool crc = false,
                                size_t size = 128) {
    data.resize(size, '\x1A');
    std::string b;
    b += size == 128 ? kSoh : kStx;
    b += static_cast<char>(number);
    b += static_cast<char>(255 - number);
    b += data;
    if (crc) {
        const uint16_t c = xmodem_crc16(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        b += static_cast<char>(c >> 8);
        b += static_cast<char>(c & 0xFF);
    } else {
        b += static_cast<char>(xmodem_sum(data));
    }
    return b;
}

// Receives blocks from the program. The answer to each complete block is ACK unless
// `answer` says otherwise (given the block number and how often it came).
class XmodemReceiverPeer {
  public:
    // What arrived, and the answer to send back now.
    std::string feed(const std::string& bytes) {
        in_ += bytes;
        std::string out;
        for (;;) {
            while (!in_.empty() && in_[0] != kSoh && in_[0] != kStx && in_[0] != kEot) {
                stray += in_[0];
                in_.erase(0, 1);
            }
            if (in_.empty()) break;
            if (in_[0] == kEot) {
                in_.erase(0, 1);
                ++eots;
                out += eot_answer ? eot_answer(eots) : kAck;
                if (out.back() == kAck) done = true;
                continue;
            }
            const size_t size = in_[0] == kStx ? 1024 : 128;
            const size_t length = 3 + size + (crc ? 2 : 1);
            if (in_.size() < length) break;
            const std::string block = in_.substr(0, length);
            in_.erase(0, length);
            blocks.push_back(block);
            const uint8_t number = static_cast<uint8_t>(block[1]);
            const int seen = ++times_[number];
            const char a = answer ? answer(number, seen) : kAck;
            if (a == kAck && number == static_cast<uint8_t>(expected_)) {
                data += block.substr(3, size);
                ++expected_;
            }
            if (a) out += a;
        }
        return out;
    }

    std::function<char(uint8_t number, int seen)> answer;
    std::function<char(int seen)> eot_answer;
    bool crc = false;                 // the blocks carry a CRC: the receiver asked with "C"
    std::vector<std::string> blocks;  // every block as it came, repeats included
    std::string data;                 // the data of the blocks acknowledged in order
    std::string stray;                // bytes outside blocks
    int eots = 0;
    bool done = false;

  private:
    std::string in_;
    std::map<uint8_t, int> times_;
    unsigned expected_ = 1;
};

// Sends `file` to the program once it asks with NAK (checksum blocks) or "C" (CRC blocks, and
// 1,024-byte blocks where `long_blocks` and at least that much is left); `block_bytes` may alter
// a block as it is sent (given its number and the how-manieth sending).
class XmodemSenderPeer {
  public:
    explicit XmodemSenderPeer(std::string file) : file_(std::move(file)) {}

    std::string feed(const std::string& bytes) {
        std::string out;
        for (char c : bytes) {
            answers += c;
            if (done) continue;
            const bool request = !started_ && (c == kNak || (c == 'C' && answers_crc));
            if (request || (started_ && (c == kNak || c == kAck))) {
                if (request) crc = c == 'C';
                if (c == kAck) {
                    if (sending_eot_) {
                        done = true;
                        continue;
                    }
                    // An ACK lost on the line: the block goes out again, as after a time-out.
                    if (!(lose_ack && lose_ack(next_, sendings_[next_]))) {
                        offset_ += size_;
                        ++next_;
                    }
                }
                started_ = true;
                out += next_piece();
            } else if (c == kCan) {
                cancelled = true;
            }
        }
        return out;
    }

    std::function<std::string(size_t number, int sending, std::string block)> block_bytes;
    std::function<bool(size_t number, int sending)> lose_ack;
    // The EOT goes out once: a NAK after it gets nothing, as from many small senders.
    bool single_eot = false;
    bool long_blocks = false;
    bool answers_crc = true;  // false: a sender of checksum blocks alone, deaf to "C"
    bool crc = false;         // the receiver asked for CRC blocks
    std::string answers;      // every byte the program sent
    bool done = false;
    bool cancelled = false;

  private:
    std::string next_piece() {
        // An empty file still goes out as one block of SUB.
        if (offset_ >= file_.size() && !(file_.empty() && next_ == 1)) {
            if (sending_eot_ && single_eot) return "";
            sending_eot_ = true;
            return std::string(1, kEot);
        }
        size_ = long_blocks && crc && file_.size() - offset_ >= 1024 ? 1024 : 128;
        std::string block =
            xmodem_block(static_cast<uint8_t>(next_),
                         file_.substr(std::min(offset_, file_.size()), size_), crc, size_);
        const int sending = ++sendings_[next_];
        return block_bytes ? block_bytes(next_, sending, block) : block;
    }

    std::string file_;
    size_t offset_ = 0;  // of the block in hand
    size_t size_ = 128;
    size_t next_ = 1;
    bool started_ = false;
    bool sending_eot_ = false;
    std::map<size_t, int> sendings_;
};

}  // namespace kestrel::testing
