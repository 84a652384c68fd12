#include "platform/backends/termios_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/backends/backend_error.h"
#include "platform/backends/serial_termios.h"

namespace kestrel {

namespace {

std::string describe(const std::string& path, int err) {
    return path + ": " + std::strerror(err);
}

}  // namespace

TermiosLine::TermiosLine(std::string path) : path_(std::move(path)) {
    std::string error;
    if (!open_device(error)) throw BackendError(error);
}

TermiosLine::~TermiosLine() {
    if (!fd_) return;
    ioctl(fd_.get(), TIOCCBRK);  // a break cut short by the end of kestrel
    tcsetattr(fd_.get(), TCSANOW, &original_);
}

bool TermiosLine::open_device(std::string& error) {
    UniqueFd fd(::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        error = describe(path_, errno);
        return false;
    }
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        error =
            errno == EWOULDBLOCK ? path_ + ": in use by another program" : describe(path_, errno);
        return false;
    }
    termios found{};
    if (tcgetattr(fd.get(), &found) != 0) {
        error = path_ + ": not a terminal device";
        return false;
    }
    termios raw = found;
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    // The kernel sends XOFF when its own buffer fills, so the host is held back while the program
    // is busy in a dialogue and reads nothing. XON/XOFF from the host are data for the program.
    raw.c_iflag |= IXOFF;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (config_) apply_serial_config(raw, *config_);
    if (tcsetattr(fd.get(), TCSANOW, &raw) != 0) {
        error = describe(path_, errno);
        return false;
    }
    original_ = found;
    fd_ = std::move(fd);
    return true;
}

void TermiosLine::vanish() {
    fd_.reset();
    vanished_ = true;
    error_pending_ = true;
    reopen_at_us_ = 0;
}

// Some drivers report a vanished device only through poll, with reads that merely find nothing.
void TermiosLine::check_hangup() {
    pollfd p{fd_.get(), 0, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) vanish();
}

size_t TermiosLine::read(uint8_t* buf, size_t n) {
    if (!fd_) return 0;
    ssize_t r = ::read(fd_.get(), buf, n);
    if (r > 0) return static_cast<size_t>(r);
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
        check_hangup();
        return 0;
    }
    vanish();  // end of file on a local line, EIO, ENXIO: the device has gone
    return 0;
}

// While the device is away, what the program sends goes nowhere, as from a port with no cable.
size_t TermiosLine::write(const uint8_t* buf, size_t n) {
    if (!fd_) return n;
    ssize_t w = ::write(fd_.get(), buf, n);
    if (w >= 0) return static_cast<size_t>(w);
    if (errno == EAGAIN || errno == EINTR) return 0;
    vanish();
    return n;
}

bool TermiosLine::take_error() {
    bool e = error_pending_;
    error_pending_ = false;
    return e;
}

void TermiosLine::apply_config(const SerialConfig& config) {
    config_ = config;
    if (!fd_) return;
    termios t{};
    if (tcgetattr(fd_.get(), &t) != 0) return;
    apply_serial_config(t, config);
    tcsetattr(fd_.get(), TCSANOW, &t);
}

void TermiosLine::set_break(bool on) {
    if (fd_) ioctl(fd_.get(), on ? TIOCSBRK : TIOCCBRK);
}

void TermiosLine::tick(uint64_t now_us) {
    if (!vanished_) return;
    if (reopen_at_us_ == 0) {
        reopen_at_us_ = now_us + kReopenIntervalUs;
        return;
    }
    if (now_us < reopen_at_us_) return;
    std::string ignored;
    if (open_device(ignored))
        vanished_ = false;
    else
        reopen_at_us_ = now_us + kReopenIntervalUs;
}

// Zero while a vanished device's reopening is still to be scheduled: the next tick does it.
uint64_t TermiosLine::deadline_us() const {
    return vanished_ ? reopen_at_us_ : UINT64_MAX;
}

}  // namespace kestrel
