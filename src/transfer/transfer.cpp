// The hook routines of the transfer, as the slots name them, and the restart's share of the
// transfer state.
#include "transfer/transfer.h"

#include "core/program.h"

namespace kestrel {

namespace {
constexpr uint64_t kSettleQuietUs = 300000;
constexpr uint64_t kSettleMostUs = 2000000;
constexpr uint64_t kSettleStepUs = 10000;
}  // namespace

// A send does not outlive a restart; a file being received stays open, to be saved by the
// next command that needs the file, and one that an abort has closed is over.
void Transfer::reset_for_restart() {
    if (s_.direction == TransferDirection::Send ||
        (s_.direction == TransferDirection::Receive && p_.files().in_use() != FileUse::transfer)) {
        s_.direction = TransferDirection::None;
        stop_progress();
    }
    s_.awaiting_ack = false;
    s_.retries_left = 10;
    s_.xon_wait_count = 0;
}

const ProtocolInfo& Transfer::protocol() const {
    return p_.record().protocol_info();
}

bool Transfer::receiving() const {
    return s_.direction == TransferDirection::Receive && p_.files().in_use() == FileUse::transfer;
}

void Transfer::stop_key_typed() {
    if (protocol().records && receiving()) finish_receive();
}

bool Transfer::xmodem_sending() const {
    return s_.direction == TransferDirection::Send && protocol().blocks;
}

uint8_t* Transfer::buffer() {
    return p_.files().buffer().data();
}

// --- Command string, protocol start and the end of a send ---

// One character of the text per pass; after its last, CR, and `after` takes the key source.
Flow Transfer::send_string(uint8_t, Routine after) {
    if (s_.string && s_.string_pos < s_.string->length) return {s_.string->bytes[s_.string_pos++]};
    p_.record().set_hook(Slot::key_source, after);
    return {0x0D};
}

Flow Transfer::command_source(uint8_t ch) {
    const Flow f = send_string(ch, Routine::start_protocol);
    if (p_.record().hook(Slot::key_source) == Routine::start_protocol) {
        s_.settle_from_us = p_.machine().clock().now_us();
        s_.quiet_from_us = s_.settle_from_us;
    }
    return f;
}

// Lines of text sent after a command string start once the host has been quiet for a moment:
// a shell echoes the command and then starts the program that takes the file, whose terminal
// must be back in its line mode before the first line comes. A quiet pass sleeps a little;
// what arrives is shown by the passes as usual.
bool Transfer::host_settled() {
    const uint64_t now = p_.machine().clock().now_us();
    if (p_.line().waiting > 0) s_.quiet_from_us = now;
    if (now - s_.quiet_from_us >= kSettleQuietUs || now - s_.settle_from_us >= kSettleMostUs)
        return true;
    if (p_.line().waiting == 0 && !p_.machine().con_ready()) p_.machine().sleep_us(kSettleStepUs);
    return false;
}

Flow Transfer::start_protocol(uint8_t) {
    SetupRecord& rec = p_.record();
    const bool text_send = rec.hook(Slot::saved_send_source) != Routine::no_op && protocol().text;
    // With prompt pacing the first line waits for the prompt, as every other line does.
    const bool prompt_armed = rec.hook(Slot::prompt_wait) != Routine::no_op;
    if (text_send && !prompt_armed && !host_settled()) return {kNoChar};
    rec.set_hook_code(Slot::send_source, rec.hook_code(Slot::saved_send_source));
    rec.set_hook_code(Slot::receive_sink, rec.hook_code(Slot::saved_receive_sink));
    rec.set_hook(Slot::key_source, Routine::idle_key);
    xmodem_prepare();
    if (rec.hook(Slot::send_source) != Routine::no_op && !(text_send && prompt_armed))
        rec.set_hook(Slot::send_gate, Routine::no_op);
    return {kNoChar};
}

Flow Transfer::terminate_source(uint8_t ch) {
    return send_string(ch, Routine::await_quiet_line);
}

Flow Transfer::await_quiet_line(uint8_t) {
    if (p_.line().waiting == 0) p_.record().set_hook(Slot::key_source, Routine::report_completion);
    return {kNoChar};
}

Flow Transfer::report_completion(uint8_t) {
    p_.delay(4);
    p_.print_text("\r\nTransmission completed.\r\n\n");
    p_.recording().resume();
    p_.record().set_hook(Slot::key_source, Routine::idle_key);
    return {kNoChar};
}

void Transfer::stop_progress() {
    p_.machine().progress().stop();
}

Flow Transfer::end_send(uint8_t ch) {
    if (xmodem_sending() && protocol().batch && !s_.batch_end) return ymodem_next_file(ch);
    SetupRecord& rec = p_.record();
    rec.set_hook(Slot::send_source, Routine::no_op);
    s_.data_end_known = false;
    rec[Field::prompt_pacing] = 0;
    rec.set_hook(Slot::send_gate, Routine::idle_gate);
    rec[Field::send_linefeeds_now] = rec[Field::send_linefeeds];
    if (s_.end_text.given) {
        rec.set_hook(Slot::key_source, Routine::terminate_source);
        s_.string = &s_.end_text;
        s_.string_pos = 0;
    } else {
        rec.set_hook(Slot::key_source, Routine::await_quiet_line);
    }
    if (p_.files().file_open()) p_.files().close_file();
    s_.direction = TransferDirection::None;
    stop_progress();
    return {ch, Entry::RestartKeepSource};
}

}  // namespace kestrel
