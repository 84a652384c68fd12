/*
 * Opens a pseudo-terminal of a given size and plays the terminal emulator on its master side.
 * Output read from the master gathers in unread_ until a wanted text appears, so a search that
 * fails loses nothing for the next one.
 */
#include "support/pty_pair.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace kestrel::testing {

PtyPair::PtyPair(int cols, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
}

PtyPair::~PtyPair() {
    close(slave_);
    close(master_);
}

termios PtyPair::attributes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

void PtyPair::resize(int cols, int rows) const {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
}

void PtyPair::type(std::string_view bytes) const {
    // A partial write counts as a failure too.
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot type on the pty");
}

std::string PtyPair::read_until(std::string_view needle, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (unread_.find(needle) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return unread_;
        pollfd p{master_, POLLIN, 0};
        // On a timeout or an interrupted poll the loop works out the time left again.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return unread_;
        unread_.append(buffer, static_cast<size_t>(n));
    }
    // Whatever arrived after the needle is handed over as well, so the next call starts with
    // nothing kept.
    std::string got = std::move(unread_);
    unread_.clear();
    return got;
}

bool same_attributes(const termios& a, const termios& b) {
    // Compares the mode flags and control characters, but not the line speeds.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace kestrel::testing
