#pragma once
// The keys of a PC keyboard and the key codes each gives. Every front end's key decoder (the
// byte sequences of the user's terminal, the key events of a window) names the key it has
// recognised and lets this table say what it gives.
//
// The keys that the Z-100 keyboard has too give that key's code:
//
//   Key on the user's keyboard      Z-100 key              Code
//   F1-F5, F6-F8                    F1-F5, F6-F8           ESC S..W, ESC P Q R
//   F9, F10, F11, F12               F9, F10, F11, F12      ESC 0 I, J, K, L
//   Shift F1 ... Shift F12          Shifted F1 ... F12     ESC 1 A ... L
//   Alt F10                         F0 (key editor)        ESC J
//   Ctrl F10                        Shifted F0 (EXIT)      ESC E
//   Alt F1                          F11 (special menu)     ESC 0 K
//   Ctrl F1                         Shifted F11 (setup)    ESC 1 K
//   Alt ? and Alt /                 HELP                   ESC ~
//   Home                            HOME                   ESC H
//   Insert                          ICHR                   ESC @
//   Up, Down, Right, Left           arrows                 ESC A, B, C, D
//   Alt B, Ctrl Break               Shifted BREAK          ESC |
//   Delete (Backspace gives ^H)     DELETE                 7Fh
//   Alt Shift M                     DELETE LINE            ESC M
//   Ctrl Space, Ctrl @              NUL                    00h
//   Enter, Tab, Ctrl letters        themselves             0Dh, 09h, 01h-1Ah
//
// The keys that the Z-100 lacks give codes for the host alone, named in kestrel's terminfo
// entry (terminfo/kestrel.terminfo):
//
//   PgUp, PgDn, End                 ESC ; ESC ' ESC `      kpp, knp, kend
//   Delete (Backspace gives DELETE) ESC X                  kdch1
//   Ctrl Up, Down, Right, Left      ESC k j f b            kUP5, kDN5, kRIT5, kLFT5
//   Alt Up, Down, Right, Left       ESC - + ) (            kUP3, kDN3, kRIT3, kLFT3
//
// Each is ESC and one character that the key dispatch takes for no command, so that it goes to
// the host as it is, neither echoed nor held, and that no key of the Z-100 or the Z19 gives
// (theirs are ESC and A-E, H, J, L-N, P-W, @, ?, | or ~, and the Z-100's ESC 0 and ESC 1 with a
// third code). None begins with ESC and a digit, which programs take for the function keys a
// terminal lacks (Midnight Commander's ESC 1 ... ESC 0 for F1-F10). Programs that do not know a
// code from the terminfo entry see ESC and the character, so each is one that does little harm
// there, or the key's own work: bash has no key for ESC ; ' ` X k j ) ( and +, while ESC b and
// ESC f are its word motions, as Ctrl Left and Right are elsewhere; vim, which knows only the
// first four, moves in the arrow's direction for the others (b back a word, f on to a
// character, k and - up, j and + down, ( and ) by sentences). vim reads the first four as the
// key even when ESC and the character are typed quickly one after the other; they are
// characters that are seldom typed just after ESC. Alt with the same character gives the same
// code.
//
// Alt with any other character gives ESC and then the character, but Ctrl Alt D and R (and with
// Shift), Ctrl Alt P and Ctrl Alt L are kestrel's own keys (OwnKey, below). Other modified function
// keys, other modified editing keys (Shift PgUp, Ctrl End) and the keypad 5 give nothing.
//
// While the console's crosshair mode is on, the cursor and keypad keys give one byte each:
// up A5h, down A6h, right A7h, left A8h, Home A9h, keypad 1-9 B1h-B9h (End 1, PgDn 3, the
// keypad 5, PgUp 9), each plus 40h with Shift held.
//
// In the console's alternate keypad mode (ESC =) the keypad's digits, point, comma, minus and
// Enter give ESC ? and the letter of the VT52 and H19 alternate keypad: 0 ESC ? p ... 9 ESC ? y,
// the comma ESC ? l, the minus ESC ? m, the point ESC ? n, Enter ESC ? M (the crosshair's codes
// go first).

#include <cstdint>
#include <optional>
#include <string>

namespace kestrel {

enum class PcKey : uint8_t {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    PageUp,
    PageDown,
    KeypadBegin,  // the keypad 5 as a cursor key
    Insert,
    Delete,
    Break,
};

constexpr PcKey function_key(int n) {  // F1 is 1
    return static_cast<PcKey>(static_cast<int>(PcKey::F1) + n - 1);
}

enum KeyModifier : int { kKeyShift = 1, kKeyAlt = 2, kKeyCtrl = 4 };

// The console's modes that change what the keys give.
struct KeyModes {
    bool crosshair = false;         // mode '?' reset: the 4010 crosshair's single-byte codes
    bool alternate_keypad = false;  // mode 7 (ESC =)
    // The user's Backspace gives DELETE (7Fh), so that the Delete key gives a code of its own.
    bool backspace_is_delete = true;
};

// Appends the codes of `key` held with `modifiers` (KeyModifier bits).
void pc_key_codes(PcKey key, int modifiers, KeyModes modes, std::string& keys);

// A key of the numeric keypad that gives a character: '0'-'9', '.', ',', '+', '-', '*', '/',
// '=', or '\r' for its Enter.
void keypad_codes(char ch, int modifiers, KeyModes modes, std::string& keys);

// A character key (ASCII) typed with Alt or Meta.
void alt_char_codes(uint8_t ch, std::string& keys);

// The control code of a character key typed with Ctrl (`ch` as the key gives it unshifted or
// shifted): letters 01h-1Ah, Space, 2 and @ 00h, [ the ESC key, \ ] 6 and - or / 1Ch-1Fh.
// False for keys that have none.
bool ctrl_char_code(uint8_t ch, char& code);

// In decoded keys: the ESC key typed alone, not the start of a sequence (no key gives 80h).
constexpr char kEscAlone = '\x80';

// kestrel's own keys, which give no Z-100 key: the front end hands them to what acts on them.
// Ctrl Alt D and Ctrl Alt R turn DTR and RTS over, Ctrl Alt Shift D and R pulse them, Ctrl Alt P
// opens the phone book of profiles, Ctrl Alt L the menu of scripts. (Alt with a control code
// gives ESC and the code, which no command of the program takes.)
enum class OwnKey : uint8_t { ToggleDtr, ToggleRts, PulseDtr, PulseRts, PhoneBook, Scripts };

// In decoded keys an own key is a byte of its own: no key gives 81h to 86h.
constexpr char own_key_code(OwnKey key) {
    return static_cast<char>(0x81 + static_cast<int>(key));
}
constexpr std::optional<OwnKey> own_key_of(char code) {
    const int k = static_cast<uint8_t>(code) - 0x81;
    if (k < 0 || k > static_cast<int>(OwnKey::Scripts)) return std::nullopt;
    return static_cast<OwnKey>(k);
}

// The own key of a letter typed with Ctrl and Alt, and with Shift or not; none for the others.
std::optional<OwnKey> ctrl_alt_own_key(uint8_t letter, bool shift);

}  // namespace kestrel
