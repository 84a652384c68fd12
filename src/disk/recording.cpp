// Keeping everything received in the 64 KB ring.
#include "core/program.h"

namespace kestrel {

uint8_t Program::recording_store(uint8_t ch) {
    RecordingState& r = *recording_;
    if (r.pos == 0xFFFF) r.wrapped = true;
    r.buffer[r.pos++] = ch;
    return ch;
}

void Program::recording_reset() {
    rec_.set_hook(Slot::record_text, Routine::recording_store);
    recording_->pos = 0;
    recording_->wrapped = false;
}

}  // namespace kestrel
