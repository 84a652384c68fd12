#include "ui/web/web_frontend.h"

#include <poll.h>

#include <algorithm>

#include "ui/web/web_keys.h"
#include "ui/web/web_wire.h"

namespace kestrel {

WebFrontend::WebFrontend(Console& console, const VideoMemory& video,
                         const WebServerOptions& options, uint64_t now_us,
                         std::unique_ptr<SignalCatcher> signals)
    : FrontEnd(signals.get()),
      console_(console),
      video_(video),
      server_(options),
      signals_(std::move(signals)),
      pacer_(console.screen(), &video) {
    note_activity(now_us);
    compose_screen_picture(console_, video_, cursor_on_, picture_);
    sent_picture_ = picture_;
    server_.publish_picture(picture_, {});
}

int WebFrontend::watch_own(pollfd* fds, int max) {
    if (max < 1) return 0;
    fds[0] = {server_.wake_fd(), POLLIN, 0};
    return 1;
}

uint64_t WebFrontend::deadline_us() const {
    if (pending_keys_.waiting() && console_.key_room() > 0) return 0;
    uint64_t deadline = std::min(pacer_.deadline_us(), status_row_.deadline_us());
    if (console_.screen().cursor_visible) {
        if (next_blink_us_ < active_until_us_)
            deadline = std::min(deadline, next_blink_us_);
        else if (!cursor_on_)
            deadline = std::min(deadline, active_until_us_);
    }
    return deadline;
}

void WebFrontend::take_page_messages(uint64_t now_us) {
    for (const std::string& message : server_.take_messages()) {
        note_activity(now_us);
        page_message_keys(message, KeyModes{console_.crosshair_keys()}, pending_keys_.decoded());
    }
}

void WebFrontend::serve(const pollfd* fds, int count, uint64_t now_us) {
    if (count > 0 && fds[0].revents) take_page_messages(now_us);
    pending_keys_.push(console_, own_key_handler(), key_filter());

    if (pacer_.take_bell(now_us)) server_.publish_bell();
    status_row_.update(console_, now_us);
    if (!status_sent_ || status_row_.text() != sent_status_) {
        sent_status_ = status_row_.text();
        status_sent_ = true;
        server_.publish_status(sent_status_);
    }
    blink(now_us);
    pacer_.set_own(cursor_on_ ? 1u : 0u);
    if (!pacer_.frame_due(now_us)) return;
    compose_screen_picture(console_, video_, cursor_on_, picture_);
    const PictureLines lines = changed_lines(picture_, sent_picture_);
    if (lines.any()) {
        server_.publish_picture(picture_, rows_message(picture_, lines));
        sent_picture_ = picture_;
    }
    pacer_.drawn(now_us);
}

void WebFrontend::note_activity(uint64_t now_us) {
    cursor_on_ = true;
    next_blink_us_ = now_us + kBlinkUs;
    active_until_us_ = now_us + kBlinkIdleUs;
}

void WebFrontend::blink(uint64_t now_us) {
    if (console_.screen().changes != seen_changes_) {
        seen_changes_ = console_.screen().changes;
        note_activity(now_us);
    } else if (now_us >= active_until_us_) {
        cursor_on_ = true;
    } else if (now_us >= next_blink_us_) {
        cursor_on_ = !cursor_on_;
        next_blink_us_ = now_us + kBlinkUs;
    }
}

}  // namespace kestrel
