// The Intel-hex receiver: records collected from ":" on, judged by their checksum and
// address, their data stored in order from address 0; a record of length 0 or of the
// end-of-file type ends the file. S-records are collected and taken by the same routines.
#include <string>

#include "core/program.h"
#include "transfer/transfer.h"
#include "transfer/transfer_texts.h"

namespace kestrel {

namespace {
constexpr uint8_t kEndOfFileType = 0x01;
// Segment and linear address records and start address records: their bytes are no data.
constexpr uint8_t kFirstAddressType = 0x02;
constexpr uint8_t kLastAddressType = 0x05;
}  // namespace

bool Transfer::is_hex_digit(uint8_t ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
}

uint8_t Transfer::hex_digit_value(uint8_t ch) {
    uint8_t v = static_cast<uint8_t>(ch - 0x30);
    if (v >= 10) v = static_cast<uint8_t>(v - 7);
    return v;
}

uint8_t Transfer::parse_hex_byte(uint8_t c1, uint8_t c2) {
    const uint8_t b =
        static_cast<uint8_t>(static_cast<uint8_t>(hex_digit_value(c1) << 4) | hex_digit_value(c2));
    s_.running_sum = static_cast<uint8_t>(s_.running_sum + b);
    return b;
}

Flow Transfer::hex_await_colon(uint8_t ch) {
    if (ch == (s_records() ? 'S' : ':')) {
        s_.store_pos = 0;
        p_.record().set_hook(Slot::receive_sink, Routine::hex_length_first);
    }
    return {ch};
}

Flow Transfer::hex_length_first(uint8_t ch) {
    if (s_records()) return s_record_char(ch);
    s_.record_buffer[s_.store_pos++] = ch;
    p_.record().set_hook(Slot::receive_sink, Routine::hex_length_second);
    return {ch};
}

Flow Transfer::hex_length_second(uint8_t ch) {
    if (s_records()) return s_record_char(ch);
    s_.record_buffer[s_.store_pos++] = ch;
    const uint8_t length = parse_hex_byte(s_.record_buffer[0], s_.record_buffer[1]);
    s_.chars_left = static_cast<uint16_t>(2 * length + 8);
    p_.record().set_hook(Slot::receive_sink, Routine::hex_record_chars);
    return {ch};
}

Flow Transfer::hex_record_chars(uint8_t ch) {
    if (s_records()) return s_record_char(ch);
    s_.record_buffer[s_.store_pos++] = ch;
    if (--s_.chars_left > 0) return {ch};
    return judge_hex_record(ch);
}

// A host that prints the records with cat reads none of the answers: they pile up in its
// terminal until the line takes no more, and a wait to send the next would hold the receive
// for ever. Once the line has not taken the answers before, no more are sent.
void Transfer::hex_answer(uint8_t answer) {
    if (!p_.record()[Field::ack_enabled] || s_.answers_unread) return;
    if (!(p_.machine().line_status() & kStatusOutputReady)) {
        s_.answers_unread = true;
        p_.machine().progress().set_note(
            std::string(p_.machine().progress().name) +
            ": the host reads no acknowledgements; kestrel sends no more (Data Transfer "
            "Acknowledge No fits such a host)");
        return;
    }
    p_.line_out(answer);
}

// A record answered with NAK is sent again; one that no answer reached, or that was not
// asked for again, is not.
bool Transfer::resend_expected() const {
    return p_.record()[Field::ack_enabled] && !s_.answers_unread;
}

void Transfer::mark_hex_missing() {
    s_.hex_dropped = false;
    if (s_.hex_missing) return;
    s_.hex_missing = true;
    s_.hex_first_missing = s_.hex_expected;
    s_.hex_missing_at = s_.stored;
}

// Once a record has been dropped, a host that then stops sending has left the file short:
// ten seconds after the last record, the receive ends with what arrived.
void Transfer::watch_hex_silence() {
    p_.set_deadline(kWaitSeconds);
    p_.record().set_hook(Slot::send_gate, Routine::waiting_gate);
}

Flow Transfer::judge_hex_record(uint8_t ch) {
    const uint8_t* r = s_.record_buffer.data();
    s_.running_sum = 0;
    const uint8_t length = parse_hex_byte(r[0], r[1]);
    const uint8_t high = parse_hex_byte(r[2], r[3]);
    const uint8_t low = parse_hex_byte(r[4], r[5]);
    const uint8_t type = parse_hex_byte(r[6], r[7]);
    for (int i = 0; i < length; ++i)
        s_.data_buffer[i] = parse_hex_byte(r[8 + 2 * i], r[9 + 2 * i]);
    parse_hex_byte(r[8 + 2 * length], r[9 + 2 * length]);
    // Characters that are no hexadecimal digits parse to values that may add up by chance:
    // such a record is as bad as one with a wrong sum.
    bool digits = true;
    for (int i = 0; i < 10 + 2 * length; ++i)
        digits = digits && is_hex_digit(r[i]);
    ReadRecord record{RecordKind::Data, static_cast<uint32_t>(high << 8 | low), 0, length};
    if (s_.running_sum != 0 || !digits)
        record.kind = RecordKind::Damaged;
    else if (length == 0 || type == kEndOfFileType)
        record.kind = RecordKind::End;
    else if (type >= kFirstAddressType && type <= kLastAddressType)
        record.kind = RecordKind::Other;
    return take_record(ch, record);
}

// What every record syntax does with a record once it is read: a damaged one is refused and
// counts as an error, the end saves the file, data at the address expected is stored.
Flow Transfer::take_record(uint8_t ch, const ReadRecord& record) {
    p_.record().set_hook(Slot::receive_sink, Routine::hex_await_colon);
    switch (record.kind) {
        case RecordKind::Damaged:
            p_.print_text(kChecksumError);
            // The record is missing unless the host sends it again.
            s_.hex_dropped = true;
            if (p_.record()[Field::ack_enabled]) {
                ++p_.machine().progress().retries;
                hex_answer(kNak);
                s_.xon_wait_count = 0;
                if (--s_.retries_left == 0) return {ch, Entry::NoAckAbort};
            }
            watch_hex_silence();
            return {ch};
        case RecordKind::End:
            hex_answer(kAck);
            if (s_.hex_dropped) mark_hex_missing();
            save_received_file();
        case RecordKind::Data:
            store_record_data(record);
            break;
        case RecordKind::Header:
            note_header(record);
            break;
        case RecordKind::Other:
            break;
    }
    hex_answer(kAck);
    if (s_.hex_dropped || s_.hex_missing)
        watch_hex_silence();
    else
        p_.record().set_hook(Slot::send_gate, Routine::idle_gate);
    return {ch};
}

// The records follow each other without gaps: from address 0 (Intel-hex), from the first data
// record's address (S-records). A record behind the address expected is a repeat; one ahead of
// it leaves records missing, and nothing after it is stored: Intel-hex addresses that wrap
// would bring the address expected round again, with data from 64 KB further on.
void Transfer::store_record_data(const ReadRecord& record) {
    if (s_.hex_missing) return;
    if (!s_.address_known) {
        // A record lost before the first, which the host will not send again, may have been
        // the file's start.
        if (s_.hex_dropped && !resend_expected()) {
            mark_hex_missing();
            s_.missing_found = MissingRecords::BeforeStart;
            s_.hex_first_missing = record.address;
            return;
        }
        s_.address_known = true;
        s_.hex_expected = record.address;
    }
    if (record.address == s_.hex_expected) {
        s_.hex_dropped = false;
        s_.hex_expected += record.length;
        if (!s_records()) s_.hex_expected &= 0xFFFF;
        ++s_.records_taken;
        for (int i = 0; i < record.length; ++i)
            put_file_byte(s_.data_buffer[record.first + i]);
        return;
    }
    const bool ahead = s_records() ? record.address > s_.hex_expected
                                   : ((record.address - s_.hex_expected) & 0xFFFF) < 0x8000;
    if (ahead) mark_hex_missing();
}

}  // namespace kestrel
