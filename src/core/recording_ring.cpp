/*
 * Places the 64 KB ring and sets the record_text hook that fills it; the constructor calls
 * place(), so store() has a buffer from the start.
 */
#include "core/recording_ring.h"

#include "core/setup_record.h"

namespace kestrel {

RecordingRing::RecordingRing(SetupRecord& record) : record_(record) {
    place(nullptr);
}

void RecordingRing::place(uint8_t* transfer_buffer) {
    if (transfer_buffer) {
        own_.reset();
        s_.buffer = transfer_buffer;
        s_.shares_transfer_buffer = true;
    } else {
        // A repeated null call keeps the area and its text.
        if (!own_) own_ = std::make_unique<std::array<uint8_t, kSize>>();
        s_.buffer = own_->data();
        s_.shares_transfer_buffer = false;
    }
}

void RecordingRing::reset() {
    record_.set_hook(Slot::record_text, Routine::recording_store);
    s_.pos = 0;
    s_.wrapped = false;
}

void RecordingRing::resume() {
    // The transfer may have overwritten a shared buffer, so its ring restarts empty.
    if (s_.shares_transfer_buffer)
        reset();
    else
        record_.set_hook(Slot::record_text, Routine::recording_store);
}

}  // namespace kestrel
