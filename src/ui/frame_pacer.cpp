/*
 * Change counters of the screen and the graphics plane, and the front end's own value, are
 * compared with copies kept from the last frame or bell; a difference means something waits, and
 * the time stored with the copies holds it back until its interval is over.
 */
#include "ui/frame_pacer.h"

#include <algorithm>

#include "platform/environment.h"

namespace kestrel {

bool FramePacer::changed() const {
    return whole_ || screen_.changes != drawn_changes_ ||
           (video_ && video_->graphics_changes != drawn_graphics_) || own_ != drawn_own_;
}

bool FramePacer::frame_due(uint64_t now_us) const {
    return changed() && (!drawn_once_ || now_us >= last_frame_us_ + interval_us_);
}

void FramePacer::drawn(uint64_t now_us) {
    whole_ = false;
    drawn_changes_ = screen_.changes;
    if (video_) drawn_graphics_ = video_->graphics_changes;
    drawn_own_ = own_;
    last_frame_us_ = now_us;
    drawn_once_ = true;
}

bool FramePacer::take_bell(uint64_t now_us) {
    if (screen_.bell_count == bells_rung_) return false;
    if (rung_once_ && now_us < last_bell_us_ + kBellIntervalUs) return false;
    bells_rung_ = screen_.bell_count;
    last_bell_us_ = now_us;
    rung_once_ = true;
    return true;
}

uint64_t FramePacer::deadline_us() const {
    uint64_t deadline = kForever;
    // Before the first frame the deadline is 0, a time already past, so the wait ends at once.
    if (changed()) deadline = drawn_once_ ? last_frame_us_ + interval_us_ : 0;
    if (screen_.bell_count != bells_rung_)
        deadline = std::min(deadline, rung_once_ ? last_bell_us_ + kBellIntervalUs : 0);
    return deadline;
}

}  // namespace kestrel
