/*
 * Waits for window events and ready descriptors at once by splitting the wait over two threads:
 * the caller of wait() blocks in SDL while the watcher polls a copy of its descriptors. A job is
 * handed over under the mutex and stays open until the watcher clears job_. Whichever side wakes
 * first ends the other's wait, the watcher by pushing an SDL event, the caller by writing a byte
 * to the stop pipe.
 */
#include "ui/window/window_event_wait.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace kestrel {

namespace {

// Timeouts shorter than this are waited in ppoll() alone: the window's events wait a moment.
constexpr int64_t kShortWaitNs = 2000000;

}  // namespace

WindowEventWait::WindowEventWait() : wake_event_(SDL_RegisterEvents(1)) {
    if (wake_event_ == static_cast<uint32_t>(-1)) throw std::runtime_error("no SDL event left");
    if (pipe2(stop_pipe_, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    // Started last, because the loop uses the event type and the pipe, and because a throw above
    // must not leave a running thread behind.
    watcher_ = std::thread(&WindowEventWait::watch_loop, this);
}

WindowEventWait::~WindowEventWait() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    // The watcher looks at quit_ only between jobs; wait() leaves no job open, so the join does
    // not hang. The pipe is closed after it, when nobody polls it any more.
    changed_.notify_all();
    watcher_.join();
    for (int fd : stop_pipe_)
        close(fd);
}

int WindowEventWait::poll_now(pollfd* fds, int count) {
    const int r = poll(fds, static_cast<nfds_t>(count), 0);
    return r < 0 ? 0 : r;
}

int WindowEventWait::wait(pollfd* fds, int count, const timespec* timeout) {
    count = std::min(count, kMaxFds - 1);
    const int64_t timeout_ns =
        timeout ? static_cast<int64_t>(timeout->tv_sec) * 1000000000 + timeout->tv_nsec : -1;
    if (timeout_ns >= 0 && timeout_ns < kShortWaitNs)
        return ppoll(fds, static_cast<nfds_t>(count), timeout, nullptr);
    if (const int ready = poll_now(fds, count)) return ready;
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return 0;

    // Rounded up, so that the wait does not end before the deadline: 2500000 ns gives 3 ms. No
    // timeout gives -1, which waits without end.
    const int timeout_ms =
        timeout_ns < 0
            ? -1
            : static_cast<int>(std::min<int64_t>((timeout_ns + 999999) / 1000000, INT32_MAX));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::copy(fds, fds + count, fds_.begin());
        fds_[count] = {stop_pipe_[0], POLLIN, 0};
        count_ = count;
        timeout_ms_ = timeout_ms;
        job_ = true;
    }
    changed_.notify_all();
    // With a null event SDL leaves what it found in the queue for the window to take.
    SDL_WaitEventTimeout(nullptr, timeout_ms);

    // Whatever woke SDL, the watcher stops and tells what it found.
    const char stop = 0;
    [[maybe_unused]] ssize_t w = write(stop_pipe_[1], &stop, 1);
    int result;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Until job_ falls the watcher may still be writing revents into fds_.
        changed_.wait(lock, [this] { return !job_; });
        for (int i = 0; i < count; ++i)
            fds[i].revents = fds_[i].revents;
        result = result_;
    }
    char drained[16];
    // The byte is there even when the watcher had finished by itself; left in the pipe, it would
    // stop the next job at once. The pipe does not block, so the loop ends when it is empty.
    while (read(stop_pipe_[0], drained, sizeof drained) > 0) {
    }
    return result;
}

void WindowEventWait::watch_loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return job_ || quit_; });
        if (quit_) return;
        const int count = count_;
        const int timeout_ms = timeout_ms_;
        lock.unlock();
        // The descriptors are the watcher's alone until it says the job is done.
        int r = poll(fds_.data(), static_cast<nfds_t>(count + 1), timeout_ms);
        const bool stopped = fds_[count].revents != 0;
        // poll() counts the stop pipe too: 2 with the pipe among them is 1 ready descriptor for
        // the caller.
        const int ready = r <= 0 ? 0 : r - (stopped ? 1 : 0);
        // A stopped watcher need not wake SDL, whose wait is already over; a timeout or a ready
        // descriptor does.
        if (!stopped) {
            SDL_Event wake{};
            wake.type = wake_event_;
            SDL_PushEvent(&wake);
        }
        lock.lock();
        result_ = ready;
        job_ = false;
        changed_.notify_all();
    }
}

}  // namespace kestrel
