// Placeholder until the Z19 console lands: printable characters and CR/LF only.
#include "platform/console.h"

namespace kestrel {

const GlyphTable kNormalFont{nullptr, 95};

Console::Console(VideoMemory& video) : video_(video) {}

void Console::put(uint8_t ch) {
    ++screen_.changes;
    if (ch == '\r') {
        screen_.cursor_col = 0;
        return;
    }
    if (ch == '\n') {
        if (screen_.cursor_row < 23) ++screen_.cursor_row;
        return;
    }
    if (ch < 0x20) return;
    screen_.cells[screen_.cursor_row][screen_.cursor_col] = Cell{ch, 0};
    if (screen_.cursor_col < 79) ++screen_.cursor_col;
}

uint8_t Console::take_key() {
    uint8_t k = keys_[key_head_];
    key_head_ = (key_head_ + 1) % keys_.size();
    --key_count_;
    return k;
}

bool Console::push_key(uint8_t code) {
    if (!keyboard_enabled_ || key_count_ == keys_.size()) return false;
    keys_[(key_head_ + key_count_++) % keys_.size()] = code;
    return true;
}

void Console::push_reply(uint8_t code) {
    if (key_count_ < keys_.size()) keys_[(key_head_ + key_count_++) % keys_.size()] = code;
}

void Console::reset() {}

}  // namespace kestrel
