// Shift F7, which starts a new recording, and the writing of the ring's contents to a file.
#include "disk/recording_commands.h"

#include "core/program.h"
#include "platform/ascii.h"

namespace kestrel {

namespace {
constexpr uint32_t kMostSaved = 0xFF00;  // 65,280 bytes
constexpr int kStatusColumn = 50;
}  // namespace

Entry RecordingCommands::start_recording() {
    if (p_.files().in_use() == FileUse::transfer) p_.parts().finish_file_in_use();
    p_.recording().reset();
    p_.files().set_in_use(FileUse::recording);
    p_.status_field(kStatusColumn, "Recording", true);
    return Entry::LoopTop;
}

// The last min(n, 65,280) characters held, oldest first, in at most two writes straight from
// the ring. A write that stores fewer bytes than asked is the disk-full failure.
bool RecordingCommands::write_held() {
    const RecordingState& ring = p_.recording().state();
    constexpr uint32_t kSize = RecordingRing::kSize;
    const uint32_t held = ring.wrapped ? kSize : ring.pos;
    const uint32_t m = held < kMostSaved ? held : kMostSaved;
    const uint32_t first = (ring.pos + kSize - m) % kSize;
    if (first < ring.pos || m == 0)
        return p_.files().write_bytes(ring.buffer + first, static_cast<uint16_t>(m));
    const uint32_t to_end = kSize - first;
    return p_.files().write_bytes(ring.buffer + first, static_cast<uint16_t>(to_end)) &&
           p_.files().write_bytes(ring.buffer, ring.pos);
}

// Steps of the save after the file name: the file created (the replace question asked), the
// end-of-file mark stored, the text written.
Entry RecordingCommands::save_to(std::string_view name) {
    if (!p_.files().create_file_confirm(name)) {
        p_.recording().reset();
        return Entry::Restart;
    }
    p_.close_popup();
    p_.recording().store(kSub);
    if (!write_held()) {
        p_.print_text("\r\nDisk is full . . . Partial file saved\r\n\n");
        p_.files().close_file();
        return Entry::Restart;
    }
    p_.files().close_file();
    p_.recording().reset();
    return Entry::LoopTop;
}

}  // namespace kestrel
