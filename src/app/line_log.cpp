/*
 * Logs line traffic through a writer thread, so that the caller of take() never waits for the
 * file. take() packs each block behind a small header into one byte queue; the writer swaps the
 * whole queue out, formats the blocks in order and writes the text. The mutex guards the queue,
 * the loss count, the failure text and the flags the two condition variables wait on. close() lets
 * the writer finish within a time limit, joins it and only then closes the file.
 */
#include "app/line_log.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrel {

namespace {

// A block's way, its time and its length, packed without padding, which is why the fields are
// copied with memcpy. Five bytes of data take 18 bytes in the queue.
constexpr size_t kHeader = 1 + 8 + 4;

std::string reason(int error) {
    return std::strerror(error);
}

}  // namespace

// The raw format leaves out what was sent even when the options ask for it. If the file cannot be
// opened, no writer is started and take() drops everything from then on.
LineLog::LineLog(const LogOptions& options, LogStamp stamp)
    : file_(options.file),
      logs_sent_(options.sent && options.format != LogFormat::raw),
      formatter_(make_log_formatter(options, stamp)) {
    // Non-blocking, so that a FIFO with no reader fails at once instead of holding the start,
    // and a reader that stops reading never holds the end (close()).
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                      (options.append ? O_APPEND : O_TRUNC);
    fd_ = ::open(file_.c_str(), flags, 0600);  // what was typed may be in it: a password
    if (fd_ < 0) {
        fail(reason(errno));
        return;
    }
    // The writer takes no signal: they are the main thread's to catch.
    sigset_t all, before;
    sigfillset(&all);
    // A new thread inherits the signal mask of its creator, so the signals are blocked before the
    // writer is made and the old mask is put back after.
    pthread_sigmask(SIG_BLOCK, &all, &before);
    writer_ = std::thread([this] { write_out(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void LineLog::take(uint8_t way, const uint8_t* data, size_t n, uint64_t at_us) {
    if (stopped_.load(std::memory_order_relaxed)) return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A block is queued whole or dropped whole, so the writer never meets a cut one. The
        // header counts towards the limit, but only the data bytes count as lost.
        if (queue_.size() + kHeader + n > kMaxQueued) {
            lost_ += n;
            return;
        }
        const size_t at = queue_.size();
        queue_.resize(at + kHeader + n);
        uint8_t* p = &queue_[at];
        p[0] = way;
        std::memcpy(p + 1, &at_us, 8);
        const uint32_t length = static_cast<uint32_t>(n);
        std::memcpy(p + 9, &length, 4);
        std::memcpy(p + kHeader, data, n);
        // Only the first block after the writer went to sleep notifies it; clearing the flag
        // spares the later ones the call.
        wake = writer_asleep_;
        writer_asleep_ = false;
    }
    if (wake) wake_.notify_one();
}

void LineLog::write_blocks() {
    std::vector<uint8_t> blocks;
    std::string out;
    bool ok = true;
    for (;;) {
        bool closing;
        uint64_t lost;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The wait may also end without cause, so the queue is looked at again and the
            // sleeping flag, which take() clears, is set anew.
            while (queue_.empty() && !closing_) {
                writer_asleep_ = true;
                wake_.wait(lock);
            }
            writer_asleep_ = false;
            blocks.clear();
            // Swapping keeps the lock short: formatting and writing happen without it, and the
            // emptied buffer goes back to the queue with its capacity.
            blocks.swap(queue_);
            closing = closing_;
            lost = lost_;
            lost_ = 0;
        }
        // After a failed write the thread stays, discarding what is still queued, until close()
        // asks it to end.
        if (!ok) {
            if (closing) return;
            continue;
        }
        for (size_t at = 0; at + kHeader <= blocks.size();) {
            uint64_t at_us;
            uint32_t length;
            std::memcpy(&at_us, &blocks[at + 1], 8);
            std::memcpy(&length, &blocks[at + 9], 4);
            const uint8_t* data = &blocks[at + kHeader];
            if (blocks[at] == kReceived)
                formatter_->received(data, length, at_us, out);
            else if (blocks[at] == kSent)
                formatter_->sent(data, length, at_us, out);
            else
                formatter_->note(std::string_view(reinterpret_cast<const char*>(data), length),
                                 at_us, out);
            at += kHeader + length;
            // Written in pieces, so that a flood's formatted text never piles up here.
            if (out.size() >= 256 * 1024) {
                ok = write_all(out);
                out.clear();
                if (!ok) break;
            }
        }
        // A loss does not stop the log. Its message never replaces an earlier failure, whereas a
        // later write error does replace it, through fail().
        if (ok && lost > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (failure_.empty()) {
                failure_ = "the log " + file_ + " fell behind: " + std::to_string(lost) +
                           " bytes were not logged";
                failures_.fetch_add(1, std::memory_order_release);
            }
        }
        // The formatter's ending comes after the last blocks, and only if every write so far
        // succeeded.
        if (ok && closing) formatter_->finish(out);
        if (ok && !out.empty()) ok = write_all(out);
        out.clear();
        if (closing) return;
    }
}

// Sets the done flag here, after write_blocks(), so that each of its returns is covered and
// close() does not wait out its limit for a writer that has ended.
void LineLog::write_out() {
    write_blocks();
    std::lock_guard<std::mutex> lock(mutex_);
    writer_done_ = true;
    done_.notify_all();
}

// Carries on after a short write: if 300 of 1,000 bytes were taken, the next call offers the other
// 700.
bool LineLog::write_all(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            // A pipe or FIFO whose reader is slow: waited for, unless the end gives up on it.
            if (abandoned_.load(std::memory_order_relaxed)) {
                fail("its reader took too long to take the rest");
                return false;
            }
            pollfd p{fd_, POLLOUT, 0};
            // The wait is cut to 100 ms so that abandoned_ is looked at again even if the reader
            // never takes another byte.
            poll(&p, 1, 100);
        } else {
            fail(w < 0 ? reason(errno) : "nothing was written");
            return false;
        }
    }
    return true;
}

// Takes the mutex itself, so it must not be called with it held.
void LineLog::fail(const std::string& why) {
    stopped_.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = "cannot write the log " + file_ + ": " + why;
    failures_.fetch_add(1, std::memory_order_release);
}

std::optional<std::string> LineLog::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_.empty()) return std::nullopt;
    return failure_;
}

void LineLog::close() {
    if (closed_) return;
    closed_ = true;
    stopped_.store(true, std::memory_order_relaxed);
    if (writer_.joinable()) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            closing_ = true;
            wake_.notify_one();
            // The wait gives up the mutex, which the writer needs to fetch the last blocks and to
            // report that it is done.
            if (!done_.wait_for(lock, std::chrono::seconds(kCloseSeconds),
                                [this] { return writer_done_; }))
                abandoned_.store(true, std::memory_order_relaxed);
        }
        // Comes before the file is closed, since the writer uses the descriptor until it ends.
        writer_.join();
    }
    if (fd_ >= 0 && ::close(fd_) != 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_.empty()) failure_ = "cannot write the log " + file_ + ": " + reason(errno);
    }
    fd_ = -1;
}

}  // namespace kestrel
