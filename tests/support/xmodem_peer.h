#pragma once
// The host's side of an Xmodem transfer (checksum or CRC blocks, 128 or 1,024 bytes), fed with
// what the program sends and answering as a plain Xmodem receiver or sender would, with faults
// a test can ask for.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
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

// Block 0 of a Ymodem batch: the name as the sender gives it, NUL, then `fields` ("size time
// mode"), the rest NUL; the name empty for the end of the batch. Long ones take 1,024 bytes.
inline std::string ymodem_header(const std::string& name, const std::string& fields = "") {
    std::string data = name;
    if (!name.empty()) data += '\0' + fields;
    const size_t size = data.size() < 128 ? 128 : 1024;
    data.resize(size, '\0');
    return xmodem_block(0, data, true, size);
}

// A file of a Ymodem batch as a sender gives it: block 0 (name and fields as sent) and data.
struct YmodemFile {
    std::string name;
    std::string fields;
    std::string data;
};

// Sends a batch to the program as lrzsz's sb does: each block 0 when asked with "C" (or "G"),
// block 1 when asked again after its ACK, 1,024-byte blocks (128 for the tail, SUB-padded),
// EOT until acknowledged, and the empty block 0 at the end. Streams its data blocks to a
// receiver that asks with "G". `block_bytes` may alter a block as it is sent (given the file,
// its number and the how-manieth sending).
class YmodemSenderPeer {
  public:
    explicit YmodemSenderPeer(std::vector<YmodemFile> files) : files_(std::move(files)) {}

    std::string feed(const std::string& bytes) {
        std::string out;
        for (char c : bytes) {
            answers += c;
            if (c == kCan) cancelled = true;
            if (done || cancelled) continue;
            const bool request = c == 'C' || c == 'G';
            switch (stage_) {
                case Stage::AwaitHeaderRequest:
                    if (!request) break;
                    streaming = c == 'G';
                    out += send_header();
                    break;
                case Stage::AwaitHeaderAck:
                    if (c == kAck || (streaming && request)) {
                        if (file_ == files_.size()) {
                            done = true;
                            break;
                        }
                        stage_ = Stage::AwaitDataRequest;
                        if (streaming) out += start_data();
                    } else if (c == kNak || request) {
                        out += send_header();
                    }
                    break;
                case Stage::AwaitDataRequest:
                    if (request) out += start_data();
                    break;
                case Stage::Data:
                    if (c == kAck) {
                        offset_ += size_;
                        ++next_;
                        out += next_piece();
                    } else if (c == kNak) {
                        out += piece_again();
                    }
                    break;
                case Stage::Eot:
                    if (c == kAck) {
                        ++file_;
                        stage_ = Stage::AwaitHeaderRequest;
                    } else if (c == kNak) {
                        out += kEot;
                    }
                    break;
            }
        }
        return out;
    }

    std::function<std::string(size_t file, size_t number, int sending, std::string block)>
        block_bytes;
    std::string answers;  // every byte the program sent
    bool streaming = false;
    bool done = false;
    bool cancelled = false;

  private:
    enum class Stage { AwaitHeaderRequest, AwaitHeaderAck, AwaitDataRequest, Data, Eot };

    std::string send_header() {
        stage_ = Stage::AwaitHeaderAck;
        if (file_ == files_.size()) return ymodem_header("");
        return alter(0, ymodem_header(files_[file_].name, files_[file_].fields));
    }
    std::string start_data() {
        stage_ = Stage::Data;
        offset_ = 0;
        next_ = 1;
        if (!streaming) return next_piece();
        std::string all;
        while (stage_ == Stage::Data) {
            all += next_piece();
            offset_ += size_;
            ++next_;
        }
        return all;
    }
    std::string next_piece() {
        const std::string& data = files_[file_].data;
        if (offset_ >= data.size()) {
            stage_ = Stage::Eot;
            return std::string(1, kEot);
        }
        size_ = data.size() - offset_ >= 1024 ? 1024 : 128;
        return alter(next_, xmodem_block(static_cast<uint8_t>(next_), data.substr(offset_, size_),
                                         true, size_));
    }
    std::string piece_again() {
        if (offset_ >= files_[file_].data.size()) return std::string(1, kEot);
        return next_piece();
    }
    std::string alter(size_t number, std::string block) {
        const int sending = ++sendings_[{file_, number}];
        return block_bytes ? block_bytes(file_, number, sending, block) : block;
    }

    std::vector<YmodemFile> files_;
    Stage stage_ = Stage::AwaitHeaderRequest;
    size_t file_ = 0;
    size_t offset_ = 0;
    size_t size_ = 128;
    size_t next_ = 1;
    std::map<std::pair<size_t, size_t>, int> sendings_;
};

// Receives a batch from the program as lrzsz's rb does: asks with `request` ("C", or "G" for
// streamed data), acknowledges block 0 and asks again, acknowledges each data block (none when
// streaming), answers the first EOT of each file with NAK and the second with ACK, asks for
// the next block 0, and acknowledges the empty one. Each file's block 0 and data are kept.
class YmodemReceiverPeer {
  public:
    explicit YmodemReceiverPeer(char request = 'C') : request_(request) {}

    // What arrived, and the answer to send back now; `start` gives the first request.
    std::string start() { return std::string(1, request_); }

    std::string feed(const std::string& bytes) {
        in_ += bytes;
        std::string out;
        for (;;) {
            while (!in_.empty() && in_[0] != kSoh && in_[0] != kStx && in_[0] != kEot) {
                stray += in_[0];
                in_.erase(0, 1);
            }
            if (in_.empty() || done) break;
            if (in_[0] == kEot) {
                in_.erase(0, 1);
                if (++eots_ == 1) {
                    out += kNak;
                    continue;
                }
                eots_ = 0;
                out += kAck;
                out += request_;
                in_header_ = true;
                continue;
            }
            const size_t size = in_[0] == kStx ? 1024 : 128;
            if (in_.size() < 3 + size + 2) break;
            const std::string block = in_.substr(0, 3 + size + 2);
            in_.erase(0, 3 + size + 2);
            blocks.push_back(block);
            const std::string data = block.substr(3, size);
            const uint16_t crc =
                xmodem_crc16(reinterpret_cast<const uint8_t*>(data.data()), data.size());
            if (static_cast<uint8_t>(block[3 + size]) != crc >> 8 ||
                static_cast<uint8_t>(block[4 + size]) != (crc & 0xFF)) {
                bad_blocks++;
                out += kNak;
                continue;
            }
            if (in_header_) {
                in_header_ = false;
                if (data[0] == '\0') {
                    done = true;
                    out += kAck;
                    break;
                }
                headers.push_back(data);
                files.emplace_back();
                out += kAck;
                if (asks_after_header) out += request_;
                continue;
            }
            files.back() += data;
            if (request_ != 'G') out += kAck;
        }
        return out;
    }

    // false: block 0 is acknowledged, and block 1 awaited without a request, as U-Boot does.
    bool asks_after_header = true;
    std::vector<std::string> headers;  // the data of each file's block 0
    std::vector<std::string> files;    // the data blocks of each file, SUB padding and all
    std::vector<std::string> blocks;   // every block as it came
    std::string stray;
    int bad_blocks = 0;
    bool done = false;

  private:
    char request_;
    std::string in_;
    bool in_header_ = true;
    int eots_ = 0;
};

}  // namespace kestrel::testing
