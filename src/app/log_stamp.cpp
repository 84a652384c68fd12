/*
 * Formats the stamp that goes before a log line, by the kind chosen at construction. Each stamp
 * that is written also moves last_us_, from which the next delta is counted, so put() has to be
 * called once per line and in the order of the lines.
 */
#include "app/log_stamp.h"

#include <cstdio>
#include <ctime>

namespace kestrel {

void LogStamp::put(uint64_t at_us, std::string& out) {
    char text[96];
    switch (kind_) {
        case LogTime::none:
            return;
        case LogTime::iso: {
            const int64_t epoch_us =
                start_epoch_us_ + static_cast<int64_t>(at_us) - static_cast<int64_t>(start_us_);
            time_t secs = static_cast<time_t>(epoch_us / 1000000);
            std::tm t{};
            long offset = 0;
            if (zone_offset_s_) {
                offset = *zone_offset_s_;
                // Shifting the seconds by the zone's offset lets gmtime_r give that zone's wall
                // time.
                const time_t shifted = secs + offset;
                gmtime_r(&shifted, &t);
            } else {
                localtime_r(&secs, &t);
                offset = t.tm_gmtoff;
            }
            // The sign is printed apart, so the minutes are taken from the size of the offset:
            // -12600 s gives 210 and prints as -03:30.
            const int minutes = static_cast<int>((offset < 0 ? -offset : offset) / 60 % 6000);
            std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d ",
                          t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                          static_cast<int>(epoch_us / 1000 % 1000), offset < 0 ? '-' : '+',
                          minutes / 60, minutes % 60);
            break;
        }
        case LogTime::ms:
            std::snprintf(text, sizeof text, "%9llu ",
                          static_cast<unsigned long long>((at_us - start_us_) / 1000));
            break;
        case LogTime::delta:
            // A line that began before the line logged ahead of it (a prompt finished by the
            // echo of a sent line) counts back.
            std::snprintf(
                text, sizeof text, "%+9lld ",
                (static_cast<long long>(at_us) - static_cast<long long>(last_us_)) / 1000);
            break;
    }
    last_us_ = at_us;
    out += text;
}

}  // namespace kestrel
