#pragma once
// The front end in a window of its own (SDL2): the screen picture as the Z-100's monitor shows
// it, scaled to 4:3, with a blinking cursor and the bell as a flash, the status strip under it,
// and the keys typed into the window fed into the console's keyboard queue. An event source of
// the poll environment, whose waits it takes over (window_event_wait.h) so that both the
// window's events and the descriptors of the lines wake the program.
//
// Besides the keys of the key table: Shift Insert pastes the clipboard and the middle button
// the selection, as typed keys; Ctrl Shift S writes a PNG of the screen into the working
// directory. Shift PgUp and Shift PgDn (and the mouse wheel) show the scrollback, which any
// other key leaves. Closing the window asks the program to end, as EXIT answered with Y does, and
// so does the loss of the window system: on X11, where Xlib would end the process, the connection
// is watched (x11_connection.h) and polled with the lines' descriptors.

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/transfer_progress.h"
#include "platform/video_memory.h"
#include "ui/cursor_blink.h"
#include "ui/frame_pacer.h"
#include "ui/front_end.h"
#include "ui/pasted_keys.h"
#include "ui/pending_keys.h"
#include "ui/scrollback.h"
#include "ui/signal_catcher.h"
#include "ui/status_row.h"
#include "ui/window/window_event_wait.h"
#include "ui/window/window_frame.h"
#include "ui/window/window_keys.h"
#include "ui/window/x11_connection.h"

namespace kestrel {

class WindowFrontend final : public FrontEnd {
  public:
    static constexpr uint64_t kFlashUs = 100000;    // the bell's flash
    static constexpr uint64_t kNoticeUs = 5000000;  // a notice in the strip lasts this long

    // Opens the window; throws std::runtime_error when there is no display to open it on.
    // `signals`: the catcher whose stop signals end the run; `scrollback_rows` of the rows that
    // scroll off the top are kept.
    WindowFrontend(Console& console, const VideoMemory& video, ScreenColour colour, uint64_t now_us,
                   std::unique_ptr<SignalCatcher> signals,
                   size_t scrollback_rows = Scrollback::kDefaultRows);
    ~WindowFrontend() override;
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;

    // The wait that serves the window's events with the descriptors (PollEnvironment); none
    // on X11, where the window's connection is a descriptor among the others.
    DescriptorWait* event_wait() override { return event_wait_.get(); }

    // The text of the status strip (what the lines are wired to), as the terminal's 26th row
    // shows it (status_row.h); a notice of the window takes its place for a while.
    void set_status(std::string_view text) override { status_row_.set_lines(text); }
    void show_progress(const TransferProgress* progress) override {
        status_row_.show_progress(progress);
    }
    // Closes the window; tells of the X display whose connection broke.
    std::string end() override;

    uint64_t deadline_us() const override;

  private:
    int watch_own(pollfd* fds, int max) override;
    void serve(const pollfd* fds, int count, uint64_t now_us) override;
    void close_window();

    void handle(const SDL_Event& event, uint64_t now_us);
    void handle_event(const SDL_Event& event, uint64_t now_us);
    bool connection_lost();
    void key_down(const SDL_Keysym& keysym, bool repeat, uint64_t now_us);
    void paste(bool selection);
    void save_screen(uint64_t now_us);
    void show_notice(std::string text, uint64_t now_us);
    uint32_t own_look() const;
    void draw(uint64_t now_us);
    void copy_frame(SDL_Surface* surface, bool whole);

    Console& console_;
    const VideoMemory& video_;
    FramePalette palette_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowEventWait> event_wait_;
    std::optional<X11Connection> x11_;
    bool x11_events_waiting_ = false;
    bool lost_ = false;  // the window system is gone: SDL's video is not touched again
    bool closed_ = false;
    std::unique_ptr<SignalCatcher> signals_;

    WindowKeyDecoder decoder_;
    PendingKeys pending_keys_;

    Scrollback scrollback_;
    ScrollbackView view_{&scrollback_};
    Screen view_screen_;  // the screen as the view shows it, while it is away from the live one

    StatusRow status_row_;
    std::string notice_;
    uint64_t notice_until_ = 0;
    std::string strip_text_;  // what the strip shows
    StripPicture strip_;

    FramePacer pacer_;
    bool drawn_flash_ = false;  // the last frame was drawn flashed

    CursorBlink blink_;

    uint64_t flash_until_us_ = 0;
    bool flash_on_ = false;

    ScreenPicture picture_;
    ScreenPicture drawn_picture_;
    const SDL_Surface* drawn_surface_ = nullptr;
    int drawn_width_ = 0;
    int drawn_height_ = 0;
    FramePainter painter_;
    Frame frame_;  // for a window whose pixels are not 32-bit RGB
    std::vector<RowSpan> spans_;
    std::vector<SDL_Rect> rects_;
};

}  // namespace kestrel
