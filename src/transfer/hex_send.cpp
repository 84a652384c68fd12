// The Intel-hex sender: the file as data records of up to 32 bytes, each a line of hexadecimal
// text, then the closing record. S-records are sent by the same routines.
#include <string_view>

#include "core/program.h"
#include "transfer/transfer.h"
#include "transfer/transfer_texts.h"

namespace kestrel {

namespace {
constexpr uint8_t kEndRecord[] = {':', '0', '0', '0', '0',  '0', '0',
                                  '0', '0', '0', '0', '\r', '\n'};
constexpr int kRecordBytes = 32;

uint8_t hex_digit(uint8_t v) {
    return static_cast<uint8_t>(v + (v > 9 ? '7' : '0'));
}
}  // namespace

bool Transfer::s_records() const {
    return protocol().syntax == RecordSyntax::s_records;
}

void Transfer::put_hex_byte(uint8_t b) {
    s_.running_sum = static_cast<uint8_t>(s_.running_sum + b);
    s_.record_buffer[s_.store_pos++] = hex_digit(b >> 4);
    s_.record_buffer[s_.store_pos++] = hex_digit(b & 0x0F);
}

// Up to 32 bytes of the file into the record; the end of the file sets end_state to 1.
int Transfer::put_record_data() {
    int count = 0;
    while (count < kRecordBytes) {
        const int c = next_file_byte();
        if (c < 0) {
            s_.end_state = 1;
            break;
        }
        put_hex_byte(static_cast<uint8_t>(c));
        ++count;
    }
    return count;
}

// The record's count into its place, then the check that makes the sum of its bytes
// `check_base` (Intel-hex's 0, the S-records' FFh), CR, and the record is under way.
void Transfer::finish_record(uint16_t count_at, uint8_t count, uint8_t check_base) {
    const uint16_t end = s_.store_pos;
    s_.store_pos = count_at;
    put_hex_byte(count);
    s_.store_pos = end;
    put_hex_byte(static_cast<uint8_t>(check_base - s_.running_sum));
    uint8_t* b = s_.record_buffer.data();
    b[s_.store_pos++] = '\r';
    send_text(b, b + s_.store_pos);
}

std::span<const uint8_t> Transfer::closing_record() const {
    if (!s_records()) return kEndRecord;
    // S9, S8 or S7 for the address bytes of the data records, with the start address 0.
    static constexpr std::string_view kEnds[] = {"S9030000FC\r\n", "S804000000FB\r\n",
                                                 "S70500000000FA\r\n"};
    const std::string_view end = kEnds[s_.address_bytes - 2];
    return {reinterpret_cast<const uint8_t*>(end.data()), end.size()};
}

void Transfer::send_closing_record() {
    s_.end_state = 0xFF;
    const std::span<const uint8_t> end = closing_record();
    send_text(end.data(), end.data() + end.size());
}

void Transfer::build_hex_record() {
    if (s_records()) {
        build_s_record();
        return;
    }
    s_.retries_left = 10;
    s_.running_sum = 0;
    s_.record_buffer[0] = ':';
    s_.store_pos = 3;
    put_hex_byte(static_cast<uint8_t>(s_.hex_address >> 8));
    put_hex_byte(static_cast<uint8_t>(s_.hex_address));
    put_hex_byte(0x00);
    const int count = put_record_data();
    if (count == 0) {
        send_closing_record();
        return;
    }
    s_.hex_address = static_cast<uint16_t>(s_.hex_address + count);
    finish_record(1, static_cast<uint8_t>(count), 0);
}

Flow Transfer::hex_send_source(uint8_t) {
    if (!s_.record_pos) build_hex_record();
    if (s_.record_pos == s_.record_start) {
        s_.sent_start = s_.record_start;
        s_.sent_end = s_.record_end;
    }
    const uint8_t c = *s_.record_pos++;
    if (s_.record_pos != s_.record_end) return {c};
    const bool closing = s_.record_start == closing_record().data();
    s_.record_pos = nullptr;
    SetupRecord& rec = p_.record();
    if (rec[Field::ack_enabled]) {
        s_.awaiting_ack = true;
        arm_ack_wait();
    }
    if (!closing) {
        // The closing record follows the last data record once that is acknowledged, and
        // again after a re-sent last record.
        if (s_.end_state != 0) send_closing_record();
    } else {
        p_.delay(4);
        s_.awaiting_ack = false;
        rec.set_hook(Slot::retry_action, Routine::no_op);
        release_wait();
        rec.set_hook(Slot::send_source, Routine::await_quiet_send);
    }
    return {c};
}

Flow Transfer::hex_retry(uint8_t ch) {
    p_.print_text(kRetransmission);
    return resend_last(ch, Routine::hex_send_source);
}

Flow Transfer::await_quiet_send(uint8_t ch) {
    if (!(p_.poll_line() & kStatusInputWaiting))
        p_.record().set_hook(Slot::send_source, Routine::end_send);
    return {ch, Entry::LoopTop};
}

}  // namespace kestrel
