/*
 * Gives the program its time through two clocks: one reads the system's monotonic clock for waits
 * and its local time for the time of day, the other counts only the microseconds it is told to and
 * works the time of day out from that count and a base, modulo one day.
 */
#include "platform/clock.h"

#include <ctime>

namespace kestrel {

namespace {
constexpr uint64_t kDayUs = 24ull * 3600 * 1000000;

TimeOfDay from_day_us(uint64_t us) {
    us %= kDayUs;
    TimeOfDay t;
    t.hours = static_cast<uint8_t>(us / 3600000000ull);
    t.minutes = static_cast<uint8_t>(us / 60000000ull % 60);
    t.seconds = static_cast<uint8_t>(us / 1000000ull % 60);
    t.hundredths = static_cast<uint8_t>(us / 10000ull % 100);
    return t;
}
}  // namespace

uint64_t WallClock::now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

TimeOfDay WallClock::time_of_day() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t secs = ts.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    TimeOfDay t;
    t.hours = static_cast<uint8_t>(local.tm_hour);
    t.minutes = static_cast<uint8_t>(local.tm_min);
    // The C library may report second 60 for a leap second; it is held at 59.
    t.seconds = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    t.hundredths = static_cast<uint8_t>(ts.tv_nsec / 10000000);
    return t;
}

VirtualClock::VirtualClock(TimeOfDay start) {
    set_time_of_day(start);
}

void VirtualClock::set_time_of_day(TimeOfDay t) {
    uint64_t us =
        ((t.hours * 60ull + t.minutes) * 60 + t.seconds) * 1000000ull + t.hundredths * 10000ull;
    // Solves base + now = us modulo a day; the added day keeps the unsigned difference from going
    // below zero. Setting 00:00:01 at a count of 2 s gives a base of 86399 s, and 86399 + 2 wraps
    // to 1 s.
    day_base_us_ = (us + kDayUs - now_us_ % kDayUs) % kDayUs;
}

TimeOfDay VirtualClock::time_of_day() {
    return from_day_us(day_base_us_ + now_us_);
}

}  // namespace kestrel
