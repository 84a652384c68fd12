#include "platform/backends/printer_backlog.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace kestrel {

namespace {
// The written head is dropped once it is this long, so that a backlog written a little at a
// time is not moved for every write.
constexpr size_t kCompactAt = 64 * 1024;
constexpr int kDrainLookMs = 5;
}  // namespace

void PrinterBacklog::clear() {
    bytes_.clear();
    head_ = 0;
}

bool PrinterBacklog::write_to(int fd) {
    bool ok = true;
    while (!empty()) {
        const ssize_t w = ::write(fd, bytes_.data() + head_, size());
        if (w > 0) {
            head_ += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        ok = w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        break;
    }
    if (empty()) {
        clear();
    } else if (head_ >= kCompactAt) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    return ok;
}

bool PrinterBacklog::drain(int fd, int idle_ms, int max_ms) {
    using Clock = std::chrono::steady_clock;
    struct stat st;
    const bool pipe = fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    auto left = [&] {
        int unread = 0;
        if (pipe && ioctl(fd, FIONREAD, &unread) != 0) unread = 0;
        return size() + static_cast<size_t>(std::max(unread, 0));
    };
    const auto end = Clock::now() + std::chrono::milliseconds(max_ms);
    auto quiet_until = Clock::now() + std::chrono::milliseconds(idle_ms);
    for (size_t last = left();;) {
        if (!write_to(fd)) return false;
        const size_t now_left = left();
        if (now_left == 0) return true;
        const auto now = Clock::now();
        if (now_left < last) quiet_until = now + std::chrono::milliseconds(idle_ms);
        last = now_left;
        if (now >= end || now >= quiet_until) return false;
        // Woken as soon as the pipe takes more; what waits in it is looked at again shortly.
        pollfd p{fd, static_cast<short>(empty() ? 0 : POLLOUT), 0};
        poll(&p, 1, kDrainLookMs);
    }
}

}  // namespace kestrel
