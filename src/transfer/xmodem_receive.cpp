// The Xmodem receiver: NAK until the first block comes, then each block collected, judged and
// acknowledged; EOT ends the file.
#include "core/program.h"
#include "transfer/transfer.h"
#include "transfer/transfer_texts.h"

namespace kestrel {

namespace {
constexpr uint16_t kBlockChars = 129;  // 128 data bytes and the checksum
// The bytes of a block follow each other closely; a block that stops for this long has lost
// a byte on the line.
constexpr uint64_t kBlockSilenceUs = 1000000;
}  // namespace

Flow Transfer::xmodem_await_block(uint8_t ch) {
    SetupRecord& rec = p_.record();
    if (ch == kCan) {
        // The sender gave up; one CAN alone may be noise.
        if (++s_.cans_seen >= 2) xmodem_cancelled();
        return {ch};
    }
    s_.cans_seen = 0;
    if (ch == kSoh) {
        rec.set_hook(Slot::send_gate, Routine::closed_gate);
        print_counter(p_, "Receiving Block ", s_.expect_block_no);
        s_.eot_seen = false;
        s_.chars_left = kBlockChars;
        s_.record_buffer[0] = kSoh;
        s_.store_pos = 1;
        s_.block_byte_us = p_.machine().clock().now_us();
        rec.set_hook(Slot::receive_sink, Routine::xmodem_block_number);
    } else if (ch == kEot) {
        // A noisy line can make an EOT of any byte: the first is answered with NAK, and only
        // the sender's repeat ends the file.
        if (!s_.eot_seen) {
            s_.eot_seen = true;
            p_.line_out(kNak);
            return {ch};
        }
        p_.line_out(kAck);
        xmodem_end_receive();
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

// Between blocks nothing goes out and nothing times out. A block that stops arriving lost a
// byte on the line: it is asked for again, so that the sender's next byte cannot complete it
// and pass the checksum by chance.
Flow Transfer::closed_gate(uint8_t ch) {
    const Routine sink = p_.record().hook(Slot::receive_sink);
    const bool in_block = sink == Routine::xmodem_block_number ||
                          sink == Routine::xmodem_block_complement ||
                          sink == Routine::xmodem_block_data;
    if (in_block && p_.machine().clock().now_us() - s_.block_byte_us > kBlockSilenceUs) {
        p_.print_text(kChecksumError);
        const Flow f = xmodem_nak(ch);
        if (f.entry != Entry::None) return f;
    }
    return {ch, Entry::LoopTop};
}

Flow Transfer::judge_xmodem_block(uint8_t ch) {
    if (p_.keys().cancel_typed) {
        p_.line_out(kCan);
        xmodem_end_receive();
    }
    const uint8_t* b = s_.record_buffer.data();
    const uint8_t number = b[1];
    const uint8_t expected = static_cast<uint8_t>(s_.expect_block_no);
    s_.not_expected = number != expected;
    uint8_t sum = 0;
    for (int i = 0; i < 128; ++i) {
        s_.data_buffer[i] = b[3 + i];
        sum = static_cast<uint8_t>(sum + b[3 + i]);
    }
    s_.running_sum = sum;
    // A block whose number and complement disagree was damaged like one with a wrong sum.
    if (sum != b[131] || b[2] != static_cast<uint8_t>(255 - number)) {
        p_.print_text(kChecksumError);
        return xmodem_nak(ch);
    }
    if (!s_.not_expected) {
        ++s_.expect_block_no;
        for (int i = 0; i < 128; ++i)
            put_file_byte(s_.data_buffer[i]);
    } else if (number != static_cast<uint8_t>(expected - 1)) {
        // Neither the block expected nor a repeat of the last: blocks have been lost and the
        // file cannot be whole.
        p_.line_out(kCan);
        p_.line_out(kCan);
        p_.jump(Entry::NoAckAbort);
    }
    p_.line_out(kAck);
    p_.record().set_hook(Slot::receive_sink, Routine::xmodem_await_block);
    return {ch};
}

Flow Transfer::xmodem_nak(uint8_t ch) {
    p_.line_out(kNak);
    p_.set_deadline(kWaitSeconds);
    s_.xon_wait_count = 0;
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

// The sender cancelled: what arrived is not the file, so it is not reported as saved.
void Transfer::xmodem_cancelled() {
    p_.jump(Entry::NoAckAbort);
}

}  // namespace kestrel
