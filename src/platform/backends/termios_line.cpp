#include "platform/backends/termios_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/backends/backend_error.h"
#include "platform/backends/exact_speed.h"
#include "platform/backends/serial_termios.h"

namespace kestrel {

namespace {

std::string describe(const std::string& path, int err) {
    return path + ": " + std::strerror(err);
}

int modem_bit(ModemLine line) {
    return line == ModemLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
}

// The link in `dir` that leads to the device `path` names (the device itself when `path` is
// such a link); empty when there is none.
std::string find_by_id_name(const std::string& path, const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path device = fs::canonical(path, ec);
    if (ec) return {};
    if (fs::path(path).parent_path() == fs::path(dir)) return path;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        std::error_code link_ec;
        if (!entry.is_symlink(link_ec)) continue;
        if (fs::canonical(entry.path(), link_ec) == device && !link_ec)
            return entry.path().string();
    }
    return {};
}

}  // namespace

TermiosLine::TermiosLine(std::string path, DeviceSettings settings, ModemCalls& modem,
                         std::string by_id_dir)
    : path_(std::move(path)),
      settings_(settings),
      modem_(modem),
      by_id_dir_(std::move(by_id_dir)),
      exact_rate_(settings.rate) {
    std::string error;
    if (!open_device(error)) throw BackendError(error);
    by_id_name_ = find_by_id_name(path_, by_id_dir_);
}

TermiosLine::~TermiosLine() {
    if (!fd_) return;
    ioctl(fd_.get(), TIOCCBRK);  // a break cut short by the end of kestrel
    tcsetattr(fd_.get(), TCSANOW, &original_);
}

// A device that comes back is looked for under its by-id name first: it may come back under
// another ttyUSB number.
bool TermiosLine::open_device(std::string& error) {
    if (!by_id_name_.empty() && by_id_name_ != path_) {
        std::string ignored;
        if (open_path(by_id_name_, ignored)) return true;
    }
    return open_path(path_, error);
}

bool TermiosLine::open_path(const std::string& path, std::string& error) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        error = describe(path, errno);
        return false;
    }
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? path + ": in use by another program" : describe(path, errno);
        return false;
    }
    termios found{};
    if (tcgetattr(fd.get(), &found) != 0) {
        error = path + ": not a terminal device";
        return false;
    }
    termios raw = found;
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    // By default the kernel sends XOFF when its own buffer fills, so the host is held back while
    // the program is busy in a dialogue and reads nothing; XON/XOFF from the host are data for
    // the program.
    apply_device_flow(raw, settings_.flow);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (config_) {
        apply_serial_config(raw, *config_, exact_rate_);
    } else if (const speed_t speed = termios_speed(exact_rate_); speed != B0) {
        cfsetispeed(&raw, speed);
        cfsetospeed(&raw, speed);
    }
    if (tcsetattr(fd.get(), TCSANOW, &raw) != 0) {
        error = describe(path, errno);
        return false;
    }
    original_ = found;
    fd_ = std::move(fd);
    if (!apply_exact_speed(error)) {
        tcsetattr(fd_.get(), TCSANOW, &original_);
        fd_.reset();
        return false;
    }
    set_modem_lines_at_open();
    return true;
}

// A rate with no termios speed constant goes to the device through termios2.
bool TermiosLine::apply_exact_speed(std::string& error) {
    if (exact_rate_ == 0 || termios_speed(exact_rate_) != B0) return true;
    if (set_exact_speed(fd_.get(), exact_rate_)) return true;
    error =
        path_ + ": no rate of " + std::to_string(exact_rate_) + " baud: " + std::strerror(errno);
    return false;
}

void TermiosLine::set_modem_lines_at_open() {
    int bits = 0;
    if (!modem_.get(fd_.get(), bits)) {
        modem_lines_.reset();
        return;
    }
    if (settings_.dtr) modem_.change(fd_.get(), TIOCM_DTR, *settings_.dtr);
    if (settings_.rts) modem_.change(fd_.get(), TIOCM_RTS, *settings_.rts);
    next_poll_us_ = 0;
    read_modem_lines();
}

