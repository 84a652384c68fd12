#include "app/script_menu.h"

#include "app/script_files.h"
#include "ui/key_table.h"

namespace kestrel {

namespace {

constexpr size_t kKeys = 35;  // 1-9, a-z

char key_of(size_t i) {
    return static_cast<char>(i < 9 ? '1' + i : 'a' + (i - 9));
}

}  // namespace

std::string ScriptMenu::text() const {
    if (names_.empty()) return "Scripts: none in " + dir_ + "; ESC closes";
    std::string text = "Scripts (key, ESC closes):";
    for (size_t i = 0; i < names_.size() && i < kKeys; ++i) {
        text += "  ";
        text += key_of(i);
        text += ' ';
        text += names_[i];
    }
    return text;
}

void ScriptMenu::open(uint64_t now_us) {
    names_ = scripts_in(dir_);
    open_ = true;
    if (shown_) shown_(true);
    row_.set_cover(text(), now_us);
}

void ScriptMenu::close(uint64_t now_us) {
    open_ = false;
    if (shown_) shown_(false);
    row_.set_cover({}, now_us);
}

bool ScriptMenu::take(char key, uint64_t now_us) {
    if (!open_) return false;
    if (key == kEscAlone || own_key_of(key) == OwnKey::Scripts) {
        close(now_us);
        return true;
    }
    for (size_t i = 0; i < names_.size() && i < kKeys; ++i) {
        if (key != key_of(i)) continue;
        close(now_us);
        start_(dir_ + "/" + names_[i] + ".lua");
        return true;
    }
    return true;
}

}  // namespace kestrel
