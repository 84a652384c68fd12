// The steps of the transfer commands around their dialogues: the reset before, the size and
// time report and the start of the protocol after, and what a command does when it finds a
// file in use.
#include "core/format_decimal.h"
#include "core/program.h"
#include "core/texts.h"
#include "transfer/transfer.h"

namespace kestrel {

namespace {
constexpr uint8_t kNoParityFormat = 0x4C;

// A line that has no rate (a program on a pty, a socket) moves the file as fast as the far end
// takes it: no time is given for it.
constexpr const char kNoRateTime[] = "\r\nTransmission time not known: the line has no baud rate.";

// Characters per second at the baud rate last applied: 110, 300, ... 19,200.
uint32_t characters_per_second(uint8_t baud) {
    if (baud == 0) return 10;
    return 15u << (baud > 7 ? 7 : baud);
}

// Characters per second of a rate of the serial device's own: ten bits a character.
uint32_t characters_per_second(const Machine::LineRate& rate) {
    return rate.bits_per_second >= 10 ? rate.bits_per_second / 10 : 1;
}
}  // namespace

void Transfer::prepare_send(bool xon_xoff, bool prompted) {
    p_.keys().stop_typed = 0;
    p_.keys().cancel_typed = false;
    s_.data_end_known = false;
    s_.after_cr = false;
    s_.record_pos = nullptr;
    s_.end_state = 0;
    s_.hex_address = 0;
    s_.header_due = true;
    s_.send_block_no = 1;
    SetupRecord& rec = p_.record();
    rec.set_hook(Slot::retry_action, rec.hook(Slot::receive_fault));
    rec.set_hook(Slot::record_text, Routine::no_op);
    if (xon_xoff) p_.line().watch_host_xoff = true;
    if (prompted) rec[Field::prompt_pacing] = 1;
}

void Transfer::prepare_receive() {
    p_.keys().stop_typed = 0;
    p_.keys().cancel_typed = false;
    s_.hex_expected = 0;
    s_.address_known = !s_records();
    s_.records_taken = 0;
    s_.missing_found = MissingRecords::Gap;
    s_.expect_block_no = 1;
    SetupRecord& rec = p_.record();
    rec.set_hook(Slot::retry_action, rec.hook(Slot::send_fault));
    rec.set_hook(Slot::record_text, Routine::no_op);
}

std::string Transfer::size_report() const {
    const uint32_t size = p_.files().file_size();
    std::string text = "\r\nFile to be sent is 0000000 bytes long.";
    format_decimal(size, 7, text, 21);
    if (protocol().blocks) {
        std::string blocks = " (0000 Xmodem blocks)";
        format_decimal(size / 128 + 1, 4, blocks, 2);
        text += blocks;
    }
    const Machine::LineRate rate = p_.machine().line_rate();
    if (rate.kind == Machine::LineRate::Kind::None) {
        text += kNoRateTime;
    } else {
        const uint32_t cps = rate.kind == Machine::LineRate::Kind::Exact
                                 ? characters_per_second(rate)
                                 : characters_per_second(p_.record()[Field::baud_applied]);
        std::string time = "\r\nTransmission time will be 00000 seconds.";
        format_decimal(size / cps, 5, time, 28);
        text += time;
    }
    text += "\r\nFile transmission started . . . .\r\n\n";
    return text;
}

Entry Transfer::start_send(std::string_view name) {
    SetupRecord& rec = p_.record();
    s_.buffer_limit = protocol().buffer_limit;
    if (!protocol().text) s_.end_text = TransferText{};
    p_.close_popup();
    p_.print(size_report());
    s_.direction = TransferDirection::Send;
    s_.cans_seen = 0;
    s_.crc = false;
    s_.tail_pos = s_.tail_end = 0;
    s_.tail_final = false;
    s_.streaming = false;
    s_.await_request = false;
    s_.request_after_ack = false;
    s_.header_in_hand = false;
    p_.machine().progress().start(name, true, p_.machine().clock().now_us());
    // A text file's line ends and its end at SUB change what goes out: no total for it.
    if (!protocol().text_file) p_.machine().progress().set_total(p_.files().file_size());
    fill_send_buffer();
    xmodem_line_format();
    if (s_.command.given) {
        rec.set_hook(Slot::key_source, Routine::command_source);
        rec.set_hook(Slot::saved_send_source, rec.hook(Slot::protocol_send));
        rec.set_hook(Slot::saved_receive_sink, Routine::no_op);
        s_.string = &s_.command;
        s_.string_pos = 0;
    } else {
        rec.set_hook(Slot::send_source, rec.hook(Slot::protocol_send));
        rec.set_hook(Slot::send_gate, Routine::no_op);
        xmodem_prepare();
    }
    return Entry::LoopTop;
}

Entry Transfer::start_receive(std::string_view name) {
    SetupRecord& rec = p_.record();
    s_.buffer_limit = protocol().buffer_limit;
    if (!protocol().text) s_.end_text = TransferText{};
    p_.close_popup();
    s_.buffer_pos = 0;
    s_.written_any = false;
    s_.recent_pos = 0;
    s_.stored = 0;
    s_.failure = PartialEnd::Errors;
    s_.sender_heard = false;
    s_.answer_us = p_.machine().clock().now_us();
    s_.answer_fresh = false;
    s_.eot_pending = false;
    s_.cans_seen = 0;
    s_.crc = false;
    s_.crc_requests = 0;
    s_.answers_unread = false;
    s_.hex_dropped = false;
    s_.hex_missing = false;
    // A Ymodem batch starts with block 0, its blocks always with a CRC.
    s_.block_heard = false;
    s_.files_saved = 0;
    s_.size_known = false;
    s_.time_known = false;
    if (protocol().batch) {
        s_.expect_block_no = 0;
        s_.crc = true;
    }
    s_.direction = TransferDirection::Receive;
    p_.print_text("\r\nWaiting for incoming file . . .\r\n\n");
    p_.machine().progress().start(name, false, p_.machine().clock().now_us());
    xmodem_line_format();
    if (s_.command.given) {
        rec.set_hook(Slot::key_source, Routine::command_source);
        rec.set_hook(Slot::saved_send_source, Routine::no_op);
        rec.set_hook(Slot::saved_receive_sink, rec.hook(Slot::protocol_receive));
        s_.string = &s_.command;
        s_.string_pos = 0;
    } else {
        rec.set_hook(Slot::receive_sink, rec.hook(Slot::protocol_receive));
        xmodem_prepare();
    }
    return Entry::LoopTop;
}

void Transfer::finish_file_in_use() {
    if (p_.files().in_use() == FileUse::recording)
        p_.jump(p_.parts().command(Command::save_recording));
    if (s_.direction == TransferDirection::Receive) finish_receive();
    // A file being sent is only read: the send is abandoned and the command not carried out.
    s_.direction = TransferDirection::None;
    stop_progress();
    p_.jump(Entry::AbortToKeyboard);
}

void Transfer::line_hung_up(bool keep_running) {
    if (s_.direction == TransferDirection::Receive && p_.files().in_use() == FileUse::transfer) {
        if (keep_running) finish_receive();
        try {
            finish_receive();
        } catch (const Jump&) {
        } catch (const ExitRequested&) {
        }
        return;
    }
    if (s_.direction != TransferDirection::Send) return;
    s_.direction = TransferDirection::None;
    stop_progress();
    if (keep_running) p_.jump(Entry::NoAckAbort);
    p_.print_text(kNoAck);
    p_.print_text(kKeyboardNowInControl);
    if (p_.files().in_use() == FileUse::transfer) p_.files().close_file();
}

// --- Xmodem's line format and start ---

void Transfer::xmodem_line_format() {
    if (!protocol().eight_bit_line()) return;
    uint8_t& format = p_.record().serial_config_byte(6);
    if ((format & 0x0F) == 0x0C) return;
    format = kNoParityFormat;
    p_.force_serial_config();
}

void Transfer::xmodem_prepare() {
    if (!protocol().blocks) return;
    SetupRecord& rec = p_.record();
    rec.set_hook(Slot::display, Routine::no_op);
    rec.set_hook(Slot::local_echo, Routine::no_op);
    rec.set_hook(Slot::special_echo, Routine::no_op);
    rec[Field::send_linefeeds_now] = 0;
    if (rec.hook(Slot::receive_sink) != Routine::no_op)
        rec.set_hook(Slot::send_gate, Routine::waiting_gate);
}

}  // namespace kestrel
