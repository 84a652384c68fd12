#pragma once
// Driving a real line backend from a test: poll its descriptor with short timeouts and move
// bytes until enough have passed, the line hangs up or the time runs out.

#include <string>
#include <string_view>

#include "platform/line_backend.h"

namespace kestrel::testing {

constexpr int kLineTimeoutMs = 5000;

// Reads until `want` bytes have arrived (or the line hangs up, or the timeout).
std::string read_bytes(LineBackend& line, size_t want, int timeout_ms = kLineTimeoutMs);
// Reads until the line hangs up (or the timeout).
std::string read_to_hangup(LineBackend& line, int timeout_ms = kLineTimeoutMs);
// Reads until the text seen so far contains `needle` (or the timeout); returns all read.
std::string read_until(LineBackend& line, std::string_view needle, int timeout_ms = kLineTimeoutMs);
// Writes all of `bytes`; false when the time runs out first.
bool write_all(LineBackend& line, std::string_view bytes, int timeout_ms = kLineTimeoutMs);

// Every byte value once, 00h to FFh.
std::string all_byte_values();

}  // namespace kestrel::testing
