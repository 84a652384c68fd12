// The S-record receiver, in the routines of the Intel-hex receiver: "S", the type digit, the
// count of the bytes that follow (address, data and checksum), those bytes as two digits each,
// the sum of all but the type FFh. The data of S1, S2 and S3 records are stored from the first
// one's address on; S0, the header, is noted on the row under the status line; S7, S8 and S9
// end the file, and so does a count record (S5, S6), which must count the data records stored.
#include <string>

#include "core/program.h"
#include "transfer/s_records.h"
#include "transfer/transfer.h"

namespace kestrel {

namespace {
constexpr uint8_t kHeaderType = 0;
constexpr uint8_t kLastDataType = 3;
constexpr uint8_t kFirstCountType = 5;
constexpr uint8_t kLastCountType = 6;
constexpr uint8_t kFirstEndType = 7;
constexpr uint8_t kSumOfRecord = 0xFF;
}  // namespace

// One character of the record after its "S": the type digit and the first count digit come to
// hex_length_first, the second count digit to hex_length_second, the bytes to hex_record_chars.
// A character that is no digit cuts the record short: before the count is whole it was text
// that held an "S", after it a damaged record. An "S" that cuts it starts the next one.
Flow Transfer::s_record_char(uint8_t ch) {
    SetupRecord& rec = p_.record();
    const uint16_t at = s_.store_pos;
    const bool digit = at == 0 ? ch >= '0' && ch <= '9' : is_hex_digit(ch);
    if (!digit) {
        Flow flow{ch};
        if (at >= 3)
            flow = judge_s_record(ch, true);
        else
            rec.set_hook(Slot::receive_sink, Routine::hex_await_colon);
        return flow.entry == Entry::None ? hex_await_colon(ch) : flow;
    }
    s_.record_buffer[s_.store_pos++] = ch;
    if (at < 2) {
        if (at == 1) rec.set_hook(Slot::receive_sink, Routine::hex_length_second);
        return {ch};
    }
    if (at == 2) {
        s_.running_sum = 0;
        s_.chars_left =
            static_cast<uint16_t>(2 * parse_hex_byte(s_.record_buffer[1], s_.record_buffer[2]));
        rec.set_hook(Slot::receive_sink, Routine::hex_record_chars);
        if (s_.chars_left > 0) return {ch};
    } else if (--s_.chars_left > 0) {
        return {ch};
    }
    return judge_s_record(ch, false);
}

Flow Transfer::judge_s_record(uint8_t ch, bool cut) {
    const uint8_t* r = s_.record_buffer.data();
    const uint8_t type = static_cast<uint8_t>(r[0] - '0');
    const uint8_t address_bytes = s_record_type_address_bytes(type);
    s_.running_sum = 0;
    const uint8_t count = parse_hex_byte(r[1], r[2]);
    const uint16_t bytes = static_cast<uint16_t>((s_.store_pos - 3) / 2);
    for (uint16_t i = 0; i < bytes; ++i)
        s_.data_buffer[i] = parse_hex_byte(r[3 + 2 * i], r[4 + 2 * i]);
    ReadRecord record;
    if (cut || s_.running_sum != kSumOfRecord || count < address_bytes + 1)
        return take_record(ch, record);
    for (uint8_t i = 0; i < address_bytes; ++i)
        record.address = record.address << 8 | s_.data_buffer[i];
    record.first = address_bytes;
    record.length = static_cast<uint16_t>(count - address_bytes - 1);
    if (type == kHeaderType) {
        record.kind = RecordKind::Header;
    } else if (type <= kLastDataType) {
        record.kind = RecordKind::Data;
    } else if (type >= kFirstCountType && type <= kLastCountType) {
        // srec_cat ends a file that has no start address with its count, and no end record.
        const uint32_t mask = type == kFirstCountType ? 0xFFFF : 0xFFFFFF;
        if ((s_.records_taken & mask) != record.address && !s_.hex_missing) {
            s_.hex_missing = true;
            s_.missing_found = MissingRecords::Count;
            s_.records_counted = record.address;
            s_.hex_missing_at = s_.stored;
        }
        record.kind = RecordKind::End;
    } else if (type >= kFirstEndType) {
        record.kind = RecordKind::End;
    } else {
        record.kind = RecordKind::Other;
    }
    return take_record(ch, record);
}

// "IN.BIN: S-record header "file.srec"": the header's text, what it cannot show as dots, on
// the row under the status line.
void Transfer::note_header(const ReadRecord& record) {
    uint16_t length = record.length;
    while (length > 0 && s_.data_buffer[record.first + length - 1] == 0)
        --length;
    std::string text;
    for (uint16_t i = 0; i < length; ++i) {
        const uint8_t c = s_.data_buffer[record.first + i];
        text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    }
    TransferProgress& progress = p_.machine().progress();
    progress.set_note(std::string(progress.name) + ": S-record header \"" + text + "\"");
}

}  // namespace kestrel
