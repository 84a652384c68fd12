/*
 * Runs one thread that accepts a single connection and writes to it until stopped or until a send
 * fails. The thread publishes its byte count and the time of its last successful send in atomics,
 * which wait_until_held polls from the caller's thread.
 */
#include "support/flood_host.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kestrel::testing {

namespace {
constexpr int kReceiveBuffer = 4096;  // kestrel's replies back up soon
constexpr size_t kBlock = 64 * 1024;

long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

FloodHost::FloodHost(std::string pattern, std::string prologue)
    : listener_(kReceiveBuffer), pattern_(std::move(pattern)), prologue_(std::move(prologue)) {
    thread_ = std::thread([this] { run(); });
}

FloodHost::~FloodHost() {
    // The flag must be set before the join, as run() ends by seeing it.
    stop_ = true;
    thread_.join();
}

std::string FloodHost::line(const std::string& scheme) const {
    return scheme + ":127.0.0.1:" + std::to_string(listener_.port());
}

void FloodHost::run() {
    int fd = -1;
    while (fd < 0 && !stop_)
        fd = listener_.accept_one(50);
    if (fd < 0) return;
    std::string block = prologue_;
    // Whole patterns are appended, so the block can exceed kBlock; pattern_ must not be empty.
    while (block.size() < kBlock)
        block += pattern_;
    size_t at = 0;
    last_progress_ms_ = now_ms();
    while (!stop_) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 20) != 1) continue;
        // MSG_DONTWAIT keeps a full connection from blocking the thread past stop_, and
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
        ssize_t w = send(fd, block.data() + at, block.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0 && errno == EAGAIN) continue;
        if (w <= 0) break;  // kestrel has gone
        sent_ += static_cast<size_t>(w);
        last_progress_ms_ = now_ms();
        at += static_cast<size_t>(w);
        if (at == block.size()) {  // the block ends with a whole pattern
            // Drops the prologue after its one sending; once prologue_ is cleared, later passes
            // erase nothing.
            block.erase(0, prologue_.size());
            prologue_.clear();
            at = 0;
        }
    }
    close(fd);
}

bool FloodHost::wait_until_held(int quiet_ms, size_t enough, int timeout_ms) {
    const long end = now_ms() + timeout_ms;
    while (now_ms() < end) {
        // Before the first send there is no progress to measure from, hence the test of sent_.
        if (sent_ > 0 && now_ms() - last_progress_ms_ >= quiet_ms) return true;
        if (sent_ >= enough) return false;
        usleep(10000);
    }
    return false;
}

}  // namespace kestrel::testing
