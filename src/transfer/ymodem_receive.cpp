// The Ymodem receiver's own steps around the Xmodem blocks: block 0 creates the file it names
// in the current directory, the data stop at the size it gave, the EOT saves the file with its
// time and asks for the next block 0, and the empty block 0 ends the batch.
#include "core/program.h"
#include "transfer/transfer.h"
#include "transfer/transfer_texts.h"
#include "transfer/ymodem_header.h"

namespace kestrel {

uint8_t Transfer::ymodem_request_char() const {
    return protocol().stream ? 'G' : 'C';
}

// The receiver asks for the next block 0 or block 1, as it asked for the first.
void Transfer::ymodem_ask(uint8_t request) {
    s_.block_heard = false;
    s_.crc_requests = 0;
    s_.retries_left = 10;
    xmodem_answer(request);
    p_.record().set_hook(Slot::receive_sink, Routine::xmodem_await_block);
}

// The batch ends before its end: the sender is told, the files saved so far stay.
void Transfer::ymodem_stop() {
    cancel_sender();
    end_receive();
    p_.recording().resume();
    p_.jump(Entry::Restart);
}

void Transfer::ymodem_take_header(uint8_t) {
    const YmodemHeader h = parse_ymodem_header(s_.record_buffer.data() + 3, s_.block_size);
    // The empty block 0 is acknowledged even when streaming, for a sender that waits for it.
    if (h.name.empty()) {
        xmodem_answer(kAck);
        xmodem_end_receive();
    }
    std::string name = ymodem_local_name(h.name);
    if (name.empty()) name = fallback_name_;
    FileServices& files = p_.files();
    if (files.file_exists(name)) {
        if (!files.replace_confirmed()) ymodem_stop();
        // The question and its answer stay on the screen above the block counts.
        p_.print_text("\r\n");
    }
    if (!files.create_file(name)) ymodem_stop();
    files.set_in_use(FileUse::transfer);
    s_.size_known = h.size.has_value();
    s_.file_left = h.size.value_or(0);
    s_.time_known = h.time.has_value();
    s_.file_time = h.time.value_or(0);
    s_.buffer_pos = 0;
    s_.written_any = false;
    s_.expect_block_no = 1;
    p_.machine().progress().start(name, false, p_.machine().clock().now_us());
    if (h.size) p_.machine().progress().set_total(*h.size);
    if (!protocol().stream) xmodem_answer(kAck);
    ymodem_ask(ymodem_request_char());
}

// The file's EOT has been acknowledged: a file shorter than block 0 said keeps what came as
// a partial file and ends the batch; a whole one is saved with its time, and the next block 0
// is asked for.
void Transfer::ymodem_file_end() {
    if (s_.size_known && s_.file_left > 0) {
        s_.failure = PartialEnd::Missing;
        save_partial_file(PartialEnd::Missing);
    }
    flush_receive_buffer(false);
    if (s_.time_known) p_.files().set_file_time(s_.file_time);
    p_.files().close_file();
    p_.files().set_in_use(FileUse::transfer);
    ++s_.files_saved;
    s_.expect_block_no = 0;
    s_.size_known = false;
    s_.time_known = false;
    s_.eot_pending = false;
    ymodem_ask(ymodem_request_char());
}

}  // namespace kestrel
