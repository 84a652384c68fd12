// The page's keys (KeyboardEvent code and key with the modifiers) give what the same keys give
// in the window, through the one key table: each case is a key as a browser reports it and as
// SDL reports it, and the two decoders must agree (and give the codes named).
#include "ui/web/web_keys.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>

#include "ui/window/window_keys.h"

namespace kestrel {
namespace {

// One key press described twice, as the browser reports it and as SDL reports it, with the bytes
// both must give. The rows below fill it by position, so a new field belongs at the end with a
// default, or every row has to change.
struct SameKey {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    PageKey page;
    int32_t sym;
    uint16_t mod;
    // Text alone does not mean output: é is composed here and still expects no bytes.
    const char* text;  // what the window system composes for it; nullptr when nothing
    // A std::string rather than a C string because a result can be a single NUL byte, which a C
    // string would read as empty.
    std::string expected;
    bool crosshair = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in SameKey's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const SameKey& c, std::ostream* os) {
    *os << c.name;
}

class PageKeys : public ::testing::TestWithParam<SameKey> {};

// A fresh decoder for each case keeps modes and key state from leaking from one row to the next.
TEST_P(PageKeys, GiveWhatTheWindowGives) {
    const SameKey& c = GetParam();
    std::string page;
    page_key_codes(c.page, KeyModes{c.crosshair}, page);
    WindowKeyDecoder decoder;
    decoder.set_modes(KeyModes{c.crosshair});
    std::string window;
    decoder.key_down(c.sym, c.mod, window);
    // SDL reports the composed text after the key press, and both calls write to the same string.
    // For Alt+X the press and the text "x" must together give ESC x, with the x there once.
    if (c.text) decoder.text(c.text, window);
    EXPECT_EQ(page, c.expected);
    // With the check above, this also ties the window's bytes to the expected ones; a failure of
    // this one alone means the window's decoder differs.
    EXPECT_EQ(page, window);
}

// Flags to be or-ed together: AltGr arrives as kAlt with kPageAltGraph and must not add the ESC
// that Alt alone gives.
constexpr int kShift = kPageShift, kAlt = kPageAlt, kCtrl = kPageCtrl;

// Literals such as "\x1b" "A" are split because a hex escape swallows every hex digit after it:
// "\x1bA" would be read as one number, while "\x1bS" is fine since S is no hex digit. The NUL case
// uses std::string(1, '\0') because "\0" would make an empty string. Ctrl+C gives 03h, but Ctrl+[
// gives 80h, the Escape key's code, and not 1Bh. The same arrow gives ESC A normally and A5h when
// the trailing true turns the crosshair on.
INSTANTIATE_TEST_SUITE_P(
    WebKeys, PageKeys,
    ::testing::Values(
        SameKey{"Letter", {0, "KeyA", "a"}, 'a', 0, "a", "a"},
        SameKey{"ShiftedDigit", {kShift, "Digit1", "!"}, '1', KMOD_LSHIFT, "!", "!"},
        SameKey{"LayoutsCharacter", {0, "KeyQ", "@"}, 'q', KMOD_MODE, "@", "@"},
        SameKey{"AltGraphIsNoAlt",
                {kAlt | kPageAltGraph, "KeyQ", "@"},
                'q',
                KMOD_MODE | KMOD_RALT,
                "@",
                "@"},
        SameKey{"OutsideAsciiDropped", {0, "KeyE", "\xC3\xA9"}, 'e', 0, "\xC3\xA9", ""},
        SameKey{
            "ModifierAlone", {kShift, "ShiftLeft", "Shift"}, SDLK_LSHIFT, KMOD_LSHIFT, nullptr, ""},
        SameKey{"CtrlLetter", {kCtrl, "KeyC", "c"}, 'c', KMOD_LCTRL, nullptr, "\x03"},
        SameKey{"CtrlShift2IsNul",
                {kCtrl | kShift, "Digit2", "@"},
                '2',
                KMOD_LCTRL | KMOD_LSHIFT,
                nullptr,
                std::string(1, '\0')},
        SameKey{"CtrlBracketIsTheEscKey",
                {kCtrl, "BracketLeft", "["},
                '[',
                KMOD_LCTRL,
                nullptr,
                "\x80"},
        SameKey{"AltLetter", {kAlt, "KeyX", "x"}, 'x', KMOD_LALT, "x", "\x1bx"},
        SameKey{"CtrlAltDIsOwnKey",
                {kCtrl | kAlt, "KeyD", "d"},
                'd',
                KMOD_LCTRL | KMOD_LALT,
                nullptr,
                std::string(1, own_key_code(OwnKey::ToggleDtr))},
        SameKey{"CtrlAltShiftRIsOwnKey",
                {kCtrl | kAlt | kShift, "KeyR", "R"},
                'r',
                KMOD_LCTRL | KMOD_LALT | KMOD_LSHIFT,
                nullptr,
                std::string(1, own_key_code(OwnKey::PulseRts))},
        SameKey{"F1", {0, "F1", "F1"}, SDLK_F1, 0, nullptr, "\x1bS"},
        SameKey{"ShiftF12",
                {kShift, "F12", "F12"},
                SDLK_F12,
                KMOD_LSHIFT,
                nullptr,
                "\x1b"
                "1L"},
        SameKey{"CtrlF10IsExit",
                {kCtrl, "F10", "F10"},
                SDLK_F10,
                KMOD_LCTRL,
                nullptr,
                "\x1b"
                "E"},
        SameKey{"Up",
                {0, "ArrowUp", "ArrowUp"},
                SDLK_UP,
                0,
                nullptr,
                "\x1b"
                "A"},
        SameKey{"CtrlLeft",
                {kCtrl, "ArrowLeft", "ArrowLeft"},
                SDLK_LEFT,
                KMOD_LCTRL,
                nullptr,
                "\x1b"
                "b"},
        SameKey{"PageDown", {0, "PageDown", "PageDown"}, SDLK_PAGEDOWN, 0, nullptr, "\x1b'"},
        SameKey{"Insert", {0, "Insert", "Insert"}, SDLK_INSERT, 0, nullptr, "\x1b@"},
        SameKey{"Delete", {0, "Delete", "Delete"}, SDLK_DELETE, 0, nullptr, "\x1bX"},
        SameKey{"Enter", {0, "Enter", "Enter"}, SDLK_RETURN, 0, nullptr, "\r"},
        SameKey{"EnterWithoutACode", {0, "", "Enter"}, SDLK_RETURN, 0, nullptr, "\r"},
        SameKey{"AltEnter", {kAlt, "Enter", "Enter"}, SDLK_RETURN, KMOD_LALT, nullptr, "\x1b\r"},
        SameKey{"Tab", {0, "Tab", "Tab"}, SDLK_TAB, 0, nullptr, "\t"},
        SameKey{
            "BackspaceIsDelete", {0, "Backspace", "Backspace"}, SDLK_BACKSPACE, 0, nullptr, "\x7f"},
        SameKey{"CtrlBackspace",
                {kCtrl, "Backspace", "Backspace"},
                SDLK_BACKSPACE,
                KMOD_LCTRL,
                nullptr,
                "\b"},
        SameKey{"Escape", {0, "Escape", "Escape"}, SDLK_ESCAPE, 0, nullptr, "\x80"},
        SameKey{"KeypadDigitWithNumLock", {0, "Numpad7", "7"}, SDLK_KP_7, KMOD_NUM, "7", "7"},
        SameKey{"KeypadCursorKey",
                {0, "Numpad8", "ArrowUp"},
                SDLK_KP_8,
                0,
                nullptr,
                "\x1b"
                "A"},
        SameKey{"KeypadPlus", {0, "NumpadAdd", "+"}, SDLK_KP_PLUS, KMOD_NUM, "+", "+"},
        SameKey{"KeypadEnter", {0, "NumpadEnter", "Enter"}, SDLK_KP_ENTER, KMOD_NUM, nullptr, "\r"},
        SameKey{"CrosshairUp", {0, "ArrowUp", "ArrowUp"}, SDLK_UP, 0, nullptr, "\xA5", true},
        SameKey{"CrosshairShiftedKeypad9",
                {kShift, "Numpad9", "PageUp"},
                SDLK_KP_9,
                KMOD_LSHIFT,
                nullptr,
                "\xF9",
                true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel
