/*
 * Runs a console session on a terminal given by two descriptors. Typed bytes go through decoder_
 * into pending_keys_, and from there to the console as its queue gets room; bells and redrawn
 * frames gather in out_, which service() writes once at its end. watch() and deadline_us() say
 * what to wait for and until when, and service() then does whatever is due. The counters of what
 * was last rung and drawn, compared with the screen's own, decide whether there is anything to
 * send.
 */
#include "ui/tty_frontend.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ui/terminal_mode.h"

namespace kestrel {

TtyFrontend::TtyFrontend(Console& console, TerminalMode& terminal)
    : TtyFrontend(console, terminal.in_fd(), terminal.out_fd()) {
    terminal_ = &terminal;
}

// Starting from the console's present count keeps bells rung before this front end existed from
// sounding now.
TtyFrontend::TtyFrontend(Console& console, int in_fd, int out_fd)
    : console_(console), in_fd_(in_fd), out_fd_(out_fd), bells_rung_(console.screen().bell_count) {
    resized();
}

void TtyFrontend::set_status(std::string_view text) {
    renderer_.set_status(text);
    redraw_ = true;
}

void TtyFrontend::resized() {
    winsize size{};
    // Either descriptor may be redirected, so the input is asked when the output has no size. If
    // neither answers, or a side is zero, the last size stands.
    if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0 && ioctl(in_fd_, TIOCGWINSZ, &size) != 0) return;
    if (size.ws_col == 0 || size.ws_row == 0) return;
    resize_to(size.ws_col, size.ws_row);
}

void TtyFrontend::resize_to(int cols, int rows) {
    renderer_.resize(cols, rows);
    redraw_ = true;
}

int TtyFrontend::watch(pollfd* fds, int max) {
    int n = 0;
    if (terminal_ && n < max) fds[n++] = {terminal_->signal_fd(), POLLIN, 0};
    // While decoded keys wait for room, the rest stays with the terminal.
    if (input_open_ && pending_head_ == pending_keys_.size() && console_.key_room() > 0 && n < max)
        fds[n++] = {in_fd_, POLLIN, 0};
    return n;
}

uint64_t TtyFrontend::deadline_us() const {
    uint64_t deadline = decoder_.deadline_us();
    // Zero means at once. watch() leaves the input out while keys are pending, so typed bytes
    // could not wake the loop to move them.
    if (pending_head_ < pending_keys_.size() && console_.key_room() > 0) return 0;
    if (redraw_ || console_.screen().changes != drawn_changes_)
        deadline = std::min(deadline, drawn_once_ ? last_frame_us_ + kFrameUs : 0);
    if (console_.screen().bell_count != bells_rung_)
        deadline = std::min(deadline, rung_once_ ? last_bell_us_ + kBellIntervalUs : 0);
    return deadline;
}

void TtyFrontend::service(const pollfd* fds, int count, uint64_t now_us) {
    for (int i = 0; i < count; ++i) {
        if (!fds[i].revents) continue;
        if (terminal_ && fds[i].fd == terminal_->signal_fd()) {
            TerminalMode::Signals signals = terminal_->take_signals();
            if (signals.resized) resized();
            if (signals.stop) stop(signals.stop);
        } else if (fds[i].fd == in_fd_) {
            read_keys(now_us);
        }
    }
    // Comes after the reads, so bytes that arrived in this round reach the decoder before its wait
    // is judged over.
    if (now_us >= decoder_.deadline_us()) {
        decoder_.set_crosshair(console_.crosshair_keys());
        decoder_.expire(now_us, pending_keys_);
    }
    push_keys();

    const Screen& screen = console_.screen();
    // Bells within one interval merge: if the count goes from 3 to 7, one BEL is sent and
    // bells_rung_ becomes 7.
    if (screen.bell_count != bells_rung_ &&
        (!rung_once_ || now_us >= last_bell_us_ + kBellIntervalUs)) {
        out_ += '\a';
        bells_rung_ = screen.bell_count;
        last_bell_us_ = now_us;
        rung_once_ = true;
    }
    if ((redraw_ || screen.changes != drawn_changes_) &&
        (!drawn_once_ || now_us >= last_frame_us_ + kFrameUs)) {
        renderer_.draw(screen, out_);
        drawn_changes_ = screen.changes;
        redraw_ = false;
        last_frame_us_ = now_us;
        drawn_once_ = true;
    }
    write_out();
}

void TtyFrontend::read_keys(uint64_t now_us) {
    uint8_t buffer[kReadBlock];
    ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // End of input leaves a descriptor readable for good; unless it is dropped from watch(),
        // each poll would return at once.
        input_open_ = false;
        stop(SIGHUP);
        return;
    }
    decoder_.set_crosshair(console_.crosshair_keys());
    decoder_.feed(buffer, static_cast<size_t>(n), now_us, pending_keys_);
}

void TtyFrontend::push_keys() {
    while (pending_head_ < pending_keys_.size() && console_.key_room() > 0) {
        // A key the console refuses with room to spare is lost, as on a disabled keyboard.
        const char key = pending_keys_[pending_head_++];
        if (key == KeyDecoder::kEscAlone)
            console_.push_escape_alone();
        else
            console_.push_key(static_cast<uint8_t>(key));
    }
    // Taken keys are only stepped over by pending_head_; the storage is emptied once the last is
    // gone, which keeps the index valid while new keys are appended behind it.
    if (pending_head_ == pending_keys_.size()) {
        pending_keys_.clear();
        pending_head_ = 0;
    }
}

void TtyFrontend::write_out() {
    size_t done = 0;
    while (done < out_.size()) {
        ssize_t w = write(out_fd_, out_.data() + done, out_.size() - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            // A full terminal is given up to 100 ms to drain, then the write is tried again from
            // `done`, whatever poll returned.
            pollfd p{out_fd_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            // The terminal is gone (it hung up); what is left would never arrive.
            break;
        }
    }
    out_.clear();
}

void TtyFrontend::stop(int signal) {
    if (on_stop_) on_stop_(signal);
}

}  // namespace kestrel
