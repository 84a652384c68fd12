#pragma once
// What a log makes of the line's traffic (--log-format), appended to a string as it comes:
//   raw   the received bytes as they are;
//   text  the received text as the screen shows it (text_log_lines.h), a line per line;
//   hex   rows of 16 bytes that went one way, as hexdump -C writes them: the offset of the
//         row's first byte among the bytes of its way, the bytes in hex and as ASCII
//         ("00000000  6c 73 0d                 |ls.|"). A row ends early where the way changes
//         or more than a second passed since the bytes before.
// Lines of text and rows of hex begin with their stamp (log_stamp.h); with the sent bytes
// logged, received lines are marked "< " and sent ones "> ". A sent line of the text log is
// what was typed up to a CR or LF, its control codes as cat -v shows them (^C, ^[, M-a).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/log_options.h"
#include "app/log_stamp.h"

namespace kestrel {

class LogFormatter {
  public:
    virtual ~LogFormatter() = default;
    virtual void received(const uint8_t* data, size_t n, uint64_t at_us, std::string& out) = 0;
    virtual void sent(const uint8_t* data, size_t n, uint64_t at_us, std::string& out) = 0;
    // A text of kestrel's own (a script's log()): in a text or hex log a line "-- TEXT" of its
    // own, after the lines and rows ended before it; a raw log holds the received bytes alone.
    virtual void note(std::string_view text, uint64_t at_us, std::string& out) = 0;
    // The end of the log: what waits for more (a line not ended, a row not full) is written.
    virtual void finish(std::string& out) = 0;
};

std::unique_ptr<LogFormatter> make_log_formatter(const LogOptions& options, LogStamp stamp);

}  // namespace kestrel
