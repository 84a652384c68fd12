// Keeping everything received in the 64 KB ring, the Shift F7 command that starts a new
// recording and the writing of the ring's contents to a file.
#include "disk/recording.h"

#include "core/program.h"
#include "platform/ascii.h"
#include "transfer/transfer.h"

namespace kestrel {

Flow Recording::call(Routine r, uint8_t ch) {
    return dispatch_routine<RoutineOwner::recording>(*this, r, ch, no_other_routine);
}

namespace {
constexpr uint32_t kMostSaved = 0xFF00;  // 65,280 bytes
constexpr int kStatusColumn = 50;
}  // namespace

Recording::Recording(Program& program) : p_(program) {
    place(nullptr);
}

void Recording::place(uint8_t* transfer_buffer) {
    if (transfer_buffer) {
        own_.reset();
        s_.buffer = transfer_buffer;
        s_.shares_transfer_buffer = true;
    } else {
        if (!own_) own_ = std::make_unique<std::array<uint8_t, kSize>>();
        s_.buffer = own_->data();
        s_.shares_transfer_buffer = false;
    }
}

void Recording::reset() {
    p_.record().set_hook(Slot::record_text, Routine::recording_store);
    s_.pos = 0;
    s_.wrapped = false;
}

void Recording::resume() {
    if (s_.shares_transfer_buffer)
        reset();
    else
        p_.record().set_hook(Slot::record_text, Routine::recording_store);
}

Entry Recording::start_recording() {
    if (p_.files().in_use() == FileUse::transfer) p_.transfer().finish_file_in_use();
    reset();
    p_.files().set_in_use(FileUse::recording);
    p_.status_field(kStatusColumn, "Recording", true);
    return Entry::LoopTop;
}

// The last min(n, 65,280) characters held, oldest first, in at most two writes straight from
// the ring. A write that stores fewer bytes than asked is the disk-full failure.
bool Recording::write_held() {
    const uint32_t held = s_.wrapped ? kSize : s_.pos;
    const uint32_t m = held < kMostSaved ? held : kMostSaved;
    const uint32_t first = (s_.pos + kSize - m) % kSize;
    if (first < s_.pos || m == 0)
        return p_.files().write_bytes(s_.buffer + first, static_cast<uint16_t>(m));
    const uint32_t to_end = kSize - first;
    return p_.files().write_bytes(s_.buffer + first, static_cast<uint16_t>(to_end)) &&
           p_.files().write_bytes(s_.buffer, s_.pos);
}

}  // namespace kestrel

namespace kestrel {

// Steps of the save after the file name: the file created (the replace question asked), the
// end-of-file mark stored, the text written.
Entry Recording::save_to(std::string_view name) {
    if (!p_.files().create_file_confirm(name)) {
        reset();
        return Entry::Restart;
    }
    p_.close_popup();
    store(kSub);
    if (!write_held()) {
        p_.print_text("\r\nDisk is full . . . Partial file saved\r\n\n");
        p_.files().close_file();
        return Entry::Restart;
    }
    p_.files().close_file();
    reset();
    return Entry::LoopTop;
}

}  // namespace kestrel
