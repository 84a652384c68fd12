/*
 * Reads the names once per opening, draws them as one line of text over the row, and matches later
 * keys against the same key_of() order that labelled them.
 */
#include "app/row_menu.h"

namespace kestrel {

namespace {

constexpr size_t kKeys = 35;  // 1-9, a-z

char key_of(size_t i) {
    // Index 0 gives '1', 8 gives '9', 9 gives 'a' and 34 gives 'z'; callers stop at kKeys.
    return static_cast<char>(i < 9 ? '1' + i : 'a' + (i - 9));
}

}  // namespace

std::string RowMenu::text() const {
    if (names_.empty()) return texts_.empty;
    std::string text = texts_.title;
    for (size_t i = 0; i < names_.size() && i < kKeys; ++i) {
        text += "  ";
        text += key_of(i);
        text += ' ';
        text += names_[i];
        if (!marked_.empty() && names_[i] == marked_) text += '*';
    }
    return text;
}

void RowMenu::open(uint64_t now_us) {
    names_ = list_names_();
    open_ = true;
    if (shown_) shown_(true);
    row_.set_cover(text(), now_us);
}

void RowMenu::close(uint64_t now_us) {
    open_ = false;
    if (shown_) shown_(false);
    row_.set_cover({}, now_us);
}

bool RowMenu::take(char key, uint64_t now_us) {
    if (!open_) return false;
    if (key == kEscAlone || own_key_of(key) == key_) {
        close(now_us);
        return true;
    }
    for (size_t i = 0; i < names_.size() && i < kKeys; ++i) {
        if (key != key_of(i)) continue;
        // The cover goes first, so that it cannot wipe what the choice itself puts on the row.
        close(now_us);
        choose_(names_[i]);
        return true;
    }
    return true;
}

}  // namespace kestrel
