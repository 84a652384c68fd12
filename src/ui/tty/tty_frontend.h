#pragma once
// The front end on the user's terminal: draws the console's screen there and feeds the keys
// typed there into the console's keyboard queue. An event source of the poll environment: it
// wakes for typed bytes, for signals and for the next frame.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/transfer_progress.h"
#include "platform/video_memory.h"
#include "ui/frame_pacer.h"
#include "ui/pending_keys.h"
#include "ui/picture/screen_picture.h"
#include "ui/status_row.h"
#include "ui/tty/key_decoder.h"
#include "ui/tty/picture_renderer.h"
#include "ui/tty/renderer.h"

namespace kestrel {

class TerminalMode;

class TtyFrontend final : public EventSource {
  public:
    static constexpr uint64_t kPictureFrameUs = 1000000 / 20;
    static constexpr size_t kReadBlock = 256;
    static constexpr uint64_t kProgressUs = StatusRow::kProgressUs;

    // Serves the terminal that `terminal` has taken over, with its resize and stop signals.
    TtyFrontend(Console& console, TerminalMode& terminal);
    // Serves the given descriptors with no signals (tests, terminals set up elsewhere).
    TtyFrontend(Console& console, int in_fd, int out_fd);

    // Called with the signal number when a stop signal arrives, and with SIGHUP when the
    // terminal hangs up; the owner asks the machine to end.
    void on_stop(std::function<void(int signal)> handler) { on_stop_ = std::move(handler); }

    // Text for the row below the status line (the line, the connection), shown dim when the
    // terminal has that row. While the host has disabled the keyboard, the row says so.
    void set_status(std::string_view text);
    // While a file moves, that row shows its name, the bytes so far and the rate instead,
    // updated a few times a second.
    void show_progress(const TransferProgress* progress) { status_row_.show_progress(progress); }

    // While the graphics plane holds pixels, the screen is shown as a picture (sixel when the
    // terminal's device attributes say it draws them, else braille), at most 20 times a second.
    // Asks the terminal for its device attributes.
    void show_pictures(const VideoMemory* video);
    PictureRenderer::Kind picture_kind() const { return picture_.kind(); }

    // Rereads the terminal's size; the next frame redraws everything.
    void resized();
    void resize_to(int cols, int rows, int width_px = 0, int height_px = 0);

    int watch(pollfd* fds, int max) override;
    uint64_t deadline_us() const override;
    void service(const pollfd* fds, int count, uint64_t now_us) override;

  private:
    void read_keys(uint64_t now_us);
    void draw_frame();
    void follow_keypad_modes();
    void write_out();
    void stop(int signal);

    Console& console_;
    TerminalMode* terminal_ = nullptr;
    int in_fd_;
    int out_fd_;
    std::function<void(int)> on_stop_;

    KeyDecoder decoder_;
    PendingKeys pending_keys_;
    bool input_open_ = true;

    StatusRow status_row_;

    FramePacer pacer_;
    Renderer renderer_;
    bool keypad_application_ = false;    // what the terminal's keypad was last set to
    bool keypad_over_num_lock_ = false;  // the keypad's NumLock mode is off

    const VideoMemory* video_ = nullptr;
    PictureRenderer picture_;
    ScreenPicture composed_;
    bool picture_mode_ = false;
    uint64_t checked_graphics_ = ~uint64_t{0};
    bool plane_blank_ = true;

    std::string out_;
};

}  // namespace kestrel
