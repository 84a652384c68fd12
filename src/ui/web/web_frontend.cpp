/*
 * Shows a console session to browser pages through server_. Messages from a page are first tried
 * as keys of the view, and the rest become key codes in pending_keys_, which serve() pushes to the
 * console. In the other direction serve() publishes the bell, the status and, when pacer_ says a
 * frame is due, the lines in which the new picture differs from sent_picture_. The scrollback
 * view, the line monitor and the cursor's blink change the picture without the console's screen
 * changing, so own_look() reports them to the pacer.
 */
#include "ui/web/web_frontend.h"

#include <poll.h>

#include <algorithm>

#include "ui/picture/shown_picture.h"
#include "ui/web/web_keys.h"
#include "ui/web/web_wire.h"

namespace kestrel {

// The base class is initialised first and takes the raw pointer while `signals` still owns the
// catcher; signals_ then takes ownership of the same object.
WebFrontend::WebFrontend(Console& console, const VideoMemory& video,
                         const WebServerOptions& options, uint64_t now_us,
                         std::unique_ptr<SignalCatcher> signals, size_t scrollback_rows)
    : FrontEnd(signals.get()),
      console_(console),
      video_(video),
      server_(options),
      signals_(std::move(signals)),
      scrollback_(scrollback_rows),
      pacer_(console.screen(), &video) {
    console_.set_rows_leaving_top(&scrollback_);
    blink_.note_activity(now_us);
    compose();
    sent_picture_ = picture_;
    // The first picture is published whole with no row changes, so later differences have a
    // picture to start from.
    server_.publish_picture(picture_, {});
}

WebFrontend::~WebFrontend() {
    // The console holds a plain pointer to scrollback_, which must be withdrawn before that member
    // is destroyed.
    console_.set_rows_leaving_top(nullptr);
}

bool WebFrontend::view_key(std::string_view message) {
    const std::optional<PageMessage> m = read_page_message(message);
    if (!m || m->kind != PageMessage::Kind::Key) return false;
    // Other modifier bits are masked off, so they cannot spoil the exact comparisons below.
    const int mods = m->key.mods & (kPageShift | kPageAlt | kPageCtrl);
    const std::string& code = m->key.code;
    if (mods == (kPageCtrl | kPageAlt) && code == "KeyH") {
        toggle_line_monitor();
        pacer_.redraw_all();
        return true;
    }
    if (mods == (kPageCtrl | kPageAlt) && code == "KeyS") return true;  // the 25th line key
    // In the crosshair they are the keypad's 9 and 3, shifted.
    if (mods == kPageShift && (code == "PageUp" || code == "PageDown") &&
        !console_.crosshair_keys()) {
        view_.move(code == "PageUp" ? ScrollbackView::kPage : -ScrollbackView::kPage,
                   console_.screen());
        return true;
    }
    return false;
}

int WebFrontend::watch_own(pollfd* fds, int max) {
    // While keys wait for room in the keyboard queue, the page's messages wait in the server.
    if (max < 1 || pending_keys_.waiting()) return 0;
    fds[0] = {server_.wake_fd(), POLLIN, 0};
    return 1;
}

uint64_t WebFrontend::deadline_us() const {
    if (pending_keys_.waiting() && console_.key_room() > 0) return 0;
    uint64_t deadline = std::min(pacer_.deadline_us(), status_row_.deadline_us());
    deadline = std::min(deadline, blink_.deadline_us(console_.screen()));
    return deadline;
}

void WebFrontend::take_page_messages(uint64_t now_us) {
    for (const std::string& message : server_.take_messages()) {
        blink_.note_activity(now_us);
        if (view_key(message)) continue;
        std::string& keys = pending_keys_.decoded();
        // Keys from earlier messages may already be waiting, so only what this message added is
        // cut off: with 2 bytes before and 5 after, the string goes back to 2. A message that
        // gives no codes leaves the view where it is.
        const size_t before = keys.size();
        page_message_keys(message, KeyModes{console_.crosshair_keys()}, keys);
        // A key typed while the view is away from the live screen brings it back and is not sent.
        if (!view_.live() && keys.size() > before) {
            keys.resize(before);
            view_.to_live();
        }
    }
}

void WebFrontend::serve(const pollfd* fds, int count, uint64_t now_us) {
    if (count > 0 && fds[0].revents) take_page_messages(now_us);
    pending_keys_.push(console_, own_key_handler(), key_filter());

    if (pacer_.take_bell(now_us)) server_.publish_bell();
    status_row_.update(console_, now_us);
    view_.follow(console_.screen());
    const std::string view_note = view_.note();
    const std::string& status = view_note.empty() ? status_row_.text() : view_note;
    // status_sent_ makes the first status go out even when it is empty and so equals the initial
    // sent_status_.
    if (!status_sent_ || status != sent_status_) {
        sent_status_ = status;
        status_sent_ = true;
        server_.publish_status(sent_status_);
    }
    blink_.advance(console_.screen(), now_us);
    pacer_.set_own(own_look());
    if (!pacer_.frame_due(now_us)) return;
    compose();
    const PictureLines lines = changed_lines(picture_, sent_picture_);
    if (lines.any()) {
        server_.publish_picture(picture_, rows_message(picture_, lines));
        sent_picture_ = picture_;
    }
    // Also told when no line differed; otherwise the same frame would stay due.
    pacer_.drawn(now_us);
}

// The cursor's blink phase and the view's place, or the traffic while the monitor is shown.
uint32_t WebFrontend::own_look() const {
    // Bit 31 marks the monitor, so its values never equal those of the normal view. The change
    // count fills bits 1 to 30: 5 changes give 0x8000000A.
    if (const LineMonitor* monitor = shown_monitor())
        return 1u << 31 | (static_cast<uint32_t>(monitor->changes()) << 1 & ~(1u << 31));
    // Bit 0 is the blink phase and the rows scrolled back sit above it: 3 rows back with the
    // cursor on gives 7, with it off 6.
    return (blink_.on() ? 1u : 0u) | static_cast<uint32_t>(view_.back()) << 1;
}

void WebFrontend::compose() {
    compose_shown_picture(shown_monitor(), view_, console_, video_, blink_.on(), view_screen_,
                          picture_);
}

}  // namespace kestrel
