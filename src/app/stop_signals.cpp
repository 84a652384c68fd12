/*
 * Adds the signal catcher's descriptor to the poll set and turns a caught signal into an exit
 * request: SIGTERM, 15, gives status 143.
 */
#include "app/stop_signals.h"

#include <poll.h>

#include "platform/machine.h"

namespace kestrel {

int StopSignals::watch(pollfd* fds, int max) {
    if (max < 1) return 0;
    fds[0] = {signals_.fd(), POLLIN, 0};
    return 1;
}

void StopSignals::service(const pollfd* fds, int count, uint64_t) {
    if (count < 1 || !(fds[0].revents & POLLIN)) return;
    if (const int stop = signals_.take().stop) machine_.request_exit(128 + stop);
}

}  // namespace kestrel