void TermiosLine::read_modem_lines() {
    std::optional<ModemLines> now;
    int bits = 0;
    if (fd_ && modem_.get(fd_.get(), bits)) {
        now = ModemLines{(bits & TIOCM_DTR) != 0, (bits & TIOCM_RTS) != 0, (bits & TIOCM_CTS) != 0,
                         (bits & TIOCM_DSR) != 0, (bits & TIOCM_CAR) != 0, (bits & TIOCM_RNG) != 0};
    }
    if (now != modem_lines_) ++changes_;
    modem_lines_ = now;
}

void TermiosLine::vanish() {
    fd_.reset();
    vanished_ = true;
    error_pending_ = true;
    reopen_at_us_ = 0;
    modem_lines_.reset();
    for (std::optional<Pulse>& pulse : pulses_)
        pulse.reset();
    ++changes_;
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
    apply_serial_config(t, config, exact_rate_);
    tcsetattr(fd_.get(), TCSANOW, &t);
    std::string ignored;  // the rate was taken when the device was opened
    apply_exact_speed(ignored);
}

void TermiosLine::end_exact_rate() {
    if (exact_rate_ == 0) return;
    exact_rate_ = 0;
    if (config_) apply_config(*config_);
}

void TermiosLine::set_break(bool on) {
    if (fd_) ioctl(fd_.get(), on ? TIOCSBRK : TIOCCBRK);
}

bool TermiosLine::change_modem_line(ModemLine line, bool on) {
    if (!fd_ || !modem_lines_) return false;
    if (!modem_.change(fd_.get(), modem_bit(line), on)) return false;
    read_modem_lines();
    return true;
}

bool TermiosLine::set_modem_line(ModemLine line, bool on) {
    pulses_[static_cast<int>(line)].reset();
    if (!change_modem_line(line, on)) return false;
    (line == ModemLine::Dtr ? settings_.dtr : settings_.rts) = on;
    return true;
}

// A second pulse of a line while one lasts changes nothing: the line comes back when the first
// ends.
bool TermiosLine::pulse_modem_line(ModemLine line, uint64_t now_us) {
    if (!modem_lines_) return false;
    std::optional<Pulse>& pulse = pulses_[static_cast<int>(line)];
    if (pulse) return true;
    const bool level = line == ModemLine::Dtr ? modem_lines_->dtr : modem_lines_->rts;
    if (!change_modem_line(line, !level)) return false;
    pulse = Pulse{level, now_us + uint64_t{settings_.pulse_ms} * 1000};
    return true;
}

std::string TermiosLine::awaited_name() const {
    if (!vanished_) return {};
    return by_id_name_.empty() ? path_ : by_id_name_;
}

void TermiosLine::tick(uint64_t now_us) {
    for (ModemLine line : {ModemLine::Dtr, ModemLine::Rts}) {
        std::optional<Pulse>& pulse = pulses_[static_cast<int>(line)];
        if (!pulse || now_us < pulse->until_us) continue;
        const bool level = pulse->level;
        pulse.reset();
        change_modem_line(line, level);
    }
    if (modem_lines_) {
        if (next_poll_us_ == 0 || now_us >= next_poll_us_) {
            if (next_poll_us_ != 0) read_modem_lines();
            next_poll_us_ = now_us + kModemPollUs;
        }
    }
    if (!vanished_) return;
    if (reopen_at_us_ == 0) {
        reopen_at_us_ = now_us + kReopenIntervalUs;
        return;
    }
    if (now_us < reopen_at_us_) return;
    std::string ignored;
    if (open_device(ignored)) {
        vanished_ = false;
        ++changes_;
    } else {
        reopen_at_us_ = now_us + kReopenIntervalUs;
    }
}

// Zero while a timer is still to be scheduled: the next tick does it.
uint64_t TermiosLine::deadline_us() const {
    uint64_t d = UINT64_MAX;
    if (vanished_) d = reopen_at_us_;
    if (modem_lines_ && next_poll_us_ < d) d = next_poll_us_;
    for (const std::optional<Pulse>& pulse : pulses_)
        if (pulse && pulse->until_us < d) d = pulse->until_us;
    return d;
}

}  // namespace kestrel
