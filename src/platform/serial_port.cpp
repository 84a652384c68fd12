#include "platform/serial_port.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

namespace kestrel {

namespace {
uint8_t upper(uint8_t ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 0x20) : ch;
}
}  // namespace

// The descriptor as the BIOS leaves it: a 256-byte area. Word +2 is the area's index mask,
// word +6 the waiting count, word +13 the segment of the area.
SerialPort::SerialPort(uint16_t address, LineBackend* backend)
    : address_(address),
      backend_(backend),
      interrupt_like_(backend->fills_like_interrupt()),
      staging_(new uint8_t[kStagingSize]) {
    set_descriptor_word(descriptor_, 0, 1);
    set_descriptor_word(descriptor_, 2, 0x00FF);
    set_descriptor_word(descriptor_, 4, 0x00FF);
    set_descriptor_word(descriptor_, 6, 0);
    descriptor_[8] = 0;
    set_descriptor_word(descriptor_, 9, 1);
    set_descriptor_word(descriptor_, 11, 0x00FF);
    set_descriptor_word(
        descriptor_, 13,
        static_cast<uint16_t>(address == 0xE8 || address == 0x3F8 ? 0x0070 : 0x0080));
}

void SerialPort::set_backend(LineBackend* backend) {
    backend_ = backend;
    interrupt_like_ = backend->fills_like_interrupt();
    hangup_reported_ = false;
    far_end_closed_ = false;
}

ReceiveBufferDescriptor SerialPort::descriptor() const {
    ReceiveBufferDescriptor d = descriptor_;
    set_descriptor_word(d, 6, count_);
    return d;
}

// A new descriptor describes a new area. Bytes already waiting move into it, as many as fit.
void SerialPort::set_descriptor(const ReceiveBufferDescriptor& d) {
    uint16_t wanted = descriptor_word(d, 2);
    uint16_t mask = 0;
    while (mask < wanted && mask < kMaxArea - 1)
        mask = static_cast<uint16_t>(mask << 1 | 1);
    std::array<uint8_t, kMaxArea> old;
    uint16_t n = count_;
    for (uint16_t i = 0; i < n; ++i)
        old[i] = area_[(head_ + i) & mask_];
    mask_ = mask;
    count_ = static_cast<uint16_t>(std::min<size_t>(n, capacity()));
    std::memcpy(area_.data(), old.data(), count_);
    head_ = 0;
    descriptor_ = d;
}

void SerialPort::set_config(const SerialConfig& config) {
    config_ = config;
    backend_->apply_config(config);
}

void SerialPort::write_command_register(uint8_t value) {
    bool brk = value & 0x08;
    if (brk != break_on_) {
        backend_->set_break(brk);
        break_on_ = brk;
    }
    command_ = value;
}

void SerialPort::fill_area() {
    if (!interrupts_) return;
    size_t limit = backend_->fills_like_interrupt()
                       ? capacity()
                       : std::min<size_t>(kStagedFillLimit, capacity());
    while (count_ < limit && staging_pos_ < staging_end_) {
        size_t tail = (head_ + count_) & mask_;
        size_t n = std::min({limit - count_, staging_end_ - staging_pos_, capacity() - tail});
        std::memcpy(&area_[tail], &staging_[staging_pos_], n);
        staging_pos_ += n;
        count_ = static_cast<uint16_t>(count_ + n);
    }
    if (staging_pos_ == staging_end_) staging_pos_ = staging_end_ = 0;
}

void SerialPort::read_backend() {
    if (reading_held_ || !backend_->wants_input()) {
        streaming_ = false;
        return;
    }
    if (staging_pos_ > 0 && staging_pos_ * 2 >= staging_end_) {
        std::memmove(&staging_[0], &staging_[staging_pos_], staging_end_ - staging_pos_);
        staging_end_ -= staging_pos_;
        staging_pos_ = 0;
    }
    hold_until_us_ = 0;
    while (staging_end_ < kStagingSize) {
        const size_t want = kStagingSize - staging_end_;
        const size_t n = backend_->read(&staging_[staging_end_], want);
        if (tap_ && n > 0) [[unlikely]]
            tap_->received(&staging_[staging_end_], n, tap_time());
        staging_end_ += n;
        if (!clock_ || backend_->fd() < 0) {
            streaming_ = n >= ReadPacing::kFewBytes;
        } else {
            const uint64_t now = clock_->now_us();
            const NextRead next = pacing_.after_read(n, n == want, now);
            streaming_ = next.at_once;
            if (next.hold_us != 0) hold_until_us_ = now + next.hold_us;
        }
        if (n < want) break;  // nothing more just now
    }
    if (backend_->take_error()) error_pending_ = true;
}

void SerialPort::check_hangup() {
    if (hangup_reported_ || count_ != 0 || staging_pos_ != staging_end_ || !backend_->hung_up())
        return;
    hangup_reported_ = true;
    out_count_ = 0;
    const bool ends_program = on_hangup && on_hangup(hangup_context, *this);
    if (!ends_program) error_pending_ = true;
}

