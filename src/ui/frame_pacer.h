#pragma once
// When a front end draws its next frame and when it rings the bell, decided in one place for
// every front end. A frame is due when something it shows changed since the last one (the
// console's screen, the graphics plane, what the front end adds of its own) and the last frame
// is at least one interval old: at most 60 frames a second, however fast the host writes. The
// bells the console rang come out at most one in kBellIntervalUs, however many the host sends.
// Pure logic: the front end tells the time, draws, rings and reports back.

#include <cstdint>

#include "platform/screen.h"
#include "platform/video_memory.h"

namespace kestrel {

class FramePacer {
  public:
    static constexpr uint64_t kFrameUs = 1000000 / 60;
    static constexpr uint64_t kBellIntervalUs = 250000;

    // Follows `screen` and, when given, the graphics plane of `video`.
    explicit FramePacer(const Screen& screen, const VideoMemory* video = nullptr)
        : screen_(screen), video_(video), bells_rung_(screen.bell_count) {}
    // From now on follows the graphics plane of `video` too.
    void follow_plane(const VideoMemory* video) { video_ = video; }

    // The least time from one frame to the next (kFrameUs unless the frames are slow to draw).
    void set_interval(uint64_t interval_us) { interval_us_ = interval_us; }
    // The next frame draws everything: what the front end shows is not known (the first frame,
    // a resize, a new status row).
    void redraw_all() { whole_ = true; }
    bool whole() const { return whole_; }
    // What the front end adds to the frame of its own (the cursor's blink phase, the bell's
    // flash), as a value: a frame is due when it differs from the last frame's.
    void set_own(uint32_t own) { own_ = own; }

    // Whether a frame drawn now would show something the last one did not.
    bool changed() const;
    // Whether the front end draws a frame at `now_us`.
    bool frame_due(uint64_t now_us) const;
    // A frame of what stands now was drawn at `now_us`.
    void drawn(uint64_t now_us);

    // Whether the front end rings the bell (or flashes) at `now_us`: the bells rung since the last
    // one count as this one.
    bool take_bell(uint64_t now_us);

    // When a frame or a bell is due; kForever when none waits.
    uint64_t deadline_us() const;

  private:
    const Screen& screen_;
    const VideoMemory* video_;
    uint64_t interval_us_ = kFrameUs;

    bool whole_ = true;
    uint64_t drawn_changes_ = 0;
    uint64_t drawn_graphics_ = 0;
    uint32_t own_ = 0;
    uint32_t drawn_own_ = 0;
    uint64_t last_frame_us_ = 0;
    bool drawn_once_ = false;

    uint32_t bells_rung_;
    uint64_t last_bell_us_ = 0;
    bool rung_once_ = false;
};

}  // namespace kestrel
