#pragma once
// The text of the row under the status line: on the user's terminal its 26th row, in a window
// the strip under the picture. It says what the lines are wired to, while a file moves its name,
// the bytes so far and the rate instead (updated a few times a second), once no file moves the
// program's note (transfer_progress.h) before what the lines are wired to, and, first, that the
// host has locked the keyboard while it has, so that a row cut short still says it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/transfer_progress.h"

namespace kestrel {

class StatusRow {
  public:
    static constexpr uint64_t kProgressUs = 250000;

    // What the lines are wired to (the row when no file moves).
    void set_lines(std::string_view text);
    // The transfer whose progress the row shows while it is active; nullptr for none.
    void show_progress(const TransferProgress* progress) { progress_ = progress; }

    // Follows the keyboard lock and the transfer; true when text() changed since the last call.
    bool update(const Console& console, uint64_t now_us);
    const std::string& text() const { return text_; }
    // When update() has something to follow (the transfer's next figures, its end, a new note).
    uint64_t deadline_us() const;

  private:
    const TransferProgress* progress_ = nullptr;
    std::string lines_;
    std::string progress_text_;
    bool progress_shown_ = false;
    uint32_t notes_shown_ = 0;
    uint64_t last_progress_us_ = 0;
    bool locked_ = false;
    std::string text_;
};

}  // namespace kestrel
