#pragma once
// A wait of a test on something real (a process, a pipe, a file) that happens in its own time.

#include <poll.h>

#include <chrono>
#include <functional>

namespace kestrel::testing {

// Asks `holds` again with short pauses until it is true or `timeout_ms` have passed.
inline bool eventually(const std::function<bool()>& holds, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        poll(nullptr, 0, 5);
    }
    return true;
}

}  // namespace kestrel::testing
