// The bytes of a file being received: collected in the transfer buffer, written out in
// 128-byte records when it is full and when the receive ends, watched for the End-of-File
// string; and the ASCII receiver, which stores every character that reaches it.
#include <cstring>

#include "core/program.h"
#include "transfer/transfer.h"
#include "transfer/transfer_texts.h"

namespace kestrel {

namespace {
constexpr uint16_t kRecentMask = kTransferTextSize - 1;
static_assert((kTransferTextSize & kRecentMask) == 0);
}  // namespace

Flow Transfer::ascii_receive(uint8_t ch) {
    put_file_byte(ch);
    if (ch == kCr && p_.record()[Field::rx_linefeeds] == 0) put_file_byte(kLf);
    return {ch};
}

void Transfer::store_recent(uint8_t ch) {
    s_.recent[s_.recent_pos] = ch;
    s_.recent_pos = static_cast<uint16_t>((s_.recent_pos + 1) & kRecentMask);
    ++s_.stored;
}

// The last bytes stored, including those already written out, end with the End-of-File string.
bool Transfer::end_text_arrived() const {
    const uint16_t n = s_.end_text.length;
    if (s_.stored < n) return false;
    uint16_t at = static_cast<uint16_t>((s_.recent_pos - n) & kRecentMask);
    for (uint16_t i = 0; i < n; ++i, at = static_cast<uint16_t>((at + 1) & kRecentMask))
        if (s_.recent[at] != s_.end_text.bytes[i]) return false;
    return true;
}

void Transfer::put_file_byte(uint8_t ch) {
    buffer()[s_.buffer_pos++] = ch;
    ++p_.machine().progress().bytes;
    if (s_.buffer_pos == s_.buffer_limit) flush_receive_buffer();
    if (s_.end_text.length > 0) {
        store_recent(ch);
        if (ch == s_.end_text.bytes[s_.end_text.length - 1] && end_text_arrived()) finish_receive();
    }
    if (p_.keys().stop_typed != 0) finish_receive();
}

// The last record is filled up with SUB, so that a reader that stops at the first SUB sees
// exactly the data.
void Transfer::flush_receive_buffer() {
    const bool xmodem = protocol() == kProtocolXmodem;
    if (!xmodem) {
        p_.send_xoff();
        p_.delay(4);
    }
    uint8_t* buf = buffer();
    const uint32_t filled = s_.buffer_pos;
    const uint32_t whole = (filled + kRecord - 1) / kRecord * kRecord;
    std::memset(buf + filled, kSub, whole - filled);
    for (uint32_t position = 0; position < filled; position += kRecord)
        if (!p_.write_record(static_cast<uint16_t>(position))) partial_file_abort();
    if (filled > 0) {
        s_.written_any = true;
        s_.last_written = buf[filled - 1];
    }
    s_.buffer_pos = 0;
    if (!xmodem) p_.send_xon();
}

void Transfer::partial_file_abort() {
    p_.print_text("\r\nDisk is full . . . Partial file saved\r\n\n");
    p_.close_file();
    s_.direction = TransferDirection::None;
    stop_progress();
    p_.jump(Entry::Restart);
}

// With the buffer just written out and empty, the last byte stored is the last byte written
// to the file; that byte can no longer be taken away.
void Transfer::finish_receive() {
    if (p_.file_in_use() == 2) p_.jump(p_.recording().save_recording());
    uint8_t* buf = buffer();
    if (s_.buffer_pos > 0 && buf[s_.buffer_pos - 1] == kSub) --s_.buffer_pos;
    const bool any = s_.buffer_pos > 0 || s_.written_any;
    const uint8_t last = s_.buffer_pos > 0 ? buf[s_.buffer_pos - 1] : s_.last_written;
    if (!any || last != kLf) {
        buf[s_.buffer_pos++] = kCr;
        buf[s_.buffer_pos++] = kLf;
    }
    buf[s_.buffer_pos++] = kSub;
    save_received_file();
}

void Transfer::save_received_file() {
    flush_receive_buffer();
    p_.keys().stop_typed = 0;
    p_.close_file();
    s_.direction = TransferDirection::None;
    stop_progress();
    p_.print_text("\r\nTransmission completed . . . File saved\r\n\n");
    p_.recording().resume();
    p_.jump(Entry::Restart);
}

}  // namespace kestrel
