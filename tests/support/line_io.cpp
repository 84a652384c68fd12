/*
 * Moves bytes through a nonblocking style of loop: try the line first, and poll its descriptor for
 * at most 20 ms when it has nothing to give or take. The three readers share read_while and differ
 * only in the condition that keeps it going. A timeout is no error for them, they return what has
 * arrived.
 */
#include "support/line_io.h"

#include <poll.h>

#include <chrono>
#include <functional>

namespace kestrel::testing {

namespace {
using Clock = std::chrono::steady_clock;

// Reads whatever is there into `out`, then waits a little for more while `more` says so.
std::string read_while(LineBackend& line, int timeout_ms,
                       const std::function<bool(const std::string&)>& more) {
    std::string out;
    uint8_t buf[4096];
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (more(out) && !line.hung_up() && Clock::now() < end) {
        size_t n = line.read(buf, sizeof buf);
        if (n > 0) {
            out.append(reinterpret_cast<const char*>(buf), n);
            continue;
        }
        pollfd p{line.fd(), POLLIN, 0};
        // A line without a descriptor passes a count of 0, which makes poll a plain 20 ms sleep.
        poll(&p, line.fd() >= 0 ? 1 : 0, 20);
    }
    return out;
}
}  // namespace

std::string read_bytes(LineBackend& line, size_t want, int timeout_ms) {
    // The result can be longer than want, since one read takes up to 4096 bytes.
    return read_while(line, timeout_ms, [want](const std::string& s) { return s.size() < want; });
}

std::string read_to_hangup(LineBackend& line, int timeout_ms) {
    return read_while(line, timeout_ms, [](const std::string&) { return true; });
}

std::string read_until(LineBackend& line, std::string_view needle, int timeout_ms) {
    return read_while(line, timeout_ms, [needle](const std::string& s) {
        // Searching the whole text finds a needle split between two reads.
        return s.find(needle) == std::string::npos;
    });
}

bool write_all(LineBackend& line, std::string_view bytes, int timeout_ms) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    size_t done = 0;
    while (done < bytes.size()) {
        done +=
            line.write(reinterpret_cast<const uint8_t*>(bytes.data()) + done, bytes.size() - done);
        if (done == bytes.size()) break;
        // Checked after a write, so even a timeout of 0 gets one try.
        if (Clock::now() >= end) return false;
        pollfd p{line.fd(), POLLOUT, 0};
        poll(&p, 1, 20);
    }
    return true;
}

std::string all_byte_values() {
    std::string s(256, '\0');
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<char>(i);
    return s;
}

}  // namespace kestrel::testing
