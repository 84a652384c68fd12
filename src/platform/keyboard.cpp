// The keyboard queue: the user's keys, the ESC key typed alone, the console's own replies, the
// keyboard lock of ESC } and where the EXIT key waits.
#include "platform/keyboard.h"

#include "platform/ascii.h"

namespace kestrel {

namespace {
constexpr uint8_t kExitCode = 'E';  // the EXIT key (Shifted F0) is ESC E
}  // namespace

uint8_t Keyboard::take_key() {
    uint8_t k = keys_[key_head_];
    last_key_alone_ = alone_[key_head_];
    key_head_ = (key_head_ + 1) % keys_.size();
    --key_count_;
    return k;
}

bool Keyboard::push_key(uint8_t code) {
    if (!enabled_) {
        const bool exit_key = locked_escape_ && code == kExitCode;
        locked_escape_ = code == kEsc;
        if (!exit_key || key_room() < 2) return locked_escape_;
        enabled_ = true;
        push_key(kEsc);
    }
    locked_escape_ = false;
    if (key_count_ == keys_.size()) return false;
    const size_t at = (key_head_ + key_count_++) % keys_.size();
    keys_[at] = code;
    alone_[at] = false;
    return true;
}

bool Keyboard::push_escape_alone() {
    if (!enabled_) {
        locked_escape_ = false;
        return false;
    }
    if (!push_key(kEsc)) return false;
    alone_[(key_head_ + key_count_ - 1) % keys_.size()] = true;
    return true;
}

bool Keyboard::push_reply(const uint8_t* reply, size_t n) {
    if (key_count_ + n > keys_.size() / 2) return false;
    for (size_t i = 0; i < n; ++i) {
        const size_t at = (key_head_ + key_count_++) % keys_.size();
        keys_[at] = reply[i];
        alone_[at] = false;
    }
    return true;
}

// The dispatch reads a key as ESC and a code, ESC "0" or ESC "1" and a code, or one byte; the
// ESC typed alone is a key of its own.
size_t Keyboard::exit_key_at() const {
    auto key = [this](size_t i) { return keys_[(key_head_ + i) % keys_.size()]; };
    auto alone = [this](size_t i) { return alone_[(key_head_ + i) % keys_.size()]; };
    for (size_t i = 0; i + 1 < key_count_;) {
        if (key(i) != kEsc || alone(i)) {
            ++i;
            continue;
        }
        const uint8_t code = key(i + 1);
        if (code == kExitCode) return i;
        i += code == '0' || code == '1' ? 3 : 2;
    }
    return key_count_;
}

void Keyboard::drop_keys_before_exit() {
    const size_t at = exit_key_at();
    if (at == key_count_) return;
    for (size_t i = 0; i < at; ++i)
        take_key();
}

}  // namespace kestrel
