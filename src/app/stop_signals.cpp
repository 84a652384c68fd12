#include "app/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

#include "platform/machine.h"

namespace kestrel {

namespace {
int pipe_fds[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

void note_signal(int sig) {
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = write(pipe_fds[1], &b, 1);
}
}  // namespace

StopSignals::StopSignals(Machine& machine) : machine_(machine) {
    if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals)
        sigaction(s, &sa, nullptr);
}

StopSignals::~StopSignals() {
    for (int s : kSignals)
        signal(s, SIG_DFL);
    for (int& fd : pipe_fds) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int StopSignals::watch(pollfd* fds, int max) {
    if (max < 1 || pipe_fds[0] < 0) return 0;
    fds[0] = {pipe_fds[0], POLLIN, 0};
    return 1;
}

void StopSignals::service(const pollfd* fds, int count, uint64_t) {
    if (count < 1 || !(fds[0].revents & POLLIN)) return;
    unsigned char b = 0;
    while (read(pipe_fds[0], &b, 1) == 1)
        machine_.request_exit(128 + b);
}

}  // namespace kestrel
