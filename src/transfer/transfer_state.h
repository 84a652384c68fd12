#pragma once
// The variables of the transfer in progress: the waits that pace a sender, the send and
// receive positions in the transfer buffer, the record or block being sent or collected, and
// the texts the user gave for the host.

#include <array>
#include <cstdint>

#include "core/protocol.h"

namespace kestrel {

// The texts of a transfer dialogue are kept here, out of the key message area, so that
// editing the key messages while a file moves cannot change them.
constexpr uint16_t kTransferTextSize = 1024;
// A received Intel-hex record may carry up to 255 data bytes (":" is not kept, then the
// length, address, type, data and checksum digits), an S-record 255 bytes of address, data and
// checksum ("S" is not kept, then the type and the count); an Xmodem block 1,024 with its
// start, number, complement and CRC.
constexpr uint16_t kXmodemLongBlock = 1024;
constexpr uint16_t kRecordBufferSize = 3 + kXmodemLongBlock + 2;
constexpr uint16_t kDataBufferSize = kXmodemLongBlock;
static_assert(kRecordBufferSize >= 2 + 4 + 2 + 2 * 255 + 2);
static_assert(kRecordBufferSize >= 1 + 2 + 2 * 255);

enum class TransferDirection : uint8_t { None, Send, Receive };

// Why a receive kept only part of the file: the user or a command ended it, the sender
// cancelled, the retries were used up, data went missing.
enum class PartialEnd : uint8_t { Stopped, Cancelled, Errors, Missing };

// How records were found missing: a gap in the addresses (or a record lost and not sent
// again), a record lost before the first that S-records start from, a count record that counts
// more or fewer than came.
enum class MissingRecords : uint8_t { Gap, BeforeStart, Count };

// A text for the host: the command string before the transfer, the terminate string after a
// send or the End-of-File string of a receive.
struct TransferText {
    std::array<uint8_t, kTransferTextSize> bytes{};
    uint16_t length = 0;
    bool given = false;  // false: RETURN alone, nothing is sent or watched for
};

struct TransferState {
    // The waits.
    bool awaiting_ack = false;
    uint16_t xon_wait_count = 0;  // counts down from 0: a full wait is 65,536 passes
    uint8_t prompt_char = '*';

    TransferDirection direction = TransferDirection::None;
    uint8_t retries_left = 10;
    // Sender's end of file: 0 data continues, 1 the last data record or block is built,
    // 0xFF the closing record or EOT is under way.
    uint8_t end_state = 0;

    // The characters being sent one by one: a record or block in record_buffer or a fixed
    // closing text. record_pos null means that the next record or block is to be built.
    // record_start and record_end bound the text record_pos runs through; sent_start and
    // sent_end the one whose sending began last, which a retry sends again.
    const uint8_t* record_pos = nullptr;
    const uint8_t* record_start = nullptr;
    const uint8_t* record_end = nullptr;
    const uint8_t* sent_start = nullptr;
    const uint8_t* sent_end = nullptr;
    // The receivers' storing position in record_buffer.
    uint16_t store_pos = 0;
    uint16_t chars_left = 0;
    uint8_t running_sum = 0;
    bool not_expected = false;

    uint16_t buffer_pos = 0;
    uint16_t buffer_limit = kAsciiBufferLimit;
    bool data_end_known = false;  // sending: the end of the file is in the buffer
    uint16_t data_end = 0;
    bool after_cr = false;  // ASCII sending: the byte taken last was CR

    TransferText command;
    TransferText end_text;
    const TransferText* string = nullptr;  // the text command_source or terminate_source sends
    uint16_t string_pos = 0;
    // After the command string: when its CR went out, and since when the line has been quiet.
    uint64_t settle_from_us = 0;
    uint64_t quiet_from_us = 0;

    // Receiving: the last byte that a write-out put into the file, and the last bytes stored,
    // in which the End-of-File string is looked for.
    bool written_any = false;
    uint8_t last_written = 0;
    std::array<uint8_t, kTransferTextSize> recent{};
    uint16_t recent_pos = 0;
    uint32_t stored = 0;

    // Why a receive that fails keeps only part of the file.
    PartialEnd failure = PartialEnd::Errors;

    // Xmodem.
    uint16_t send_block_no = 1;
    uint16_t expect_block_no = 1;
    uint64_t block_byte_us = 0;  // receiving: when the last byte of the block in hand came
    uint8_t cans_seen = 0;       // CAN characters in a row from the host
    // The blocks carry a CRC-16 instead of the checksum: the receiver asked with "C". A
    // receiver asks so a few times before it falls back to NAK.
    bool crc = false;
    uint8_t crc_requests = 0;
    uint16_t block_size = 128;  // the data bytes of the block in hand
    // Sending long blocks: the file's bytes read ahead into data_buffer for a long block that
    // the file could not fill, sent in short blocks; tail_final once the file has ended.
    uint16_t tail_pos = 0;
    uint16_t tail_end = 0;
    bool tail_final = false;
    // Receiving: the sender has sent a block, so it is there to be told when kestrel stops.
    bool sender_heard = false;
    uint64_t answer_us = 0;     // when the last ACK or NAK went out
    bool answer_fresh = false;  // nothing has arrived since that answer
    // An EOT has been answered with NAK and nothing but EOT has come since; `eot_clean`: that
    // EOT came first after an answer, as a sender's own does.
    bool eot_pending = false;
    bool eot_clean = false;
    uint64_t eot_us = 0;
    // Ymodem. Sending: the block in hand goes when the receiver asks for it with "C" or "G"
    // (`await_request`); the next block waits for such a request once this one is acknowledged
    // (`request_after_ack`, after block 0); the receiver asked with "G", so that data blocks
    // follow each other unacknowledged; block 0 is in hand, the empty one of the batch's end.
    bool await_request = false;
    bool request_after_ack = false;
    bool streaming = false;
    bool header_in_hand = false;
    bool batch_end = false;
    // Receiving: a block has begun since the receiver last asked for one; the size block 0 gave
    // and the bytes of it still to come; the time it gave; the files saved.
    bool block_heard = false;
    bool size_known = false;
    uint32_t file_left = 0;
    bool time_known = false;
    int64_t file_time = 0;
    uint16_t files_saved = 0;
    // Intel-hex and S-records. The addresses of Intel-hex's records wrap at 64 KB, those of
    // S-records do not.
    uint32_t hex_address = 0;
    uint32_t hex_expected = 0;
    // Sending S-records: the header is still to go, and the address bytes of every record.
    bool header_due = false;
    uint8_t address_bytes = 2;
    // Receiving: the address of the next data record is known (S-records learn it from their
    // first), and the data records stored, which a count record counts.
    bool address_known = true;
    uint32_t records_taken = 0;
    // Receiving: a record was dropped (bad sum, not yet sent again), and whether records are
    // missing for good, from which address and file position on, and how it was found.
    bool answers_unread = false;  // the line took no more of the receiver's answers
    bool hex_dropped = false;
    bool hex_missing = false;
    MissingRecords missing_found = MissingRecords::Gap;
    uint32_t hex_first_missing = 0;
    uint32_t hex_missing_at = 0;
    uint32_t records_counted = 0;  // what a count record that disagreed said

    std::array<uint8_t, kRecordBufferSize> record_buffer{};
    std::array<uint8_t, kDataBufferSize> data_buffer{};
};

}  // namespace kestrel
