// The Ymodem sender: for each file of the batch block 0 with its name, size and time, then its
// data in blocks of 1,024 bytes (128 for the tail) with CRC-16, then EOT; the empty block 0
// after the last file. Block 0 and block 1 go out when the receiver asks for them with "C";
// a receiver that asks with "G" gets the data blocks one after another, unacknowledged.
#include "core/program.h"
#include "platform/dos_files.h"
#include "transfer/transfer.h"
#include "transfer/transfer_texts.h"
#include "transfer/ymodem_header.h"

namespace kestrel {

namespace {
// A regular file that its owner may write and everyone read.
constexpr uint32_t kSentMode = 0100644;

std::string_view last_part(std::string_view name) {
    const size_t cut = name.find_last_of("/\\:");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}
}  // namespace

// The names of a send dialogue's line, blank-separated, each a file or a wildcard: the files
// as the directory search names them, with the directory they were asked in. Empty when a name
// finds no file.
std::vector<std::string> Transfer::batch_files(std::string_view line) {
    std::vector<std::string> files;
    DosFileSystem& dos = p_.machine().dos().files();
    for (size_t pos = 0; pos < line.size();) {
        const size_t end = std::min(line.find(' ', pos), line.size());
        const std::string_view word = line.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        const std::string dir(word.substr(0, word.size() - last_part(word).size()));
        FindData found;
        size_t before = files.size();
        for (DosResult<uint16_t> r = dos.find_first(word, 0, found); r.ok();
             r = dos.find_next(found))
            files.push_back(dir + found.name);
        if (files.size() == before) return {};
    }
    return files;
}

// Opens the next file of the batch that is still there; false when none is left.
bool Transfer::open_batch_file() {
    while (batch_next_ < batch_names_.size()) {
        const std::string& name = batch_names_[batch_next_++];
        if (!p_.files().open_read_file(name)) continue;
        p_.files().set_in_use(FileUse::transfer);
        return true;
    }
    return false;
}

void Transfer::build_ymodem_header() {
    print_counter(p_, "Sending Block ", 0);
    s_.retries_left = 10;
    uint8_t* b = s_.record_buffer.data();
    b[0] = kSoh;
    b[1] = 0;
    b[2] = 0xFF;
    std::fill(b + 3, b + 3 + 128, 0);
    if (!s_.batch_end) {
        // A system that has one letter case sends its names in lower case.
        std::string name(last_part(batch_names_[batch_next_ - 1]));
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        format_ymodem_header(name, p_.files().file_size(), p_.files().file_time(), kSentMode, b + 3,
                             128);
    }
    s_.crc = true;
    s_.block_size = 128;
    s_.send_block_no = 1;
    s_.header_in_hand = true;
    put_block_check();
}

// The block in hand waits for the receiver to ask for it; a "C" sends it, as a NAK or the end
// of the wait would.
void Transfer::await_request() {
    s_.await_request = true;
    s_.awaiting_ack = true;
    arm_ack_wait();
    p_.record().set_hook(Slot::retry_action, Routine::xmodem_first_retry);
    s_.sent_start = s_.record_start;
    s_.sent_end = s_.record_end;
}

bool Transfer::ymodem_request(uint8_t ch) {
    if (s_.await_request && (ch == 'C' || ch == 'G')) {
        if (s_.header_in_hand) s_.streaming = ch == 'G';
        return true;
    }
    // A receiver that doubts block 0 asks for it again with "C".
    return ch == 'C' && s_.header_in_hand && s_.awaiting_ack;
}

Flow Transfer::ymodem_send_start(uint8_t ch) {
    s_.batch_end = false;
    s_.streaming = false;
    s_.request_after_ack = false;
    build_ymodem_header();
    p_.record().set_hook(Slot::send_source, Routine::xmodem_send_source);
    await_request();
    return {ch, Entry::LoopTop};
}

// Block 0 is out: the empty one ends the send once acknowledged (at once to a receiver that
// streams, which may not acknowledge it); a file's is acknowledged and its block 1 then asked
// for, or, to a receiver that streams, block 1 is asked for at once.
void Transfer::ymodem_header_sent() {
    if (s_.batch_end) {
        p_.record().set_hook(Slot::send_source, Routine::end_send);
        if (s_.streaming) return;
        s_.awaiting_ack = true;
        arm_ack_wait();
        return;
    }
    if (s_.streaming) {
        build_first_data_block();
        await_request();
        return;
    }
    s_.request_after_ack = true;
    s_.awaiting_ack = true;
    arm_ack_wait();
}

// A file's EOT has been acknowledged: block 0 of the next file, or the empty one, waits for
// the receiver's request.
Flow Transfer::ymodem_next_file(uint8_t ch) {
    p_.record().set_hook(Slot::send_source, Routine::xmodem_send_source);
    if (p_.keys().stop_typed != 0 || !open_batch_file()) {
        s_.batch_end = true;
    } else {
        p_.print(size_report());
        p_.machine().progress().start(batch_names_[batch_next_ - 1], true,
                                      p_.machine().clock().now_us());
        p_.machine().progress().set_total(p_.files().file_size());
        s_.data_end_known = false;
        s_.record_pos = nullptr;
        s_.end_state = 0;
        s_.tail_pos = s_.tail_end = 0;
        s_.tail_final = false;
        fill_send_buffer();
    }
    build_ymodem_header();
    await_request();
    return {ch, Entry::LoopTop};
}

}  // namespace kestrel
