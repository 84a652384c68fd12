#pragma once
// The front end in the browser (--ui web): the screen picture, composed as the window composes
// it, sent to every page that watches (web_server.h) as the lines that changed, at most 60
// frames a second, with the cursor blinking in it as in the window, the bell and the status
// strip; the keys of the writing page fed into the console's keyboard queue (web_keys.h), and
// its pastes as the window types them. As in the window, Shift PgUp and Shift PgDn show the
// scrollback, which any other key leaves, and Ctrl Alt H the monitor of the line.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/video_memory.h"
#include "ui/cursor_blink.h"
#include "ui/frame_pacer.h"
#include "ui/front_end.h"
#include "ui/pending_keys.h"
#include "ui/picture/screen_picture.h"
#include "ui/scrollback.h"
#include "ui/signal_catcher.h"
#include "ui/status_row.h"
#include "ui/web/web_server.h"

namespace kestrel {

class WebFrontend final : public FrontEnd {
  public:
    // Listens as `options` say; throws std::runtime_error when it cannot.
    WebFrontend(Console& console, const VideoMemory& video, const WebServerOptions& options,
                uint64_t now_us, std::unique_ptr<SignalCatcher> signals,
                size_t scrollback_rows = Scrollback::kDefaultRows);
    ~WebFrontend() override;
    WebFrontend(const WebFrontend&) = delete;
    WebFrontend& operator=(const WebFrontend&) = delete;

    const std::string& url() const { return server_.url(); }
    WebServer& server() { return server_; }

    void set_status(std::string_view text) override { status_row_.set_lines(text); }
    void show_progress(const TransferProgress* progress) override {
        status_row_.show_progress(progress);
    }
    uint64_t deadline_us() const override;

  private:
    int watch_own(pollfd* fds, int max) override;
    void serve(const pollfd* fds, int count, uint64_t now_us) override;
    void take_page_messages(uint64_t now_us);
    // The keys of kestrel's view in a key message; true when it was one.
    bool view_key(std::string_view message);
    uint32_t own_look() const;
    void compose();

    Console& console_;
    const VideoMemory& video_;
    WebServer server_;
    std::unique_ptr<SignalCatcher> signals_;
    PendingKeys pending_keys_;
    Scrollback scrollback_;
    ScrollbackView view_{&scrollback_};
    Screen view_screen_;
    StatusRow status_row_;
    std::string sent_status_;
    bool status_sent_ = false;
    FramePacer pacer_;
    ScreenPicture picture_;
    ScreenPicture sent_picture_;
    CursorBlink blink_;
};

}  // namespace kestrel
