/*
 * Watches for room to write only while output is pending; an idle writable descriptor would end
 * every wait at once.
 */
#include "platform/printer.h"

#include <poll.h>

namespace kestrel {

int Printer::watch(pollfd* fds, int max) {
    const int fd = backend_->fd();
    if (fd < 0 || max < 1 || !backend_->has_pending()) return 0;
    fds[0] = {fd, POLLOUT, 0};
    return 1;
}

void Printer::service(const pollfd*, int, uint64_t) {
    // Runs whatever poll reported, so a backend without a descriptor is flushed too.
    if (backend_->has_pending()) backend_->flush();
}

}  // namespace kestrel
