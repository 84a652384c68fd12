#pragma once
// The cursor's blink where a front end draws the cursor itself (the window, the page): half a
// second each phase while the screen changes or the person types, then on and still once ten
// seconds have passed without either, until the next.

#include <cstdint>

#include "platform/environment.h"
#include "platform/screen.h"

namespace kestrel {

class CursorBlink {
  public:
    static constexpr uint64_t kPhaseUs = 500000;
    static constexpr uint64_t kIdleUs = 10000000;

    bool on() const { return on_; }

    // A key, a click, the front end's start: the cursor is on and blinks again.
    void note_activity(uint64_t now_us) {
        on_ = true;
        next_phase_us_ = now_us + kPhaseUs;
        blinks_until_us_ = now_us + kIdleUs;
    }

    // The phase at `now_us`; a change of the screen counts as activity.
    void advance(const Screen& screen, uint64_t now_us) {
        if (screen.changes != seen_changes_) {
            seen_changes_ = screen.changes;
            note_activity(now_us);
        } else if (now_us >= blinks_until_us_) {
            on_ = true;
        } else if (now_us >= next_phase_us_) {
            on_ = !on_;
            next_phase_us_ = now_us + kPhaseUs;
        }
    }

    // When the blink next changes the picture; kForever while it cannot.
    uint64_t deadline_us(const Screen& screen) const {
        if (!screen.cursor_visible) return kForever;
        if (next_phase_us_ < blinks_until_us_) return next_phase_us_;
        return on_ ? kForever : blinks_until_us_;
    }

  private:
    bool on_ = true;
    uint64_t next_phase_us_ = 0;
    uint64_t blinks_until_us_ = 0;
    uint64_t seen_changes_ = 0;
};

}  // namespace kestrel
