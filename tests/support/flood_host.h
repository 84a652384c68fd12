#pragma once
// A host on 127.0.0.1 that floods: once kestrel connects, it sends the same bytes over and over
// and never reads what kestrel sends back. It notes how much the connection has taken, and when
// it has stopped taking more (kestrel reads no more, or cannot send its replies).

#include <atomic>
#include <string>
#include <thread>

#include "support/loopback_listener.h"

namespace kestrel::testing {

class FloodHost {
  public:
    // `prologue` goes out once, before the flood of `pattern` repeated.
    explicit FloodHost(std::string pattern, std::string prologue = {});
    ~FloodHost();
    FloodHost(const FloodHost&) = delete;
    FloodHost& operator=(const FloodHost&) = delete;

    // The line to give kestrel, as "tcp:127.0.0.1:PORT" for scheme "tcp".
    std::string line(const std::string& scheme) const;
    // Waits until the connection has taken nothing for `quiet_ms`, or has taken `enough` bytes,
    // or `timeout_ms` have passed; true in the first case.
    bool wait_until_held(int quiet_ms, size_t enough, int timeout_ms);
    size_t sent() const { return sent_; }

  private:
    void run();

    LoopbackListener listener_;
    std::string pattern_;
    std::string prologue_;
    std::atomic<size_t> sent_{0};
    std::atomic<long> last_progress_ms_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kestrel::testing
