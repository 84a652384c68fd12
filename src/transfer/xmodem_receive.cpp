// The Xmodem receiver: NAK (or, where the protocol asks for CRC, "C" a few times and then NAK)
// until the first block comes, then each block
// of 128 (SOH) or 1,024 bytes (STX) collected, judged by its CRC-16 (after "C") or its checksum
// (after NAK) and acknowledged; EOT ends the file. Silence is answered with NAK, and a sender
// that stops answering ends the receive with what arrived.
#include "core/program.h"
#include "transfer/crc16.h"
#include "transfer/transfer.h"
#include "transfer/transfer_texts.h"

namespace kestrel {

namespace {
// The requests for CRC blocks before the receiver falls back to checksum blocks, and the wait
// after each.
constexpr uint8_t kCrcRequests = 3;
constexpr int kCrcRequestSeconds = 3;
// The bytes of a block follow each other closely; a block that stops for this long has lost
// a byte on the line.
constexpr uint64_t kBlockSilenceUs = 1000000;
// A sender that sends its EOT once, and then nothing after the NAK that asks for it again,
// has ended the file.
constexpr uint64_t kLoneEotUs = 1000000;
constexpr uint64_t kWaitUs = kWaitSeconds * 1000000ull;
}  // namespace

void Transfer::xmodem_answer(uint8_t answer) {
    p_.line_out(answer);
    s_.answer_us = p_.machine().clock().now_us();
    s_.answer_fresh = true;
}

Flow Transfer::xmodem_await_block(uint8_t ch) {
    SetupRecord& rec = p_.record();
    if (ch == kCan) {
        // The sender gave up; one CAN alone may be noise.
        if (++s_.cans_seen >= 2) {
            s_.sender_heard = false;
            save_partial_file(PartialEnd::Cancelled);
        }
        return {ch};
    }
    s_.cans_seen = 0;
    const bool after_answer = s_.answer_fresh;
    s_.answer_fresh = false;
    if (ch == kSoh || ch == kStx) {
        rec.set_hook(Slot::send_gate, Routine::closed_gate);
        print_counter(p_, "Receiving Block ", s_.expect_block_no);
        s_.eot_pending = false;
        s_.sender_heard = true;
        s_.block_heard = true;
        s_.block_size = ch == kStx ? kXmodemLongBlock : 128;
        // The data, then the checksum or the CRC's two bytes.
        s_.chars_left = static_cast<uint16_t>(s_.block_size + (s_.crc ? 2 : 1));
        s_.record_buffer[0] = ch;
        s_.store_pos = 1;
        s_.block_byte_us = p_.machine().clock().now_us();
        rec.set_hook(Slot::receive_sink, Routine::xmodem_block_number);
    } else if (ch == kEot) {
        // A noisy line can make an EOT of any byte: the first is answered with NAK, and only
        // an EOT that answers that NAK ends the file (or silence after one that came as a
        // sender's own does, first after an answer).
        const bool between_files = protocol().batch && s_.expect_block_no == 0;
        if ((s_.eot_pending && after_answer) || between_files) {
            xmodem_answer(kAck);
            // An EOT again after the file has ended: the sender missed that ACK.
            if (between_files) {
                ymodem_ask(ymodem_request_char());
                return {ch};
            }
            if (protocol().batch) {
                ymodem_file_end();
                return {ch};
            }
            xmodem_end_receive();
        }
        s_.eot_pending = true;
        s_.eot_clean = after_answer;
        s_.eot_us = p_.machine().clock().now_us();
        rec.set_hook(Slot::send_gate, Routine::closed_gate);
        xmodem_answer(kNak);
    } else {
        s_.eot_pending = false;
    }
    return {ch};
}

void Transfer::block_byte(uint8_t ch) {
    s_.record_buffer[s_.store_pos++] = ch;
    s_.block_byte_us = p_.machine().clock().now_us();
}

Flow Transfer::xmodem_block_number(uint8_t ch) {
    block_byte(ch);
    p_.record().set_hook(Slot::receive_sink, Routine::xmodem_block_complement);
    return {ch};
}

Flow Transfer::xmodem_block_complement(uint8_t ch) {
    block_byte(ch);
    p_.record().set_hook(Slot::receive_sink, Routine::xmodem_block_data);
    return {ch};
}

Flow Transfer::xmodem_block_data(uint8_t ch) {
    block_byte(ch);
    if (--s_.chars_left > 0) return {ch};
    return judge_xmodem_block(ch);
}

// Once the sender has begun, nothing typed goes out, and the gate keeps the receive's time:
// a block that stops arriving lost a byte on the line and is asked for again, so that the
// sender's next byte cannot complete it and pass the checksum by chance; ten seconds without
// a block are answered with NAK; a lone EOT followed by silence ends the file. A stop key ends
// the receive at once.
Flow Transfer::closed_gate(uint8_t ch) {
    if (p_.keys().stop_typed != 0) finish_receive();
    const Routine sink = p_.record().hook(Slot::receive_sink);
    const bool in_block = sink == Routine::xmodem_block_number ||
                          sink == Routine::xmodem_block_complement ||
                          sink == Routine::xmodem_block_data;
    const uint64_t now = p_.machine().clock().now_us();
    Flow f{ch};
    if (in_block) {
        if (now - s_.block_byte_us > kBlockSilenceUs) {
            p_.print_text(kChecksumError);
            f = xmodem_nak(ch);
        }
    } else if (s_.eot_pending && s_.eot_clean && s_.answer_fresh && now - s_.eot_us >= kLoneEotUs) {
        xmodem_answer(kAck);
        if (!protocol().batch) xmodem_end_receive();
        ymodem_file_end();
    } else if (now - s_.answer_us >= kWaitUs) {
        f = xmodem_nak(ch);
    }
    if (f.entry != Entry::None) return f;
    return {ch, Entry::LoopTop};
}

Flow Transfer::judge_xmodem_block(uint8_t ch) {
    if (p_.keys().cancel_typed) save_partial_file(PartialEnd::Stopped);
    const uint8_t* b = s_.record_buffer.data();
    const uint8_t number = b[1];
    const uint8_t expected = static_cast<uint8_t>(s_.expect_block_no);
    const uint16_t size = s_.block_size;
    s_.not_expected = number != expected;
    uint8_t sum = 0;
    for (int i = 0; i < size; ++i) {
        s_.data_buffer[i] = b[3 + i];
        sum = static_cast<uint8_t>(sum + b[3 + i]);
    }
    s_.running_sum = sum;
    const bool check_right =
        s_.crc ? xmodem_crc16(b + 3, size) == (b[3 + size] << 8 | b[4 + size]) : sum == b[3 + size];
    // A block whose number and complement disagree was damaged like one with a wrong sum.
    if (!check_right || b[2] != static_cast<uint8_t>(255 - number)) {
        p_.print_text(kChecksumError);
        return xmodem_nak(ch);
    }
    const bool batch = protocol().batch;
    if (batch && s_.expect_block_no == 0) {
        // Block 0 is awaited: a block of another number is no file's start.
        if (number != 0) return xmodem_nak(ch);
        ymodem_take_header(ch);
        return {ch};
    }
    if (!s_.not_expected) {
        ++s_.expect_block_no;
        for (int i = 0; i < size; ++i) {
            // A Ymodem file ends where block 0 said, within its last block.
            if (s_.size_known && s_.file_left-- == 0) {
                s_.file_left = 0;
                break;
            }
            put_file_byte(s_.data_buffer[i]);
        }
    } else if (number != static_cast<uint8_t>(expected - 1) || protocol().stream) {
        // Neither the block expected nor a repeat of the last: blocks have been lost and the
        // file cannot be whole. A streaming sender repeats nothing.
        s_.failure = PartialEnd::Missing;
        p_.jump(Entry::NoAckAbort);
    }
    p_.record().set_hook(Slot::receive_sink, Routine::xmodem_await_block);
    if (protocol().stream) return {ch};
    xmodem_answer(kAck);
    // Block 0 again: the sender missed its ACK, and then waits to be asked for block 1.
    if (batch && s_.not_expected && number == 0) ymodem_ask(ymodem_request_char());
    return {ch};
}

Flow Transfer::xmodem_nak(uint8_t ch) {
    s_.xon_wait_count = 0;
    if (protocol().batch) {
        // Until a block comes, a Ymodem receiver asks with "C" (or "G"): quickly at first, then
        // at the pace of the NAKs.
        if (!s_.block_heard) {
            const bool early = s_.crc_requests < kCrcRequests;
            if (early) ++s_.crc_requests;
            s_.crc = true;
            xmodem_answer(ymodem_request_char());
            p_.set_deadline(early ? kCrcRequestSeconds : kWaitSeconds);
            if (!early && --s_.retries_left == 0) return {ch, Entry::NoAckAbort};
            p_.record().set_hook(Slot::receive_sink, Routine::xmodem_await_block);
            return {ch};
        }
        // A streaming sender cannot send a block again: the receive ends with what arrived.
        if (protocol().stream) {
            s_.failure = PartialEnd::Errors;
            return {ch, Entry::NoAckAbort};
        }
    }
    // Before the first block the receiver asks for CRC blocks, and then falls back to checksum
    // blocks, as the published protocol has it; a "C" is no NAK of the ten.
    if (protocol().ask_crc && !s_.sender_heard && s_.crc_requests < kCrcRequests) {
        ++s_.crc_requests;
        s_.crc = true;
        xmodem_answer('C');
        p_.set_deadline(kCrcRequestSeconds);
        p_.record().set_hook(Slot::receive_sink, Routine::xmodem_await_block);
        return {ch};
    }
    if (!s_.sender_heard)
        s_.crc = false;
    else
        ++p_.machine().progress().retries;
    xmodem_answer(kNak);
    p_.set_deadline(kWaitSeconds);
    if (--s_.retries_left == 0) return {ch, Entry::NoAckAbort};
    p_.record().set_hook(Slot::receive_sink, Routine::xmodem_await_block);
    return {ch};
}

void Transfer::xmodem_end_receive() {
    SetupRecord& rec = p_.record();
    p_.apply_echo_display();
    rec[Field::send_linefeeds_now] = rec[Field::send_linefeeds];
    p_.keys().cancel_typed = false;
    save_received_file();
}

}  // namespace kestrel
