#pragma once
// The stamp a log puts before each line (--log-time): the date and time of day with the zone's
// offset (iso), the milliseconds since the log began (ms) or since the line before (delta).
// Instants are those of the machine's clock; the wall time of the log's start turns them into
// times of day.

#include <cstdint>
#include <optional>
#include <string>

#include "app/log_options.h"

namespace kestrel {

class LogStamp {
  public:
    // `start_us` on the machine's clock is `start_epoch_us` (microseconds since 1970, UTC).
    // `zone_offset_s`: the zone east of UTC; none: this machine's, as it stands at each instant.
    LogStamp(LogTime kind, uint64_t start_us, int64_t start_epoch_us,
             std::optional<long> zone_offset_s = std::nullopt)
        : kind_(kind),
          start_us_(start_us),
          last_us_(start_us),
          start_epoch_us_(start_epoch_us),
          zone_offset_s_(zone_offset_s) {}

    bool none() const { return kind_ == LogTime::none; }
    // Appends the stamp of a line at `at_us` and a blank after it (nothing for none).
    void put(uint64_t at_us, std::string& out);

  private:
    LogTime kind_;
    uint64_t start_us_;
    uint64_t last_us_;
    int64_t start_epoch_us_;
    std::optional<long> zone_offset_s_;
};

}  // namespace kestrel
