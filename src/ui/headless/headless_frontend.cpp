/*
 * Raw bytes go from a descriptor to the console's keyboard queue, no more at a time than the queue
 * has room for; end of input or a lasting read error ends the keyboard and keeps the descriptor
 * out of later waits.
 */
#include "ui/headless/headless_frontend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrel {

int HeadlessFrontend::watch_own(pollfd* fds, int max) {
    // With the keyboard queue full the keys wait in the descriptor.
    if (ended_ || max < 1 || console_.key_room() == 0) return 0;
    fds[0] = {in_fd_, POLLIN, 0};
    return 1;
}

void HeadlessFrontend::serve(const pollfd* fds, int count, uint64_t) {
    if (count < 1 || !fds[0].revents) return;
    if (fds[0].revents & POLLNVAL) {
        ended_ = true;  // no input at all
        console_.end_keyboard();
        return;
    }
    uint8_t buffer[256];
    const size_t room = std::min(sizeof buffer, console_.key_room());
    if (room == 0) return;
    ssize_t n = read(in_fd_, buffer, room);
    // An interrupted or momentarily empty read is not the end of input; a later wait tries again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        ended_ = true;
        console_.end_keyboard();
        return;
    }
    for (ssize_t i = 0; i < n; ++i)
        console_.push_key(buffer[i]);
}

}  // namespace kestrel
