#pragma once
// Time as the machine sees it: a monotonic microsecond count for delays and waits, and the
// time of day that MS-DOS function 2Ch reports. Tests replace the wall clock with a virtual one.

#include <cstdint>

namespace kestrel {

struct TimeOfDay {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t hundredths = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual uint64_t now_us() = 0;
    virtual TimeOfDay time_of_day() = 0;
};

class WallClock final : public Clock {
  public:
    uint64_t now_us() override;
    TimeOfDay time_of_day() override;
};

// A clock that moves only when told to. The time of day starts at the given value and follows
// every advance.
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(TimeOfDay start = {12, 0, 0, 0});
    uint64_t now_us() override { return now_us_; }
    TimeOfDay time_of_day() override;
    void advance_us(uint64_t us) { now_us_ += us; }
    void advance_ms(uint64_t ms) { now_us_ += ms * 1000; }
    void set_time_of_day(TimeOfDay t);

  private:
    uint64_t now_us_ = 0;
    uint64_t day_base_us_ = 0;  // time of day at now_us_ == 0, in microseconds since midnight
};

}  // namespace kestrel
