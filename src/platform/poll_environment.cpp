/*
 * Gathers descriptors and deadlines from the registered sources, blocks once until a descriptor is
 * ready or the time runs out, then hands the sources their parts of the one array.
 */
#include "platform/poll_environment.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>

namespace kestrel {

void PollEnvironment::remove(EventSource* source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void PollEnvironment::wait(WaitKind kind, uint64_t max_us) {
    constexpr int kMaxFds = 32;
    std::array<pollfd, kMaxFds> fds{};
    std::array<int, 16> first{}, count{};
    const size_t n_sources = std::min(sources_.size(), first.size());

    uint64_t now = clock_.now_us();
    uint64_t timeout = kind == WaitKind::Service ? 0 : max_us;
    int used = 0;
    for (size_t i = 0; i < n_sources; ++i) {
        // Remembers where this source's entries begin, so that service gets the ones its watch
        // filled: after counts of 1 and 2, the third source starts at 3.
        first[i] = used;
        count[i] = sources_[i]->watch(&fds[used], kMaxFds - used);
        used += count[i];
        uint64_t d = sources_[i]->deadline_us();
        // Deadlines are absolute; one already past gives 0, as the unsigned subtraction would wrap
        // to a huge wait. With now 5000, max_us 2000 and a deadline of 6500, the timeout becomes
        // 1500.
        if (d != kForever) timeout = std::min(timeout, d > now ? d - now : 0);
    }
    timespec ts{};
    timespec* tsp = nullptr;
    if (timeout != kForever) {
        ts.tv_sec = static_cast<time_t>(timeout / 1000000);
        ts.tv_nsec = static_cast<long>(timeout % 1000000 * 1000);
        tsp = &ts;
    }
    int r = descriptor_wait_ ? descriptor_wait_->wait(fds.data(), used, tsp)
                             : ppoll(fds.data(), static_cast<nfds_t>(used), tsp, nullptr);
    if (r < 0 && errno != EINTR) r = 0;
    // The wait may have taken time, so the sources need a fresh clock reading to judge their
    // deadlines.
    now = clock_.now_us();
    for (size_t i = 0; i < n_sources; ++i)
        sources_[i]->service(&fds[first[i]], count[i], now);
}

}  // namespace kestrel
