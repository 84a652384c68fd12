/*
 * Bytes queued by the host leave through read in arrival order, and what the program writes
 * gathers in `sent` until it is taken.
 */
#include "platform/memory_backends.h"

namespace kestrel {

size_t MemoryLine::read(uint8_t* buf, size_t n) {
    size_t k = 0;
    while (k < n && !incoming_.empty()) {
        buf[k++] = incoming_.front();
        incoming_.pop_front();
    }
    return k;
}

size_t MemoryLine::write(const uint8_t* buf, size_t n) {
    // Not accepting wins over hung up: the first takes 0 bytes, the second reports all n as taken
    // but drops them.
    if (!accepting_ || hung_up_) return accepting_ ? n : 0;
    sent.append(reinterpret_cast<const char*>(buf), n);
    return n;
}

bool MemoryLine::take_error() {
    bool e = error_;
    error_ = false;
    return e;
}

bool MemoryLine::reconnect() {
    hung_up_ = false;
    ++reconnects;
    return true;
}

std::string MemoryLine::take_sent() {
    std::string s;
    s.swap(sent);
    return s;
}

}  // namespace kestrel
