/*
 * Turns a recognised key, its modifier bits and the console's modes into bytes appended to the
 * caller's string, and keeps no state between calls. pc_key_codes tries the function keys first,
 * then the crosshair's codes, then the codes for the host alone, and last the Z-100's own; the
 * first that has an answer ends the search. keypad_codes likewise puts the crosshair before the
 * alternate keypad, and that before the plain character. In the lookup helpers a result of 0 means
 * no code and sends the caller on to its next step.
 */
#include "ui/key_table.h"

namespace kestrel {

namespace {

constexpr char kEsc = 0x1B;

void put(std::string& keys, std::initializer_list<char> code) {
    keys.append(code.begin(), code.end());
}

// Matches the modifiers as a whole, so Shift and Ctrl held together give nothing. `n` must be 1 to
// 12, since the letters are reckoned from it: F5 gives 'S' + 4 = 'W', F8 'P' + 2 = 'R' and F12 'I'
// + 3 = 'L'.
void function_key_codes(int n, int modifiers, std::string& keys) {
    switch (modifiers) {
        case 0:
            if (n <= 5)
                put(keys, {kEsc, static_cast<char>('S' + n - 1)});
            else if (n <= 8)
                put(keys, {kEsc, static_cast<char>('P' + n - 6)});
            else
                put(keys, {kEsc, '0', static_cast<char>('I' + n - 9)});
            return;
        case kKeyShift:
            put(keys, {kEsc, '1', static_cast<char>('A' + n - 1)});
            return;
        case kKeyAlt:
            if (n == 10) put(keys, {kEsc, 'J'});
            if (n == 1) put(keys, {kEsc, '0', 'K'});
            return;
        case kKeyCtrl:
            if (n == 10) put(keys, {kEsc, 'E'});
            if (n == 1) put(keys, {kEsc, '1', 'K'});
            return;
        default:
            return;
    }
}

// The single-byte crosshair code of a cursor or keypad key, 0 for keys that have none.
uint8_t crosshair_code(PcKey key) {
    switch (key) {
        case PcKey::Up:
            return 0xA5;
        case PcKey::Down:
            return 0xA6;
        case PcKey::Right:
            return 0xA7;
        case PcKey::Left:
            return 0xA8;
        case PcKey::Home:
            return 0xA9;
        case PcKey::End:
            return 0xB1;
        case PcKey::PageDown:
            return 0xB3;
        case PcKey::KeypadBegin:
            return 0xB5;
        case PcKey::PageUp:
            return 0xB9;
        default:
            return 0;
    }
}

void shifted_code(uint8_t code, int modifiers, std::string& keys) {
    // Only Shift counts here; Ctrl and Alt leave the code as it is. Up goes from A5h to E5h, and
    // the highest code, B9h, to F9h, so the sum still fits a byte.
    keys += static_cast<char>((modifiers & kKeyShift) ? code + 0x40 : code);
}

// The letter of a key of the alternate keypad, 0 for keys that have none.
char alternate_keypad_letter(char ch) {
    if (ch >= '0' && ch <= '9') return static_cast<char>('p' + (ch - '0'));
    switch (ch) {
        case ',':
            return 'l';
        case '-':
            return 'm';
        case '.':
            return 'n';
        case '\r':
            return 'M';
        default:
            return 0;
    }
}

// The character after ESC of a key that the Z-100 lacks (key_table.h says how they were
// chosen), 0 for the keys that give none.
char host_key_code(PcKey key, int modifiers, KeyModes modes) {
    static constexpr struct {
        PcKey key;
        int modifiers;
        char code;
    } kHostKeys[] = {
        {PcKey::PageUp, 0, ';'},      {PcKey::PageDown, 0, '\''},   {PcKey::End, 0, '`'},
        {PcKey::Up, kKeyCtrl, 'k'},   {PcKey::Down, kKeyCtrl, 'j'}, {PcKey::Right, kKeyCtrl, 'f'},
        {PcKey::Left, kKeyCtrl, 'b'}, {PcKey::Up, kKeyAlt, '-'},    {PcKey::Down, kKeyAlt, '+'},
        {PcKey::Right, kKeyAlt, ')'}, {PcKey::Left, kKeyAlt, '('},
    };
    // The crosshair takes one byte for the key that ends it: there Delete stays DELETE.
    if (key == PcKey::Delete) return modes.backspace_is_delete && !modes.crosshair ? 'X' : 0;
    // The modifiers must match exactly: Ctrl Up gives k, while Shift Up finds no row and goes on
    // to the plain arrow code in pc_key_codes.
    for (const auto& k : kHostKeys)
        if (k.key == key && k.modifiers == modifiers) return k.code;
    return 0;
}

}  // namespace

void pc_key_codes(PcKey key, int modifiers, KeyModes modes, std::string& keys) {
    // Holds only while F1 to F12 are the first values of PcKey, in that order.
    if (key <= PcKey::F12) {
        function_key_codes(static_cast<int>(key) - static_cast<int>(PcKey::F1) + 1, modifiers,
                           keys);
        return;
    }
    if (modes.crosshair) {
        if (uint8_t code = crosshair_code(key)) {
            shifted_code(code, modifiers, keys);
            return;
        }
    }
    if (const char host_code = host_key_code(key, modifiers, modes)) {
        put(keys, {kEsc, host_code});
        return;
    }
    switch (key) {
        case PcKey::Up:
            put(keys, {kEsc, 'A'});
            return;
        case PcKey::Down:
            put(keys, {kEsc, 'B'});
            return;
        case PcKey::Right:
            put(keys, {kEsc, 'C'});
            return;
        case PcKey::Left:
            put(keys, {kEsc, 'D'});
            return;
        case PcKey::Home:
            put(keys, {kEsc, 'H'});
            return;
        case PcKey::Insert:
            put(keys, {kEsc, '@'});
            return;
        case PcKey::Delete:
            // Reached when host_key_code has no code for Delete: Backspace does not give DELETE,
            // or the crosshair is on.
            keys += '\x7f';
            return;
        case PcKey::Break:
            if (modifiers & kKeyCtrl) put(keys, {kEsc, '|'});
            return;
        default:
            return;  // modified End, PgUp and PgDn, the keypad 5
    }
}

void keypad_codes(char ch, int modifiers, KeyModes modes, std::string& keys) {
    // The 0 and the signs have no crosshair code and go on below. Keypad 5 gives B5h, or F5h with
    // Shift.
    if (modes.crosshair && ch >= '1' && ch <= '9') {
        shifted_code(static_cast<uint8_t>(0xB0 + (ch - '0')), modifiers, keys);
        return;
    }
    if (modes.alternate_keypad) {
        if (const char letter = alternate_keypad_letter(ch)) {
            put(keys, {kEsc, '?', letter});
            return;
        }
    }
    keys += ch;
}

void alt_char_codes(uint8_t ch, std::string& keys) {
    if (ch >= 0x80) return;
    switch (ch) {
        case 'b':
        case 'B':
            put(keys, {kEsc, '|'});
            return;
        case '?':
        case '/':
            put(keys, {kEsc, '~'});
            return;
        default:
            put(keys, {kEsc, static_cast<char>(ch)});
    }
}

bool ctrl_char_code(uint8_t ch, char& code) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
    // Taking 40h off gives the control code: c is first raised to C, 43h, and becomes 03h. The [
    // is left out because its 1Bh would read as the start of a sequence; it gets kEscAlone below.
    if (ch >= '@' && ch <= '_' && ch != '[') {
        code = static_cast<char>(ch - '@');
        return true;
    }
    switch (ch) {
        case ' ':
        case '2':
            // Zero is a real code here, so the return value, not `code`, tells whether the key has
            // one.
            code = 0;
            return true;
        case '[':
            code = kEscAlone;
            return true;
        case '6':
            code = 0x1E;
            return true;
        case '-':
        case '/':
            code = 0x1F;
            return true;
        default:
            return false;
    }
}

std::optional<OwnKey> ctrl_alt_own_key(uint8_t letter, bool shift) {
    // Setting bit 20h folds upper case to lower: D, 44h, becomes d, 64h. The caller must pass the
    // letter and not its control code, as 04h would become 24h and match nothing.
    switch (letter | 0x20) {
        case 'd':
            return shift ? OwnKey::PulseDtr : OwnKey::ToggleDtr;
        case 'r':
            return shift ? OwnKey::PulseRts : OwnKey::ToggleRts;
        case 'p':
            return shift ? std::nullopt : std::optional<OwnKey>(OwnKey::PhoneBook);
        case 'l':
            return shift ? std::nullopt : std::optional<OwnKey>(OwnKey::Scripts);
        default:
            return std::nullopt;
    }
}

}  // namespace kestrel
