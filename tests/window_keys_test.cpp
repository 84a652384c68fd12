// The window's keys: SDL key events and composed text turned into Z-100 key codes through the
// key table the terminal's decoder uses, and pasted text as typed keys.
#include "ui/window/window_keys.h"
#include "ui/pasted_keys.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel {
namespace {

// One key as the window system reports it: the key, its modifiers and the text composed for it
// (nullptr when none comes).
struct Press {
    int32_t sym;
    uint16_t mod;
    const char* text;
};

struct KeyCase {
    const char* name;
    std::vector<Press> presses;
    std::string expected;
    bool crosshair = false;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

std::string decode(const KeyCase& c) {
    WindowKeyDecoder decoder;
    decoder.set_modes(KeyModes{c.crosshair});
    std::string keys;
    for (const Press& p : c.presses) {
        decoder.key_down(p.sym, p.mod, keys);
        if (p.text) decoder.text(p.text, keys);
    }
    return keys;
}

class DecodesWindowKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DecodesWindowKeys, ToZ100Codes) {
    EXPECT_EQ(decode(GetParam()), GetParam().expected);
}

constexpr uint16_t kNum = KMOD_NUM;

INSTANTIATE_TEST_SUITE_P(
    WindowKeyDecoder, DecodesWindowKeys,
    ::testing::Values(
        // Characters are what their text says, so the layout decides; Shift is in the text.
        KeyCase{"Letters", {{'a', 0, "a"}, {'1', KMOD_LSHIFT, "!"}}, "a!"},
        KeyCase{"LayoutCharacter", {{'q', KMOD_MODE, "@"}}, "@"},
        KeyCase{"OutsideAsciiDropped", {{0xE9, 0, "\xC3\xA9"}}, ""},
        KeyCase{"TextWithoutAKeyDropped", {{SDLK_F13, 0, "x"}}, ""},
        // Alt: ESC and the character; Alt ? is HELP, Alt B the break, Alt Shift M DELETE LINE.
        KeyCase{"AltLetter", {{'x', KMOD_LALT, "x"}}, "\033x"},
        KeyCase{"AltQuestionMark", {{'/', KMOD_LALT | KMOD_LSHIFT, "?"}}, "\033~"},
        KeyCase{"AltSlash", {{'/', KMOD_LALT, "/"}}, "\033~"},
        KeyCase{"AltB", {{'b', KMOD_RALT, "b"}}, "\033|"},
        KeyCase{"AltShiftM", {{'m', KMOD_LALT | KMOD_LSHIFT, "M"}}, "\033M"},
        // Ctrl: the control code of the key, whatever text follows it.
        KeyCase{
            "CtrlLetters", {{'a', KMOD_LCTRL, nullptr}, {'z', KMOD_RCTRL, nullptr}}, "\x01\x1a"},
        KeyCase{"CtrlSpaceAndAt",
                {{' ', KMOD_LCTRL, nullptr}, {'2', KMOD_LCTRL | KMOD_LSHIFT, nullptr}},
                std::string(2, '\0')},
        KeyCase{"CtrlBracketIsTheEscKey", {{'[', KMOD_LCTRL, nullptr}}, "\x80"},
        KeyCase{"CtrlDigitHasNoCode", {{'1', KMOD_LCTRL, "1"}}, ""},
        KeyCase{"CtrlAltLetter", {{'c', KMOD_LCTRL | KMOD_LALT, nullptr}}, "\033\x03"},
        // kestrel's own keys: Ctrl Alt D and R turn DTR and RTS over, with Shift they pulse them.
        KeyCase{"CtrlAltDAndR",
                {{'d', KMOD_LCTRL | KMOD_LALT, nullptr}, {'r', KMOD_RCTRL | KMOD_RALT, nullptr}},
                {own_key_code(OwnKey::ToggleDtr), own_key_code(OwnKey::ToggleRts)}},
        KeyCase{"CtrlAltShiftDAndR",
                {{'d', KMOD_LCTRL | KMOD_LALT | KMOD_LSHIFT, nullptr},
                 {'r', KMOD_LCTRL | KMOD_LALT | KMOD_RSHIFT, nullptr}},
                {own_key_code(OwnKey::PulseDtr), own_key_code(OwnKey::PulseRts)}},
        KeyCase{"CtrlAltP",
                {{'p', KMOD_LCTRL | KMOD_LALT, nullptr}},
                {own_key_code(OwnKey::PhoneBook)}},
        KeyCase{
            "CtrlAltL", {{'l', KMOD_LCTRL | KMOD_LALT, nullptr}}, {own_key_code(OwnKey::Scripts)}},
        // Keys with codes of their own.
        KeyCase{"EnterTabBackspace",
                {{SDLK_RETURN, 0, nullptr}, {SDLK_TAB, 0, nullptr}, {SDLK_BACKSPACE, 0, nullptr}},
                "\r\t\x7f"},
        KeyCase{"CtrlBackspace", {{SDLK_BACKSPACE, KMOD_LCTRL, nullptr}}, "\b"},
        KeyCase{"EscapeAlone", {{SDLK_ESCAPE, 0, nullptr}}, "\x80"},
        // The key table.
        KeyCase{"FunctionKeys",
                {{SDLK_F1, 0, nullptr}, {SDLK_F9, 0, nullptr}, {SDLK_F12, KMOD_LSHIFT, nullptr}},
                "\033S\0330I\0331L"},
        KeyCase{"AltF10IsF0", {{SDLK_F10, KMOD_LALT, nullptr}}, "\033J"},
        KeyCase{"CtrlF10IsExit", {{SDLK_F10, KMOD_LCTRL, nullptr}}, "\033E"},
        KeyCase{"CtrlF2HasNoKey", {{SDLK_F2, KMOD_LCTRL, nullptr}}, ""},
        KeyCase{"EditingKeys",
                {{SDLK_UP, 0, nullptr},
                 {SDLK_LEFT, 0, nullptr},
                 {SDLK_HOME, 0, nullptr},
                 {SDLK_INSERT, 0, nullptr},
                 {SDLK_DELETE, 0, nullptr},
                 {SDLK_END, 0, nullptr},
                 {SDLK_PAGEUP, 0, nullptr},
                 {SDLK_PAGEDOWN, KMOD_LSHIFT, nullptr}},
                "\033A\033D\033H\033@\033X\033`\033;"},
        KeyCase{"ModifiedArrows",
                {{SDLK_UP, KMOD_LCTRL, nullptr},
                 {SDLK_LEFT, KMOD_RALT, nullptr},
                 {SDLK_RIGHT, KMOD_LSHIFT, nullptr}},
                "\033k\033(\033C"},
        KeyCase{
            "CtrlBreak", {{SDLK_PAUSE, KMOD_LCTRL, nullptr}, {SDLK_PAUSE, 0, nullptr}}, "\033|"},
        // The keypad: its digits with Num Lock (their text is not typed twice), its cursor keys
        // without; Enter is RETURN.
        KeyCase{"KeypadDigits",
                {{SDLK_KP_7, kNum, "7"}, {SDLK_KP_PERIOD, kNum, "."}, {SDLK_KP_MINUS, kNum, "-"}},
                "7.-"},
        KeyCase{"KeypadCursorKeys",
                {{SDLK_KP_8, 0, nullptr}, {SDLK_KP_0, 0, nullptr}, {SDLK_KP_5, 0, nullptr}},
                "\033A\033@"},
        KeyCase{"KeypadEnter", {{SDLK_KP_ENTER, 0, nullptr}}, "\r"},
        // The crosshair's single bytes, plus 40h with Shift.
        KeyCase{"CrosshairArrows",
                {{SDLK_UP, 0, nullptr}, {SDLK_LEFT, KMOD_LSHIFT, nullptr}, {SDLK_HOME, 0, nullptr}},
                "\xa5\xe8\xa9",
                true},
        KeyCase{
            "CrosshairKeypad",
            {{SDLK_KP_1, kNum, "1"}, {SDLK_KP_5, 0, nullptr}, {SDLK_KP_9, KMOD_LSHIFT, nullptr}},
            "\xb1\xb5\xf9",
            true}));

TEST(PastedKeys, LineEndsAreReturnAndOnlyTypableCharactersPass) {
    struct Case {
        std::string text;
        std::string keys;
    };
    const Case cases[] = {
        {"ls -l\n", "ls -l\r"},
        {"one\r\ntwo\rthree\n\n", "one\rtwo\rthree\r\r"},
        {"a\tb", "a\tb"},
        {"\x1b[201~\x03x", "[201~x"},  // no ESC, no ^C: pasted text runs no command
        {"caf\xC3\xA9!", "caf!"},
    };
    for (const Case& c : cases) {
        std::string keys;
        pasted_keys(c.text, keys);
        EXPECT_EQ(keys, c.keys) << c.text;
    }
}

}  // namespace
}  // namespace kestrel
