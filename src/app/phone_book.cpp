#include "app/phone_book.h"

#include "ui/key_table.h"

namespace kestrel {

namespace {

constexpr size_t kKeys = 35;  // 1-9, a-z

char key_of(size_t i) {
    return static_cast<char>(i < 9 ? '1' + i : 'a' + (i - 9));
}

}  // namespace

std::string PhoneBook::text() const {
    if (profiles_.empty()) return "Phone book: the configuration file has no profiles; ESC closes";
    std::string text = "Phone book (key, ESC closes):";
    for (size_t i = 0; i < profiles_.size() && i < kKeys; ++i) {
        text += "  ";
        text += key_of(i);
        text += ' ';
        text += profiles_[i];
        if (profiles_[i] == current_) text += '*';
    }
    return text;
}

void PhoneBook::open(uint64_t now_us) {
    open_ = true;
    if (shown_) shown_(true);
    row_.set_cover(text(), now_us);
}

void PhoneBook::close(uint64_t now_us) {
    open_ = false;
    if (shown_) shown_(false);
    row_.set_cover({}, now_us);
}

bool PhoneBook::take(char key, uint64_t now_us) {
    if (!open_) return false;
    if (key == kEscAlone || own_key_of(key) == OwnKey::PhoneBook) {
        close(now_us);
        return true;
    }
    for (size_t i = 0; i < profiles_.size() && i < kKeys; ++i) {
        if (key != key_of(i)) continue;
        close(now_us);
        choose_(profiles_[i]);
        return true;
    }
    return true;
}

}  // namespace kestrel
