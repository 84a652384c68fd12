// The bytes of a file being received: collected in the transfer buffer, written out in
// 128-byte records when it is full and when the receive ends, watched for the End-of-File
// string; the ends of a receive, whole or partial; and the ASCII receiver, which stores every
// character that reaches it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/program.h"
#include "transfer/transfer.h"
#include "transfer/transfer_texts.h"

namespace kestrel {

namespace {
constexpr uint16_t kRecentMask = kTransferTextSize - 1;
static_assert((kTransferTextSize & kRecentMask) == 0);
// What kestrel sends an Xmodem sender when it ends a receive: CANs, then as many backspaces,
// which take them back off a shell's line should the sender have gone.
constexpr int kCancelCans = 8;
}  // namespace

Flow Transfer::ascii_receive(uint8_t ch) {
    put_file_byte(ch);
    if (ch == kCr && p_.record()[Field::rx_linefeeds] == 0) put_file_byte(kLf);
    return {ch};
}

void Transfer::store_recent(uint8_t ch) {
    s_.recent[s_.recent_pos] = ch;
    s_.recent_pos = static_cast<uint16_t>((s_.recent_pos + 1) & kRecentMask);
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
    ++s_.stored;
    ++p_.machine().progress().bytes;
    if (s_.buffer_pos == s_.buffer_limit) flush_receive_buffer(true);
    if (s_.end_text.length > 0) {
        store_recent(ch);
        if (ch == s_.end_text.bytes[s_.end_text.length - 1] && end_text_arrived()) {
            // Text gets the ending of a text file; decoded records are kept as they came.
            if (protocol().text_file) finish_receive();
            save_received_file();
        }
    }
    if (p_.keys().stop_typed != 0) finish_receive();
}

// A write-out while the receive goes on holds the host meanwhile (an Xmodem sender waits for
// its ACK anyway); the last one does not, as the host may have finished, gone or stuck. Text
// is written in whole records, the last filled up with SUB, so that a reader that stops at the
// first SUB sees exactly the data; decoded records and blocks are written exactly.
void Transfer::flush_receive_buffer(bool mid_receive) {
    const bool hold = mid_receive && protocol().text;
    if (hold) {
        p_.send_xoff();
        p_.delay(4);
    }
    uint8_t* buf = buffer();
    const uint32_t filled = s_.buffer_pos;
    uint32_t end = filled;
    if (protocol().text_file) {
        end = (filled + kRecord - 1) / kRecord * kRecord;
        std::memset(buf + filled, kSub, end - filled);
    }
    for (uint32_t position = 0; position < end; position += kRecord) {
        const uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(kRecord, end - position));
        const bool written = n == kRecord ? p_.files().write_record(static_cast<uint16_t>(position))
                                          : p_.files().write_bytes(buf + position, n);
        if (!written) partial_file_abort();
    }
    if (filled > 0) {
        s_.written_any = true;
        s_.last_written = buf[filled - 1];
    }
    s_.buffer_pos = 0;
    if (hold) p_.send_xon();
}

void Transfer::cancel_sender() {
    if (s_.direction != TransferDirection::Receive || !protocol().blocks || !s_.sender_heard)
        return;
    s_.sender_heard = false;
    Machine& m = p_.machine();
    // Nothing waits here: a line that takes no more keeps the rest.
    for (int i = 0; i < 2 * kCancelCans; ++i) {
        const uint8_t status = m.line_status();
        if ((status & kStatusDeviceError) || !(status & kStatusOutputReady)) return;
        m.line_put(i < kCancelCans ? kCan : kBs);
    }
}

void Transfer::end_receive() {
    p_.keys().stop_typed = 0;
    p_.keys().cancel_typed = false;
    p_.files().close_file();
    s_.direction = TransferDirection::None;
    stop_progress();
}

void Transfer::partial_file_abort() {
    cancel_sender();
    p_.print_text("\r\nDisk is full . . . Partial file saved\r\n\n");
    p_.files().close_file();
    s_.direction = TransferDirection::None;
    stop_progress();
    p_.jump(Entry::Restart);
}

// With the buffer just written out and empty, the last byte stored is the last byte written
// to the file; that byte can no longer be taken away. A binary receive ended this way did not
// reach its protocol's end: it keeps what arrived, as it came, and says so.
void Transfer::finish_receive() {
    if (p_.files().in_use() == FileUse::recording)
        p_.jump(p_.parts().command(Command::save_recording));
    if (!protocol().text_file) {
        if (s_.hex_dropped) mark_hex_missing();
        save_partial_file(s_.hex_missing ? PartialEnd::Missing : PartialEnd::Stopped);
    }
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
    if (s_.hex_missing) save_partial_file(PartialEnd::Missing);
    flush_receive_buffer(false);
    end_receive();
    p_.print_text("\r\nTransmission completed . . . File saved\r\n\n");
    p_.recording().resume();
    p_.jump(Entry::Restart);
}

// "IN.HEX: records missing from address 1A40h; the file holds the 6720 bytes before them", on
// the row under the status line: where the file a partial receive kept stops being whole.
void Transfer::note_missing_data() {
    char note[200];
    const TransferProgress& progress = p_.machine().progress();
    if (s_.hex_missing && s_.missing_found == MissingRecords::BeforeStart) {
        std::snprintf(note, sizeof note,
                      "%s: a record before the first at address %04Xh was lost; the file holds "
                      "none",
                      progress.name, static_cast<unsigned>(s_.hex_first_missing));
    } else if (s_.hex_missing && s_.missing_found == MissingRecords::Count) {
        std::snprintf(note, sizeof note,
                      "%s: the count record counts %u data records, %u came; the file holds "
                      "their %u bytes",
                      progress.name, static_cast<unsigned>(s_.records_counted),
                      static_cast<unsigned>(s_.records_taken),
                      static_cast<unsigned>(s_.hex_missing_at));
    } else if (s_.hex_missing) {
        std::snprintf(note, sizeof note,
                      "%s: records missing from address %04Xh; the file holds the %u bytes "
                      "before them",
                      progress.name, static_cast<unsigned>(s_.hex_first_missing),
                      static_cast<unsigned>(s_.hex_missing_at));
    } else {
        std::snprintf(note, sizeof note,
                      "%s: block %u did not come; the file holds the %u blocks before it",
                      progress.name, static_cast<unsigned>(s_.expect_block_no),
                      static_cast<unsigned>(s_.expect_block_no - 1u));
    }
    p_.machine().progress().set_note(note);
}

void Transfer::save_partial_file(PartialEnd why) {
    if (why == PartialEnd::Missing) note_missing_data();
    cancel_sender();
    flush_receive_buffer(false);
    end_receive();
    p_.print_text(partial_text(why));
    p_.recording().resume();
    p_.jump(Entry::Restart);
}

bool Transfer::receive_has_data() const {
    return receiving() && s_.stored > 0;
}

// A receive that the main loop abandons keeps what arrived: the retries used up or the data
// found missing keep a partial file, and so does an abort (an I/O error, a stop key in a wait)
// as the stop key does. With nothing stored, the abort goes on as it would.
void Transfer::abandon_receive(Entry e) {
    if (!receive_has_data()) {
        cancel_sender();
        return;
    }
    if (e != Entry::NoAckAbort) finish_receive();
    if (s_.hex_dropped) mark_hex_missing();
    save_partial_file(s_.hex_missing ? PartialEnd::Missing : s_.failure);
}

}  // namespace kestrel
