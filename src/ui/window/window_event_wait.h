#pragma once
// The wait of a run with a window on a window system other than X11 (whose connection the
// front end polls with the other descriptors): SDL waits for the window's events while a
// watcher thread polls the descriptors of the other event sources (the lines, the printer
// pipe, the signal pipe) and wakes SDL with an event of its own when one is ready. Idle, both
// sleep.

#include <poll.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/poll_environment.h"

namespace kestrel {

class WindowEventWait final : public DescriptorWait {
  public:
    // Needs SDL's video started, on the thread that serves the window.
    WindowEventWait();
    ~WindowEventWait() override;
    WindowEventWait(const WindowEventWait&) = delete;
    WindowEventWait& operator=(const WindowEventWait&) = delete;

    int wait(pollfd* fds, int count, const timespec* timeout) override;

    // The type of the events that wake SDL; the window drops them.
    uint32_t wake_event() const { return wake_event_; }

  private:
    static constexpr int kMaxFds = 33;

    void watch_loop();
    int poll_now(pollfd* fds, int count);

    uint32_t wake_event_;
    int stop_pipe_[2] = {-1, -1};  // tells the watcher to stop polling

    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<pollfd, kMaxFds> fds_{};  // the job's descriptors and, last, the stop pipe
    int count_ = 0;
    int timeout_ms_ = -1;
    int result_ = 0;
    bool job_ = false;  // a job is given and not finished
    bool quit_ = false;
    std::thread watcher_;
};

}  // namespace kestrel
