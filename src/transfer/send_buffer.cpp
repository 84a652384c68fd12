// The bytes of a file being sent: read in 128-byte records into the transfer buffer and handed
// out one at a time, to the ASCII sender as the send stage's character and to the Xmodem and
// Intel-hex builders.
#include <utility>

#include "core/program.h"
#include "transfer/transfer.h"
#include "transfer/transfer_texts.h"

namespace kestrel {

void Transfer::fill_send_buffer() {
    p_.delay(4);
    for (uint32_t position = 0; position < s_.buffer_limit; position += kRecord) {
        const uint16_t count = p_.files().read_record(static_cast<uint16_t>(position));
        if (count < kRecord) {
            s_.data_end = static_cast<uint16_t>(position + count);
            s_.data_end_known = true;
            break;
        }
    }
    s_.buffer_pos = 0;
}

int Transfer::next_file_byte() {
    if (s_.data_end_known && s_.buffer_pos == s_.data_end) {
        p_.files().close_file();
        return -1;
    }
    const uint8_t b = buffer()[s_.buffer_pos++];
    if (s_.buffer_pos == s_.buffer_limit) fill_send_buffer();
    if (p_.keys().stop_typed != 0) {
        p_.files().close_file();
        return -1;
    }
    ++p_.machine().progress().bytes;
    return b;
}

Flow Transfer::get_file_byte(uint8_t ch) {
    if (!protocol().text_file) {
        const int b = next_file_byte();
        return b < 0 ? end_send(ch) : Flow{static_cast<uint8_t>(b)};
    }
    const SetupRecord& rec = p_.record();
    for (;;) {
        if (s_.data_end_known && s_.buffer_pos == s_.data_end) return end_send(ch);
        uint8_t b = buffer()[s_.buffer_pos++];
        if (s_.buffer_pos == s_.buffer_limit) fill_send_buffer();
        if (b == kSub) return end_send(ch);
        // The LF of a CR LF pair is not sent. A text file of this system ends its lines with LF
        // alone: such an LF goes out as the CR that ends the line.
        const bool after_cr = std::exchange(s_.after_cr, b == kCr);
        if (b == kLf) {
            if (after_cr) continue;
            b = kCr;
        }
        if (b == kCr && rec[Field::echo_mode] == 0 && rec[Field::ack_enabled]) {
            s_.awaiting_ack = true;
            arm_ack_wait();
        }
        if (p_.keys().stop_typed != 0) return end_send(ch);
        ++p_.machine().progress().bytes;
        return {b};
    }
}

}  // namespace kestrel