int SerialPort::end_gone_line() {
    if (!backend_->hung_up()) backend_->hang_up();
    return backend_->exit_status();
}

uint8_t SerialPort::status_slow() {
    // While bytes keep coming in blocks, the next block is read as soon as the last is used up,
    // without waiting for poll() to report it; after a hold (ReadPacing), once it is over. After
    // a few bytes (a serial line's rate) the next read would find nothing: poll() reports the
    // next ones.
    if (staging_pos_ == staging_end_ && (streaming_ || backend_->fd() < 0 || hold_over()))
        read_backend();
    // A staged backend tops the area up in batches: at most 255 wait, and the area is refilled
    // once half of them have been read.
    if (staging_pos_ != staging_end_ && (interrupt_like_ || count_ <= kStagedFillLimit / 2))
        fill_area();
    if (count_ == 0) check_hangup();
    uint8_t s = 0;
    if (count_) s |= kStatusInputWaiting;
    if (transmitter_ready()) s |= kStatusOutputReady;
    if (error_pending_) {
        s |= kStatusDeviceError;
        error_pending_ = false;
    }
    return s;
}

uint8_t SerialPort::translate_input(uint8_t ch) const {
    uint8_t t = config_.translations();
    if (t & SerialConfig::kStripInput) ch &= 0x7F;
    if (t & SerialConfig::kUpperInput) ch = upper(ch);
    return ch;
}

void SerialPort::put(uint8_t ch) {
    if (hangup_reported_) {
        // A key typed on a line whose far end has gone opens it again; the key itself is spent.
        if (backend_->reconnect()) hangup_reported_ = far_end_closed_ = false;
        return;
    }
    uint8_t t = config_.translations();
    if (t & SerialConfig::kStripOutput) ch &= 0x7F;
    if (t & SerialConfig::kUpperOutput) ch = upper(ch);
    if (out_count_ == kOutputSize) flush();
    if (out_count_ == kOutputSize) return;
    out_[(out_head_ + out_count_) % kOutputSize] = ch;
    ++out_count_;
    if (backend_->fd() < 0 || out_count_ >= kOutputSize / 2) flush();
}

size_t SerialPort::put_raw(const uint8_t* buf, size_t n) {
    if (hangup_reported_) return n;
    const size_t taken = std::min(n, output_room());
    for (size_t i = 0; i < taken; ++i)
        out_[(out_head_ + out_count_ + i) % kOutputSize] = buf[i];
    out_count_ += taken;
    flush();
    return taken;
}

void SerialPort::flush() {
    while (out_count_ > 0) {
        size_t n = std::min(out_count_, kOutputSize - out_head_);
        size_t w = backend_->write(&out_[out_head_], n);
        if (w == 0) break;
        if (tap_) [[unlikely]]
            tap_->sent(&out_[out_head_], w, tap_time());
        out_head_ = (out_head_ + w) % kOutputSize;
        out_count_ -= w;
    }
    if (out_count_ == 0) out_head_ = 0;
}

void SerialPort::pump() {
    read_backend();
    flush();
    fill_area();
}

int SerialPort::watch(pollfd* fds, int max) {
    int fd = backend_->fd();
    watched_reading_ = false;
    if (fd < 0 || max < 1 || backend_->hung_up()) return 0;
    short events = 0;
    if (reading()) {
        events |= POLLIN;
        watched_reading_ = true;
    } else if (!far_end_closed_) {
        events |= POLLRDHUP;  // a hangup (always reported) or the peer's end still wakes the wait
    }
    if (out_count_ > 0 || backend_->output_waiting()) events |= POLLOUT;
    if (events == 0) return 0;
    fds[0].fd = fd;
    fds[0].events = events;
    fds[0].revents = 0;
    return 1;
}

uint64_t SerialPort::deadline_us() const {
    const uint64_t backend = backend_->deadline_us();
    return hold_until_us_ != 0 && hold_until_us_ < backend ? hold_until_us_ : backend;
}

void SerialPort::service(const pollfd* fds, int count, uint64_t now_us) {
    backend_->tick(now_us);
    if (count > 0) {
        const short revents = fds[0].revents;
        if (revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP)) {
            if (watched_reading_)
                read_backend();
            else
                far_end_closed_ = true;
        }
        if (revents & POLLOUT) flush();
    } else if (backend_->fd() < 0) {
        read_backend();
        flush();
    }
    if (hold_until_us_ != 0 && now_us >= hold_until_us_) {
        hold_until_us_ = 0;
        if (staging_pos_ == staging_end_) read_backend();
    }
    if (backend_->take_error()) error_pending_ = true;
    // What waits for a far end that has gone would never be taken.
    if (out_count_ == kOutputSize && far_end_gone()) out_count_ = 0;
    fill_area();
    if (count_ == 0) check_hangup();
}

}  // namespace kestrel
