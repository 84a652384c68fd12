#include "ui/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/environment.h"

namespace kestrel {
namespace {

enum class Change { None, Bytes, Vectors, Bells, Blink };

struct Stream {
    const char* name;
    uint64_t interval_us;
    Change change;  // what comes every `every_us` for a second
    uint64_t every_us;
    bool plane_shown;
    int frames;  // drawn in that second and for what it left, the first at its start
    int rings;
};

struct Served {
    int frames = 0;
    int rings = 0;
    uint64_t shortest_gap_us = kForever;  // between two frames
    bool quiet_after = false;             // nothing was due once the stream had stopped
};

// A front end served as the poll environment serves it: whenever the stream brings something
// and whenever the pacer's deadline comes, on a clock of its own.
Served serve_for_a_second(const Stream& s) {
    Screen screen;
    VideoMemory video;
    FramePacer pacer(screen, s.plane_shown ? &video : nullptr);
    pacer.set_interval(s.interval_us);
    Served served;
    uint32_t own = 0;
    uint64_t now = 0, next_change = 0, last_frame = 0;
    constexpr uint64_t kSecond = 1000000;
    for (int step = 0; step < 100000; ++step) {
        if (now == next_change && now < kSecond) {
            switch (s.change) {
                case Change::None:
                    break;
                case Change::Bytes:
                    ++screen.changes;
                    break;
                case Change::Vectors:
                    ++video.graphics_changes;
                    break;
                case Change::Bells:
                    ++screen.bell_count;
                    break;
                case Change::Blink:
                    pacer.set_own(own ^= 1);
                    break;
            }
            next_change += s.every_us;
        }
        if (pacer.take_bell(now)) ++served.rings;
        if (pacer.frame_due(now)) {
            if (served.frames++ > 0)
                served.shortest_gap_us = std::min(served.shortest_gap_us, now - last_frame);
            last_frame = now;
            pacer.drawn(now);
        }
        const uint64_t next =
            std::min(next_change < kSecond ? next_change : kForever, pacer.deadline_us());
        if (next == kForever) {
            served.quiet_after = true;
            break;
        }
        if (next <= now) break;  // due again at once: a busy loop
        now = next;
    }
    return served;
}

TEST(FramePacer, DrawsAtMostOneFrameAnIntervalAndRingsAFewBellsASecond) {
    const Stream streams[] = {
        {"bytes as fast as a host sends them", FramePacer::kFrameUs, Change::Bytes, 1000, true, 61,
         0},
        {"vectors on the plane it shows", FramePacer::kFrameUs, Change::Vectors, 1000, true, 61, 0},
        {"vectors on a plane it does not show", FramePacer::kFrameUs, Change::Vectors, 1000, false,
         1, 0},
        {"pictures slow to draw, 20 a second", 50000, Change::Vectors, 1000, true, 21, 0},
        {"a quiet screen", FramePacer::kFrameUs, Change::None, 1000, true, 1, 0},
        {"a bell every 10 ms", FramePacer::kFrameUs, Change::Bells, 10000, true, 1, 5},
        {"a cursor blinking twice a second", FramePacer::kFrameUs, Change::Blink, 500000, true, 2,
         0},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        const Served served = serve_for_a_second(s);
        EXPECT_EQ(served.frames, s.frames);
        EXPECT_EQ(served.rings, s.rings);
        EXPECT_GE(served.shortest_gap_us, s.interval_us);
        EXPECT_TRUE(served.quiet_after) << "something stays due after the stream";
    }
}

// A frame that must draw everything (a resize, a new status row) is due though the screen did
// not change, but still not before the interval since the last frame is over.
TEST(FramePacer, AWholeFrameKeepsTheIntervalAndIsWholeUntilDrawn) {
    Screen screen;
    FramePacer pacer(screen);
    EXPECT_TRUE(pacer.whole());
    EXPECT_EQ(pacer.deadline_us(), 0u);
    pacer.drawn(1000);
    EXPECT_FALSE(pacer.whole());
    EXPECT_EQ(pacer.deadline_us(), kForever);

    pacer.redraw_all();
    EXPECT_TRUE(pacer.whole());
    EXPECT_FALSE(pacer.frame_due(2000));
    EXPECT_EQ(pacer.deadline_us(), 1000 + FramePacer::kFrameUs);
    EXPECT_TRUE(pacer.frame_due(1000 + FramePacer::kFrameUs));
    pacer.drawn(1000 + FramePacer::kFrameUs);
    EXPECT_FALSE(pacer.whole());
    EXPECT_FALSE(pacer.changed());
}

}  // namespace
}  // namespace kestrel
