/*
 * Translates what a browser page reports, a key press or a paste, into the codes that the
 * console's key queue is fed with, appended to the caller's string. A key carries both its place
 * on the keyboard (`code`) and what it gives in the user's layout (`key`). Named keys go by place
 * and characters by what they give, with the US character of the place as a fallback under Ctrl.
 * page_key_codes() tries the groups in order, and the first that claims the key ends the search; a
 * key that none claims adds nothing.
 */
#include "ui/web/web_keys.h"

#include <array>
#include <string_view>

#include "ui/pasted_keys.h"

namespace kestrel {

namespace {

struct NamedKey {
    std::string_view code;
    PcKey key;
};

constexpr std::array kEditingKeys{
    NamedKey{"ArrowUp", PcKey::Up},       NamedKey{"ArrowDown", PcKey::Down},
    NamedKey{"ArrowRight", PcKey::Right}, NamedKey{"ArrowLeft", PcKey::Left},
    NamedKey{"Home", PcKey::Home},        NamedKey{"End", PcKey::End},
    NamedKey{"PageUp", PcKey::PageUp},    NamedKey{"PageDown", PcKey::PageDown},
    NamedKey{"Insert", PcKey::Insert},    NamedKey{"Delete", PcKey::Delete},
    NamedKey{"Pause", PcKey::Break},
};

// The keypad's keys as cursor keys (Num Lock off), by the digit or point they bear.
constexpr std::array kKeypadCursorKeys{
    NamedKey{"Numpad1", PcKey::End},          NamedKey{"Numpad2", PcKey::Down},
    NamedKey{"Numpad3", PcKey::PageDown},     NamedKey{"Numpad4", PcKey::Left},
    NamedKey{"Numpad5", PcKey::KeypadBegin},  NamedKey{"Numpad6", PcKey::Right},
    NamedKey{"Numpad7", PcKey::Home},         NamedKey{"Numpad8", PcKey::Up},
    NamedKey{"Numpad9", PcKey::PageUp},       NamedKey{"Numpad0", PcKey::Insert},
    NamedKey{"NumpadDecimal", PcKey::Delete},
};

struct KeypadChar {
    std::string_view code;
    char ch;
};
constexpr std::array kKeypadChars{
    KeypadChar{"NumpadDecimal", '.'},  KeypadChar{"NumpadComma", ','},
    KeypadChar{"NumpadAdd", '+'},      KeypadChar{"NumpadSubtract", '-'},
    KeypadChar{"NumpadMultiply", '*'}, KeypadChar{"NumpadDivide", '/'},
    KeypadChar{"NumpadEqual", '='},    KeypadChar{"NumpadEnter", '\r'},
};

// The character a key of the US layout gives unshifted, by its code: what the window's key
// symbol names for Ctrl and Ctrl Alt when the layout's character has no control code.
char unshifted_char(std::string_view code) {
    // "KeyQ" gives 'q' and "Digit7" gives '7', whatever the user's layout prints there.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return code[5];
    static constexpr std::array<KeypadChar, 11> kPunctuation{{
        {"Space", ' '},
        {"Minus", '-'},
        {"Equal", '='},
        {"BracketLeft", '['},
        {"BracketRight", ']'},
        {"Backslash", '\\'},
        {"Semicolon", ';'},
        {"Quote", '\''},
        {"Comma", ','},
        {"Period", '.'},
        {"Slash", '/'},
    }};
    for (const KeypadChar& p : kPunctuation)
        if (p.code == code) return p.ch;
    return 0;
}

// The one printable ASCII character `key` is, else 0.
char ascii_char(std::string_view key) {
    // The length is in bytes, so a letter such as é, two bytes in UTF-8, gives 0, and so do key
    // names such as "Shift".
    if (key.size() != 1) return 0;
    const auto b = static_cast<uint8_t>(key[0]);
    return b >= 0x20 && b < 0x7F ? key[0] : 0;
}

void plain_code(char code, int mods, std::string& keys) {
    if (mods & kKeyAlt)
        alt_char_codes(static_cast<uint8_t>(code), keys);
    else
        keys += code;
}

int modifier_bits(int page_mods) {
    int bits = 0;
    if (page_mods & kPageShift) bits |= kKeyShift;
    if (page_mods & kPageCtrl) bits |= kKeyCtrl;
    // AltGr serves to reach a layout's extra characters, so an Alt reported along with it must not
    // turn the character into an Alt combination.
    if ((page_mods & kPageAlt) && !(page_mods & kPageAltGraph)) bits |= kKeyAlt;
    return bits;
}

// F1 to F12 by their code.
int function_number(std::string_view code) {
    // The length limit keeps a lone "F", which is a typed letter when the page sends no code, from
    // being read as a function key. "F12" runs n through 1 to 12; "F0" and "F13" fall outside the
    // range and give 0.
    if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return 0;
    int n = 0;
    for (char c : code.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12 ? n : 0;
}

}  // namespace

void page_key_codes(const PageKey& key, KeyModes modes, std::string& keys) {
    const int mods = modifier_bits(key.mods);
    // Keys that name no key of the keyboard (a virtual keyboard's, a driven browser's) are known
    // by what they give: the names of the keys that give no character are their codes.
    const std::string_view code = key.code.empty() ? std::string_view(key.key) : key.code;
    if (code == "Enter") return plain_code('\r', mods, keys);
    if (code == "Tab") return plain_code('\t', mods, keys);
    if (code == "Backspace") return plain_code((mods & kKeyCtrl) ? '\b' : '\x7f', mods, keys);
    if (code == "Escape") {
        // Modifiers are ignored here; the marker stands for the Escape key itself, apart from an
        // escape byte that begins a longer sequence.
        keys += kEscAlone;
        return;
    }
    if (const int n = function_number(code))
        return pc_key_codes(function_key(n), mods, modes, keys);
    if (code.substr(0, 6) == "Numpad") {
        // The text tells the state of Num Lock: Numpad7 with the text "7" is the keypad digit,
        // while with "Home" it falls to the cursor table below.
        if (const char digit = ascii_char(key.key); digit >= '0' && digit <= '9')
            return keypad_codes(digit, mods, modes, keys);
        for (const NamedKey& k : kKeypadCursorKeys)
            if (k.code == code) return pc_key_codes(k.key, mods, modes, keys);
        for (const KeypadChar& k : kKeypadChars)
            if (k.code == code) return keypad_codes(k.ch, mods, modes, keys);
        // An unlisted keypad key stops here and is not tried as a character.
        return;
    }
    for (const NamedKey& k : kEditingKeys)
        if (k.code == code) return pc_key_codes(k.key, mods, modes, keys);

    // A character key.
    const char typed = ascii_char(key.key);
    const char unshifted = unshifted_char(code);
    if ((mods & (kKeyCtrl | kKeyAlt)) == (kKeyCtrl | kKeyAlt)) {
        // The place on the keyboard comes first, so these combinations stay on the same keys in
        // layouts that give another character there.
        const char letter = unshifted ? unshifted : typed;
        if (letter) {
            if (const std::optional<OwnKey> own =
                    ctrl_alt_own_key(static_cast<uint8_t>(letter), mods & kKeyShift)) {
                keys += own_key_code(*own);
                return;
            }
        }
    }
    if (mods & kKeyCtrl) {
        char control;
        // What the layout gives has precedence. On a Cyrillic layout the text is not ASCII, so
        // `typed` is 0 and KeyC is still tried as 'c'.
        for (const char c : {typed, unshifted}) {
            if (c && ctrl_char_code(static_cast<uint8_t>(c), control)) {
                // Alt puts an escape byte before the control code, except before kEscAlone, which
                // already stands for a whole key.
                if ((mods & kKeyAlt) && control != kEscAlone) keys += '\x1b';
                keys += control;
                return;
            }
        }
        // A Ctrl combination without a control code sends nothing, not the bare character.
        return;
    }
    if (typed) plain_code(typed, mods, keys);
}

// A message that cannot be read leaves `keys` untouched, so a caller can tell by its length
// whether anything was typed.
void page_message_keys(std::string_view message, KeyModes modes, std::string& keys) {
    const std::optional<PageMessage> m = read_page_message(message);
    if (!m) return;
    if (m->kind == PageMessage::Kind::Paste)
        pasted_keys(m->text, keys);
    else
        page_key_codes(m->key, modes, keys);
}

}  // namespace kestrel
