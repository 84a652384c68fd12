/*
 * Composes the row: update() records what it showed, and deadline_us() compares that with the
 * transfer to tell when update() is due again.
 */
#include "ui/status_row.h"

#include "platform/environment.h"
#include "ui/progress_text.h"

namespace kestrel {

void StatusRow::set_lines(std::string_view text) {
    lines_ = text;
}

bool StatusRow::update(const Console& console, uint64_t now_us) {
    if (progress_ && progress_->active) {
        // The first figures come at once, later ones at least 250000 us apart: shown at 1000000,
        // next at 1250000.
        if (!progress_shown_ || now_us >= last_progress_us_ + kProgressUs) {
            progress_text_ = progress_text(*progress_, now_us);
            progress_shown_ = true;
            last_progress_us_ = now_us;
        }
    } else {
        progress_shown_ = false;
    }
    locked_ = !console.keyboard_enabled();
    std::string row = progress_shown_ ? progress_text_ : lines_;
    if (progress_) {
        // Recorded even while the figures hide the note, or deadline_us() would keep returning 0.
        notes_shown_ = progress_->notes;
        if (!progress_shown_ && !progress_->note.empty()) row = progress_->note + "  " + row;
    }
    std::string text = locked_ ? "keyboard locked by the host; EXIT still works  " + row : row;
    if (text == text_) return false;
    text_ = std::move(text);
    return true;
}

uint64_t StatusRow::deadline_us() const {
    if (progress_ && progress_->notes != notes_shown_) return 0;
    if (!progress_ || (!progress_->active && !progress_shown_)) return kForever;
    // Started but not yet shown, or ended but still shown: due at once.
    return progress_shown_ && progress_->active ? last_progress_us_ + kProgressUs : 0;
}

}  // namespace kestrel
