/*
 * A key press is sorted by its SDL key code: first the character keys, then the keypad, then the
 * keys of the table. Codes that a key settles by itself are appended to the caller's string at
 * once, while an ordinary character key appends nothing and leaves in text_use_ how its composed
 * text is to be taken. text() uses that note once and sets it back to Dropped, so key_down() has
 * to come before the text of the same key.
 */
#include "ui/window/window_keys.h"

#include <SDL2/SDL_keycode.h>

namespace kestrel {

namespace {

// Each KMOD_ name tested here covers the left and the right key of its pair.
int modifier_bits(uint16_t mod) {
    int bits = 0;
    if (mod & KMOD_SHIFT) bits |= kKeyShift;
    if (mod & KMOD_CTRL) bits |= kKeyCtrl;
    // AltGr (the mode key) makes characters of the layout; it is no Alt.
    if ((mod & KMOD_ALT) && !(mod & KMOD_MODE)) bits |= kKeyAlt;
    return bits;
}

// `key` is written only when the result is true. F1 to F12 lie in a row and count from 1, so
// SDLK_F3 gives function_key(3).
bool table_key(int32_t sym, PcKey& key) {
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        key = function_key(sym - SDLK_F1 + 1);
        return true;
    }
    switch (sym) {
        case SDLK_UP:
            key = PcKey::Up;
            return true;
        case SDLK_DOWN:
            key = PcKey::Down;
            return true;
        case SDLK_RIGHT:
            key = PcKey::Right;
            return true;
        case SDLK_LEFT:
            key = PcKey::Left;
            return true;
        case SDLK_HOME:
            key = PcKey::Home;
            return true;
        case SDLK_END:
            key = PcKey::End;
            return true;
        case SDLK_PAGEUP:
            key = PcKey::PageUp;
            return true;
        case SDLK_PAGEDOWN:
            key = PcKey::PageDown;
            return true;
        case SDLK_INSERT:
            key = PcKey::Insert;
            return true;
        case SDLK_PAUSE:
            key = PcKey::Break;
            return true;
        default:
            return false;
    }
}

// The keypad: the cursor key of each digit and the point while Num Lock is off.
bool keypad_cursor_key(int32_t sym, PcKey& key) {
    // The operators, the comma, the equals sign and Enter give false, which leaves them their
    // characters even with Num Lock off.
    switch (sym) {
        case SDLK_KP_1:
            key = PcKey::End;
            return true;
        case SDLK_KP_2:
            key = PcKey::Down;
            return true;
        case SDLK_KP_3:
            key = PcKey::PageDown;
            return true;
        case SDLK_KP_4:
            key = PcKey::Left;
            return true;
        case SDLK_KP_5:
            key = PcKey::KeypadBegin;
            return true;
        case SDLK_KP_6:
            key = PcKey::Right;
            return true;
        case SDLK_KP_7:
            key = PcKey::Home;
            return true;
        case SDLK_KP_8:
            key = PcKey::Up;
            return true;
        case SDLK_KP_9:
            key = PcKey::PageUp;
            return true;
        case SDLK_KP_0:
            key = PcKey::Insert;
            return true;
        case SDLK_KP_PERIOD:
            key = PcKey::Delete;
            return true;
        default:
            return false;
    }
}

char keypad_char(int32_t sym) {
    // SDL numbers the keypad digits 1 to 9 in a row and puts 0 after 9, so 0 needs a case of its
    // own: SDLK_KP_3 is two past SDLK_KP_1 and gives '3'.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<char>('1' + (sym - SDLK_KP_1));
    switch (sym) {
        case SDLK_KP_0:
            return '0';
        case SDLK_KP_PERIOD:
            return '.';
        case SDLK_KP_COMMA:
            return ',';
        case SDLK_KP_PLUS:
            return '+';
        case SDLK_KP_MINUS:
            return '-';
        case SDLK_KP_MULTIPLY:
            return '*';
        case SDLK_KP_DIVIDE:
            return '/';
        case SDLK_KP_EQUALS:
            return '=';
        case SDLK_KP_ENTER:
            return '\r';
        default:
            return 0;
    }
}

// A key that gives one character of its own, with Alt ESC and the character.
void plain_code(char code, int mods, std::string& keys) {
    if (mods & kKeyAlt)
        alt_char_codes(static_cast<uint8_t>(code), keys);
    else
        keys += code;
}

}  // namespace

void WindowKeyDecoder::key_down(int32_t sym, uint16_t mod, std::string& keys) {
    const int mods = modifier_bits(mod);
    // Stays so unless a character key reaches the end of its branch; text that still comes for a
    // key coded here would otherwise enter the queue a second time.
    text_use_ = TextUse::Dropped;
    if (!(sym & SDLK_SCANCODE_MASK)) {
        // A character key; Enter, Tab, Backspace, ESC and Delete have codes of their own.
        switch (sym) {
            case SDLK_RETURN:
                return plain_code('\r', mods, keys);
            case SDLK_TAB:
                return plain_code('\t', mods, keys);
            case SDLK_BACKSPACE:
                return plain_code((mods & kKeyCtrl) ? '\b' : '\x7f', mods, keys);
            case SDLK_ESCAPE:
                keys += kEscAlone;
                return;
            case SDLK_DELETE:
                pc_key_codes(PcKey::Delete, mods, modes_, keys);
                return;
            default:
                break;
        }
        // Looked up before the control codes, which would otherwise take Ctrl Alt D as ESC and a
        // control code. A pair that is no own key goes on to them.
        if ((mods & (kKeyCtrl | kKeyAlt)) == (kKeyCtrl | kKeyAlt) && sym < 0x80) {
            if (const std::optional<OwnKey> own =
                    ctrl_alt_own_key(static_cast<uint8_t>(sym), mods & kKeyShift)) {
                keys += own_key_code(*own);
                return;
            }
        }
        if (mods & kKeyCtrl) {
            // The key's own character (unshifted) names the control code; Ctrl Shift 2 is @.
            char code;
            if (sym < 0x80 && ctrl_char_code(static_cast<uint8_t>(sym), code)) {
                if ((mods & kKeyAlt) && code != kEscAlone) keys += '\x1b';
                keys += code;
            }
            // With Ctrl held the key ends here even when it has no control code, and its text
            // stays dropped.
            return;
        }
        // With AltGr kKeyAlt is not set, so the character that the layout makes is taken as it is.
        text_use_ = (mods & kKeyAlt) ? TextUse::WithAlt : TextUse::Plain;
        return;
    }
    PcKey key;
    if (const char ch = keypad_char(sym)) {
        if (!(mod & KMOD_NUM) && keypad_cursor_key(sym, key))
            pc_key_codes(key, mods, modes_, keys);
        else
            keypad_codes(ch, mods, modes_, keys);
        return;
    }
    if (table_key(sym, key)) pc_key_codes(key, mods, modes_, keys);
}

void WindowKeyDecoder::text(std::string_view utf8, std::string& keys) {
    const TextUse use = text_use_;
    text_use_ = TextUse::Dropped;  // one text a key
    if (use == TextUse::Dropped) return;
    for (char c : utf8) {
        const auto b = static_cast<uint8_t>(c);
        // Only printable ASCII passes. The bytes of a longer UTF-8 sequence are all 80h or more,
        // so an e with an acute accent (C3h A9h) is dropped whole.
        if (b < 0x20 || b >= 0x7F) continue;
        if (use == TextUse::WithAlt)
            alt_char_codes(b, keys);
        else
            keys += c;
    }
}

}  // namespace kestrel
