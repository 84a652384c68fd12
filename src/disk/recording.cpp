// Keeping everything received in the 64 KB ring.
#include <cstring>

#include "core/program.h"

namespace kestrel {

uint8_t Program::recording_store(uint8_t ch) {
    RecordingState& r = *recording_;
    if (r.pos == 0xFFFF) r.wrapped = true;
    r.buffer[r.pos++] = ch;
    return ch;
}

void Program::recording_store_run(const uint8_t* p, size_t n) {
    RecordingState& r = *recording_;
    while (n > 0) {
        const size_t room = 0x10000 - r.pos;
        const size_t m = n < room ? n : room;
        std::memcpy(&r.buffer[r.pos], p, m);
        if (m == room) r.wrapped = true;
        r.pos = static_cast<uint16_t>(r.pos + m);
        p += m;
        n -= m;
    }
}

void Program::recording_reset() {
    rec_.set_hook(Slot::record_text, Routine::recording_store);
    recording_->pos = 0;
    recording_->wrapped = false;
}

}  // namespace kestrel
