#include "ui/tty/tty_frontend.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrel {

TtyFrontend::TtyFrontend(Console& console, std::unique_ptr<TerminalMode> terminal,
                         size_t scrollback_rows)
    : FrontEnd(&terminal->signals()),
      console_(console),
      terminal_(std::move(terminal)),
      in_fd_(terminal_->in_fd()),
      out_fd_(terminal_->out_fd()),
      scrollback_(scrollback_rows),
      pacer_(console.screen()) {
    console_.set_rows_leaving_top(&scrollback_);
    decoder_.set_backspace_is_delete(terminal_->erase_char() != '\b');
    resized();
}

TtyFrontend::TtyFrontend(Console& console, int in_fd, int out_fd, size_t scrollback_rows)
    : FrontEnd(nullptr),
      console_(console),
      in_fd_(in_fd),
      out_fd_(out_fd),
      scrollback_(scrollback_rows),
      pacer_(console.screen()) {
    console_.set_rows_leaving_top(&scrollback_);
    resized();
}

TtyFrontend::~TtyFrontend() {
    console_.set_rows_leaving_top(nullptr);
}

std::string TtyFrontend::end() {
    if (terminal_) terminal_->restore();
    return {};
}

void TtyFrontend::set_status(std::string_view text) {
    status_row_.set_lines(text);
    pacer_.redraw_all();
}

void TtyFrontend::resized() {
    winsize size{};
    if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0 && ioctl(in_fd_, TIOCGWINSZ, &size) != 0) return;
    if (size.ws_col == 0 || size.ws_row == 0) return;
    resize_to(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
}

void TtyFrontend::resize_to(int cols, int rows, int width_px, int height_px) {
    renderer_.resize(cols, rows);
    picture_.resize(cols, rows, width_px, height_px);
    pacer_.redraw_all();
}

void TtyFrontend::show_pictures(const VideoMemory* video) {
    video_ = video;
    pacer_.follow_plane(video);
    out_ += "[c";  // primary device attributes: 4 among them means sixel
}

int TtyFrontend::watch_own(pollfd* fds, int max) {
    int n = 0;
    // While decoded keys wait for room, the rest stays with the terminal.
    if (input_open_ && !pending_keys_.waiting() && console_.key_room() > 0 && n < max)
        fds[n++] = {in_fd_, POLLIN, 0};
    return n;
}

uint64_t TtyFrontend::deadline_us() const {
    uint64_t deadline = decoder_.deadline_us();
    if (pending_keys_.waiting() && console_.key_room() > 0) return 0;
    deadline = std::min(deadline, pacer_.deadline_us());
    deadline = std::min(deadline, status_row_.deadline_us());
    if (flash_ != Renderer::Overlay::None) deadline = std::min(deadline, flash_until_us_);
    return deadline;
}

// Keys typed while the view is away from the live screen bring it back and are not sent; the
// view's own keys move it. A typed key ends the show of a change over the 24th row, which may
// stand over the row being typed on. `decoded_from`: where the keys the decoder just gave begin.
void TtyFrontend::take_view_keys(size_t decoded_from) {
    std::string& keys = pending_keys_.decoded();
    size_t start = decoded_from;
    size_t removed = 0;
    const auto typed_up_to = [&](size_t end) {
        if (end > start) flash_ = Renderer::Overlay::None;  // a typed key ends what flashed
        if (end > start && !view_.live()) {
            keys.erase(start, end - start);
            removed += end - start;
            view_.to_live();
            end = start;
        }
        start = end;
    };
    for (const ViewKeyAt& view_key : decoder_.take_view_keys()) {
        typed_up_to(view_key.at - removed);
        switch (view_key.key) {
            case ViewKey::PageUp:
                view_.move(ScrollbackView::kPage, console_.screen());
                break;
            case ViewKey::PageDown:
                view_.move(-ScrollbackView::kPage, console_.screen());
                break;
            case ViewKey::Line25:
                line25_toggled_ = !line25_toggled_;
                break;
            case ViewKey::LineMonitor:
                if (toggle_line_monitor()) pacer_.redraw_all();
                break;
        }
    }
    typed_up_to(keys.size());
}

// On a terminal with no 25th row: a change of the 25th line (while it is on) or of the status
// text shows it over the 24th row for a while, the latest change first.
void TtyFrontend::follow_overlay(bool status_changed, uint64_t now_us) {
    const Screen& screen = console_.screen();
    const Cell* line25 = screen.row(Screen::kStatusRow);
    const bool line25_changed =
        screen.line25_enabled != line25_seen_on_ ||
        (screen.line25_enabled && !std::equal(line25, line25 + Screen::kCols, line25_seen_));
    std::copy(line25, line25 + Screen::kCols, line25_seen_);
    line25_seen_on_ = screen.line25_enabled;
    if (renderer_.without_line25()) {
        const bool line25_shown =
            screen.line25_enabled &&
            std::any_of(line25, line25 + Screen::kCols, [](const Cell& c) { return c != Cell{}; });
        if (line25_changed && line25_shown) {
            flash_ = Renderer::Overlay::Line25;
            flash_until_us_ = now_us + kOverlayUs;
        } else if (status_changed && !status_row_.text().empty()) {
            flash_ = Renderer::Overlay::Status;
            flash_until_us_ = now_us + kOverlayUs;
        }
    }
    if (flash_ != Renderer::Overlay::None && now_us >= flash_until_us_)
        flash_ = Renderer::Overlay::None;
    const Renderer::Overlay shown = overlay(now_us);
    renderer_.set_overlay(shown);
    renderer_.set_note(view_.note());
    // While the monitor of the line is shown, its traffic is what a frame shows of its own.
    const LineMonitor* monitor = shown_monitor();
    pacer_.set_own(monitor
                       ? 1u << 31 | (static_cast<uint32_t>(monitor->changes()) & ~(1u << 31))
                       : static_cast<uint32_t>(shown) | static_cast<uint32_t>(view_.back()) << 2);
}

