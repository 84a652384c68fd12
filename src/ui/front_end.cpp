/*
 * One poll array serves both the signal catcher, when there is one, and the derived front end:
 * watch() puts the catcher's entry first, and service() relies on that order to strip it before
 * serve().
 */
#include "ui/front_end.h"

#include <poll.h>

#include "ui/signal_catcher.h"

namespace kestrel {

// The catcher's descriptor first, then the front end's own.
int FrontEnd::watch(pollfd* fds, int max) {
    int n = 0;
    if (signals_ && max > 0) fds[n++] = {signals_->fd(), POLLIN, 0};
    return n + watch_own(fds + n, max - n);
}

void FrontEnd::service(const pollfd* fds, int count, uint64_t now_us) {
    int first = 0;
    if (signals_ && count > 0) {
        first = 1;
        if (fds[0].revents) {
            const SignalCatcher::Caught caught = signals_->take();
            if (caught.resized) resized();
            if (caught.stop) ask_to_end(caught.stop);
        }
    }
    serve(fds + first, count - first, now_us);
}

}  // namespace kestrel
