#pragma once
// The front end on the user's terminal: draws the console's screen there and feeds the keys
// typed there into the console's keyboard queue. It wakes for typed bytes, for the signals of
// the terminal it has taken over and for the next frame.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/transfer_progress.h"
#include "platform/video_memory.h"
#include "ui/frame_pacer.h"
#include "ui/front_end.h"
#include "ui/pending_keys.h"
#include "ui/picture/screen_picture.h"
#include "ui/scrollback.h"
#include "ui/status_row.h"
#include "ui/tty/key_decoder.h"
#include "ui/tty/picture_renderer.h"
#include "ui/tty/renderer.h"
#include "ui/tty/terminal_mode.h"

namespace kestrel {

class TtyFrontend final : public FrontEnd {
  public:
    static constexpr uint64_t kPictureFrameUs = 1000000 / 20;
    static constexpr size_t kReadBlock = 256;
    static constexpr uint64_t kProgressUs = StatusRow::kProgressUs;
    // On a terminal with no 25th row, a change of the 25th line or of the status text shows
    // over the 24th row for this long.
    static constexpr uint64_t kOverlayUs = 3000000;

    // Serves the terminal that `terminal` has taken over, with its resize and stop signals,
    // keeping `scrollback_rows` rows that scroll off the top.
    TtyFrontend(Console& console, std::unique_ptr<TerminalMode> terminal,
                size_t scrollback_rows = Scrollback::kDefaultRows);
    // Serves the given descriptors with no signals (tests, terminals set up elsewhere).
    TtyFrontend(Console& console, int in_fd, int out_fd,
                size_t scrollback_rows = Scrollback::kDefaultRows);
    ~TtyFrontend() override;

    // Text for the row below the status line (the line, the connection), shown dim when the
    // terminal has that row. While the host has disabled the keyboard, the row says so.
    void set_status(std::string_view text) override;
    // While a file moves, that row shows its name, the bytes so far and the rate instead,
    // updated a few times a second.
    void show_progress(const TransferProgress* progress) override {
        status_row_.show_progress(progress);
    }
    // Gives the terminal back.
    std::string end() override;

    // While the graphics plane holds pixels, the screen is shown as a picture (sixel when the
    // terminal's device attributes say it draws them, else braille), at most 20 times a second.
    // Asks the terminal for its device attributes.
    void show_pictures(const VideoMemory* video);
    PictureRenderer::Kind picture_kind() const { return picture_.kind(); }

    void resize_to(int cols, int rows, int width_px = 0, int height_px = 0);

    uint64_t deadline_us() const override;

  private:
    int watch_own(pollfd* fds, int max) override;
    void serve(const pollfd* fds, int count, uint64_t now_us) override;
    // Rereads the terminal's size; the next frame redraws everything.
    void resized() override;

    void read_keys(uint64_t now_us);
    void take_view_keys(size_t decoded_from);
    void follow_overlay(bool status_changed, uint64_t now_us);
    Renderer::Overlay overlay(uint64_t now_us) const;
    void draw_frame();
    void follow_keypad_modes();
    void write_out();

    Console& console_;
    std::unique_ptr<TerminalMode> terminal_;
    int in_fd_;
    int out_fd_;

    KeyDecoder decoder_;
    PendingKeys pending_keys_;
    bool input_open_ = true;

    StatusRow status_row_;

    Scrollback scrollback_;
    ScrollbackView view_{&scrollback_};
    Screen view_screen_;  // the screen as the view shows it, while it is away from the live one
    bool line25_toggled_ = false;  // Ctrl Alt S: the 25th line over the 24th row
    Renderer::Overlay flash_ = Renderer::Overlay::None;
    uint64_t flash_until_us_ = 0;
    Cell line25_seen_[Screen::kCols];
    bool line25_seen_on_ = false;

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
