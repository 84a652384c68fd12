// The Xmodem sender: numbered blocks of 128 bytes (or of 1,024 where the protocol sends long
// blocks) with a one-byte checksum, or a CRC-16 when the
// receiver asks for it with "C", each sent byte by byte and acknowledged by the host before the
// next; EOT after the last.
#include <utility>

#include "core/program.h"
#include "transfer/crc16.h"
#include "transfer/transfer.h"
#include "transfer/transfer_texts.h"

namespace kestrel {

namespace {
constexpr uint8_t kEotText[1] = {kEot};
constexpr int kBlockOneWaitSeconds = 1;
}  // namespace

void Transfer::send_text(const uint8_t* start, const uint8_t* end) {
    s_.record_pos = start;
    s_.record_start = start;
    s_.record_end = end;
}

// The next byte of the file for a block: from the bytes read ahead, else from the file; -1
// once the file has ended.
int Transfer::xmodem_data_byte() {
    if (s_.tail_pos != s_.tail_end) return s_.data_buffer[s_.tail_pos++];
    return s_.tail_final ? -1 : next_file_byte();
}

void Transfer::build_xmodem_block() {
    print_counter(p_, "Sending Block ", s_.send_block_no);
    s_.retries_left = 10;
    s_.header_in_hand = false;
    // A long block goes out only when the file fills it; the bytes of one it cannot fill go
    // in short blocks.
    uint16_t size = 128;
    const uint16_t long_size = protocol().send_block;
    if (long_size > 128 && s_.tail_pos == s_.tail_end && !s_.tail_final) {
        uint16_t n = 0;
        for (int c; n < long_size && (c = next_file_byte()) >= 0;)
            s_.data_buffer[n++] = static_cast<uint8_t>(c);
        if (n == long_size)
            size = long_size;
        else
            s_.tail_final = true;
        s_.tail_pos = 0;
        s_.tail_end = n;
    }
    uint8_t sum = 0;
    uint8_t* b = s_.record_buffer.data();
    b[0] = size == 128 ? kSoh : kStx;
    b[1] = static_cast<uint8_t>(s_.send_block_no);
    b[2] = static_cast<uint8_t>(255 - b[1]);
    int i = 0;
    for (; i < size; ++i) {
        const int c = xmodem_data_byte();
        if (c < 0) {
            s_.end_state = 1;
            break;
        }
        b[3 + i] = static_cast<uint8_t>(c);
        sum = static_cast<uint8_t>(sum + c);
    }
    // The last short block of a file sent in long blocks ends it where the file ends; a Ymodem
    // file, whose size block 0 gave, ends with its last byte, never with a block of SUB alone.
    if (s_.tail_final && s_.tail_pos == s_.tail_end && i == size) s_.end_state = 1;
    if (protocol().batch && !file_data_left()) s_.end_state = 1;
    for (; i < size; ++i) {
        b[3 + i] = kSub;
        sum = static_cast<uint8_t>(sum + kSub);
    }
    s_.running_sum = sum;
    s_.block_size = size;
    ++s_.send_block_no;
    put_block_check();
}

// Bytes of the file remain to be sent: read ahead, or still in the file.
bool Transfer::file_data_left() const {
    if (s_.tail_pos != s_.tail_end) return true;
    return !s_.tail_final && !(s_.data_end_known && s_.buffer_pos == s_.data_end) &&
           p_.files().file_open();
}

// Block 1 of a Ymodem file, or the EOT at once for an empty one.
void Transfer::build_first_data_block() {
    if (file_data_left()) return build_xmodem_block();
    s_.header_in_hand = false;
    s_.end_state = 0xFF;
    send_text(kEotText, kEotText + 1);
}

// The block's check after its data, as the receiver asked for it: the checksum, or the CRC-16
// high byte first.
void Transfer::put_block_check() {
    uint8_t* b = s_.record_buffer.data();
    uint8_t* check = b + 3 + s_.block_size;
    if (s_.crc) {
        const uint16_t crc = xmodem_crc16(b + 3, s_.block_size);
        check[0] = static_cast<uint8_t>(crc >> 8);
        check[1] = static_cast<uint8_t>(crc);
        send_text(b, check + 2);
    } else {
        check[0] = s_.running_sum;
        send_text(b, check + 1);
    }
    s_.sent_start = s_.record_start;
    s_.sent_end = s_.record_end;
}

// The receiver asks for the first block with "C": it wants CRC blocks, and block 1, built with
// a checksum at the start, gets a CRC instead. The request counts as a NAK would.
bool Transfer::xmodem_crc_request(uint8_t ch) {
    if (protocol().batch) return ymodem_request(ch);
    if (ch != 'C' || s_.send_block_no != 2 || s_.record_start != s_.record_buffer.data())
        return false;
    if (!s_.crc) {
        s_.crc = true;
        put_block_check();
    }
    return true;
}

Flow Transfer::xmodem_send_start(uint8_t ch) {
    if (protocol().batch) return ymodem_send_start(ch);
    build_xmodem_block();
    p_.record().set_hook(Slot::send_source, Routine::xmodem_send_source);
    p_.line_out(kNak);
    s_.awaiting_ack = true;
    arm_ack_wait();
    return {ch, Entry::LoopTop};
}

Flow Transfer::xmodem_send_source(uint8_t ch) {
    if (!s_.record_pos) {
        // Block 1 of a Ymodem file waits for the receiver's request, as block 0 did, but for a
        // second only: some receivers (U-Boot's loady) acknowledge block 0 and then wait for
        // block 1 without asking for it until their own time-out.
        if (std::exchange(s_.request_after_ack, false)) {
            build_first_data_block();
            await_request();
            p_.set_deadline(kBlockOneWaitSeconds);
            return {ch, Entry::LoopTop};
        }
        build_xmodem_block();
    }
    const bool eot = s_.record_start == kEotText;
    if (s_.record_pos == s_.record_start) {
        // The EOT gets tries of its own when it first goes out.
        if (eot && s_.sent_start != kEotText) s_.retries_left = 10;
        s_.sent_start = s_.record_start;
        s_.sent_end = s_.record_end;
    }
    const uint8_t c = *s_.record_pos++;
    if (s_.record_pos != s_.record_end) return {c};
    s_.record_pos = nullptr;
    if (s_.header_in_hand) {
        ymodem_header_sent();
        return {c};
    }
    if (s_.streaming && !eot) {
        // Ymodem-G: the next block follows at once, and the EOT after the last.
        if (p_.keys().cancel_typed || s_.end_state != 0) queue_eot();
        return {c};
    }
    s_.awaiting_ack = true;
    arm_ack_wait();
    if (!eot) {
        // After the last data block, or when CTRL-X was typed, the EOT follows once this block
        // is acknowledged; a re-sent last block is followed by it again.
        if (p_.keys().cancel_typed || s_.end_state != 0) queue_eot();
    } else {
        // The EOT is out: its ACK ends the send. A NAK or silence sends it again, so that an
        // EOT lost on the line or doubted by the receiver does not hold the send for ever.
        p_.record().set_hook(Slot::send_source, Routine::end_send);
    }
    return {c};
}

// The EOT goes out after the block just sent. CTRL-X typed also ends a batch after this file.
void Transfer::queue_eot() {
    if (p_.keys().cancel_typed) batch_next_ = batch_names_.size();
    s_.end_state = 0xFF;
    p_.keys().cancel_typed = false;
    send_text(kEotText, kEotText + 1);
}

Flow Transfer::xmodem_first_retry(uint8_t ch) {
    p_.record().set_hook(Slot::retry_action, Routine::xmodem_retry);
    return resend_last(ch, Routine::xmodem_send_source);
}

Flow Transfer::xmodem_retry(uint8_t ch) {
    p_.print_text(kRetransmission);
    return resend_last(ch, Routine::xmodem_send_source);
}

// The block, record or closing text whose sending began last goes out again from its start.
Flow Transfer::resend_last(uint8_t ch, Routine source) {
    if (--s_.retries_left == 0) return {ch, Entry::NoAckAbort};
    // A Ymodem receiver's request for a block is no retry.
    if (!std::exchange(s_.await_request, false)) ++p_.machine().progress().retries;
    send_text(s_.sent_start, s_.sent_end);
    p_.record().set_hook(Slot::send_source, source);
    s_.awaiting_ack = false;
    release_wait();
    return {ch};
}

}  // namespace kestrel
