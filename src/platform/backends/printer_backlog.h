#pragma once
// What a printer backend has taken and its pipe or file has not yet: kept up to a bound and
// written whenever the descriptor takes more, so that printing never waits for the reader.
// A backlog that reaches its bound is the printer's failure.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel {

class PrinterBacklog {
  public:
    // 1 MiB: some 500 screens of text, which carries a printer command over a slow start (an
    // ssh to a print host, a spooler) or a pause, at little cost in memory; a reader that takes
    // nothing is found out after a bounded amount, once the pipe's own 64 KiB are full too.
    static constexpr size_t kBound = size_t{1} << 20;

    bool empty() const { return head_ == bytes_.size(); }
    bool full() const { return size() >= kBound; }
    size_t size() const { return bytes_.size() - head_; }
    void push(uint8_t ch) { bytes_.push_back(ch); }
    void clear();

    // Writes what `fd` (non-blocking) takes now. False when a write failed for another cause
    // than a full descriptor (errno says which); what was not written stays.
    bool write_to(int fd);
    // At the end: writes on while the reader takes it, until it has taken nothing for
    // `idle_ms` or `max_ms` have passed. For a pipe or FIFO, what waits in it counts as not
    // yet taken. True once the reader has taken everything.
    bool drain(int fd, int idle_ms, int max_ms);

  private:
    std::vector<uint8_t> bytes_;
    size_t head_ = 0;  // bytes_ before it are written
};

}  // namespace kestrel