Renderer::Overlay TtyFrontend::overlay(uint64_t now_us) const {
    if (status_held() && renderer_.without_line25()) return Renderer::Overlay::Status;
    if (line25_toggled_) return Renderer::Overlay::Line25;
    return now_us < flash_until_us_ ? flash_ : Renderer::Overlay::None;
}

void TtyFrontend::serve(const pollfd* fds, int count, uint64_t now_us) {
    for (int i = 0; i < count; ++i)
        if (fds[i].revents && fds[i].fd == in_fd_) read_keys(now_us);
    if (now_us >= decoder_.deadline_us()) {
        decoder_.set_crosshair(console_.crosshair_keys());
        decoder_.set_alternate_keypad(console_.alternate_keypad());
        const size_t from = pending_keys_.decoded().size();
        decoder_.expire(now_us, pending_keys_.decoded());
        take_view_keys(from);
    }
    pending_keys_.push(console_, own_key_handler(), key_filter());

    const bool status_changed = status_row_.update(console_, now_us);
    if (status_changed) {
        renderer_.set_status(status_row_.text());
        picture_.set_status(status_row_.text());
        if (!renderer_.without_line25()) pacer_.redraw_all();
    }
    view_.follow(console_.screen());
    follow_overlay(status_changed, now_us);
    if (pacer_.take_bell(now_us)) out_ += '\a';
    follow_keypad_modes();
    if (pacer_.frame_due(now_us)) {
        draw_frame();
        pacer_.drawn(now_us);
    }
    write_out();
}

// The text as the renderer draws it (the scrollback's view of it while that is away from the
// live screen), or the picture while the plane holds pixels; the monitor of the line in their
// place while it is shown.
void TtyFrontend::draw_frame() {
    const Screen& screen = console_.screen();
    LineMonitor* monitor = shown_monitor();
    if (video_ && video_->graphics_changes != checked_graphics_) {
        plane_blank_ = plane_is_blank(*video_);
        checked_graphics_ = video_->graphics_changes;
    }
    const bool picture = video_ && !plane_blank_ && view_.live() && !monitor;
    if (picture != picture_mode_) {
        if (picture) {
            picture_.invalidate();
        } else {
            picture_.leave(out_);
            renderer_.invalidate();
        }
        picture_mode_ = picture;
        pacer_.set_interval(picture ? kPictureFrameUs : FramePacer::kFrameUs);
    }
    if (pacer_.whole()) {
        renderer_.invalidate();
        picture_.invalidate();
    }
    if (monitor) {
        renderer_.draw(monitor->screen(), out_);
    } else if (picture_mode_) {
        compose_screen_picture(console_, *video_, true, composed_);
        picture_.draw(composed_, screen, out_);
    } else if (view_.live()) {
        renderer_.draw(screen, out_);
    } else {
        view_.compose(screen, view_screen_);
        renderer_.draw(view_screen_, out_);
    }
}

// The terminal's keypad follows the console's: in application mode while the console's
// alternate keypad mode is on or the crosshair waits, so that its keys come as the application
// keypad's sequences, which the decoder tells apart from the digit keys. For the crosshair also
// without NumLock's digits (xterm's mode 1035 reset; TerminalMode saved it), so that keypad 5
// is the keypad's 5 whatever NumLock says. After a redraw (a continue) the modes are sent anew.
void TtyFrontend::follow_keypad_modes() {
    const bool application = console_.alternate_keypad() || console_.crosshair_keys();
    if (application != keypad_application_ || (pacer_.whole() && application)) {
        keypad_application_ = application;
        out_ += application ? "\x1b=" : "\x1b>";
    }
    const bool crosshair = console_.crosshair_keys();
    if (crosshair != keypad_over_num_lock_ || (pacer_.whole() && crosshair)) {
        keypad_over_num_lock_ = crosshair;
        out_ += crosshair ? "\x1b[?1035l" : "\x1b[?1035h\x1b[?1035r";
    }
}

void TtyFrontend::read_keys(uint64_t now_us) {
    uint8_t buffer[kReadBlock];
    ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        input_open_ = false;
        ask_to_end(SIGHUP);
        return;
    }
    decoder_.set_crosshair(console_.crosshair_keys());
    decoder_.set_alternate_keypad(console_.alternate_keypad());
    const size_t from = pending_keys_.decoded().size();
    decoder_.feed(buffer, static_cast<size_t>(n), now_us, pending_keys_.decoded());
    take_view_keys(from);
    if (decoder_.attributes_answered()) {
        const auto kind = decoder_.has_attribute(4) ? PictureRenderer::Kind::Sixel
                                                    : PictureRenderer::Kind::Braille;
        if (kind != picture_.kind()) {
            picture_.set_kind(kind);
            pacer_.redraw_all();
        }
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
            pollfd p{out_fd_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            // The terminal is gone (it hung up); what is left would never arrive.
            break;
        }
    }
    out_.clear();
}

}  // namespace kestrel
