#pragma once
// The log of the line (--log FILE): a tap (line_tap.h) that copies each block the line carries
// into a queue, and a thread of its own that formats the blocks (log_format.h) and writes them
// to the file, so that a slow disk never holds the line or the screen. Nothing is lost under a
// flood: the queue grows as far as kMaxQueued, and only a log that falls that far behind drops
// what comes (and says how much). close() writes everything queued and what the format still
// holds, and closes the file; the end of a run calls it, however the run ends (EXIT, a hangup,
// a stop signal).
//
// A log that cannot be opened or written is reported once: failure() names the file and the
// cause, and nothing more is taken.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/log_format.h"
#include "app/log_options.h"
#include "platform/line_tap.h"

namespace kestrel {

class LineLog final : public LineTap {
  public:
    static constexpr size_t kMaxQueued = 64 * 1024 * 1024;
    // The longest close() waits for a reader of a pipe or FIFO to take the rest.
    static constexpr int kCloseSeconds = 3;

    // Opens the file (made anew, or appended to) and starts writing; a file that cannot be
    // opened leaves the log failed. `stamp` stamps its lines.
    LineLog(const LogOptions& options, LogStamp stamp);
    ~LineLog() { close(); }
    LineLog(const LineLog&) = delete;
    LineLog& operator=(const LineLog&) = delete;

    void received(const uint8_t* data, size_t n, uint64_t at_us) override {
        take(kReceived, data, n, at_us);
    }
    void sent(const uint8_t* data, size_t n, uint64_t at_us) override {
        if (logs_sent_) take(kSent, data, n, at_us);
    }

    // A text of kestrel's own for the log (LogFormatter::note), at `at_us`.
    void note(std::string_view text, uint64_t at_us) {
        take(kNote, reinterpret_cast<const uint8_t*>(text.data()), text.size(), at_us);
    }

    // Writes what is queued and closes the file; the log takes nothing afterwards. A pipe whose
    // reader has not taken everything within kCloseSeconds is left with what it took.
    void close();

    // Why the log stopped or lost bytes, for the user ("cannot write the log FILE: ..."); none
    // while it is whole. Changes at most twice (bytes lost, then a failure).
    std::optional<std::string> failure() const;
    // Raised whenever failure() changes; cheap enough for every pass.
    uint32_t failures() const { return failures_.load(std::memory_order_acquire); }

  private:
    static constexpr uint8_t kReceived = 0;
    static constexpr uint8_t kSent = 1;
    static constexpr uint8_t kNote = 2;

    void take(uint8_t way, const uint8_t* data, size_t n, uint64_t at_us);
    void write_out();
    void write_blocks();
    bool write_all(const std::string& bytes);
    void fail(const std::string& why);

    std::string file_;
    bool logs_sent_;
    std::unique_ptr<LogFormatter> formatter_;
    int fd_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool writer_done_ = false;
    std::atomic<bool> abandoned_{false};
    std::vector<uint8_t> queue_;  // blocks: the way, the instant, the length, the bytes
    bool writer_asleep_ = false;
    bool closing_ = false;
    uint64_t lost_ = 0;  // bytes dropped since the queue was full
    std::string failure_;
    std::atomic<bool> stopped_{false};  // failed or closed: nothing more is taken
    std::atomic<uint32_t> failures_{0};
    bool closed_ = false;
    std::thread writer_;
};

}  // namespace kestrel
