#include "ui/tty/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace kestrel {
namespace {

constexpr uint64_t kLater = 1000000;

struct KeyCase {
    const char* name;
    std::string input;     // bytes from the terminal, all arriving at once
    std::string expected;  // Z-100 key codes once any lone ESC has timed out (80h)
};

void feed(KeyDecoder& decoder, std::string_view bytes, uint64_t now_us, std::string& keys) {
    decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now_us, keys);
}

std::string decode(const std::string& input, bool crosshair = false) {
    KeyDecoder decoder;
    decoder.set_crosshair(crosshair);
    std::string keys;
    feed(decoder, input, 0, keys);
    decoder.expire(kLater, keys);
    return keys;
}

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodesXtermInput : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DecodesXtermInput, ToZ100Codes) {
    EXPECT_EQ(decode(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, DecodesXtermInput,
    ::testing::Values(
        // Function keys in their SS3, VT220, rxvt and Linux console forms.
        KeyCase{"F1", "\033OP", "\033S"}, KeyCase{"F2", "\033OQ", "\033T"},
        KeyCase{"F3", "\033OR", "\033U"}, KeyCase{"F4", "\033OS", "\033V"},
        KeyCase{"F5", "\033[15~", "\033W"}, KeyCase{"F6", "\033[17~", "\033P"},
        KeyCase{"F7", "\033[18~", "\033Q"}, KeyCase{"F8", "\033[19~", "\033R"},
        KeyCase{"F9", "\033[20~", "\0330I"}, KeyCase{"F10", "\033[21~", "\0330J"},
        KeyCase{"F11", "\033[23~", "\0330K"}, KeyCase{"F12", "\033[24~", "\0330L"},
        KeyCase{"F1Rxvt", "\033[11~", "\033S"}, KeyCase{"F4Rxvt", "\033[14~", "\033V"},
        KeyCase{"F1Linux", "\033[[A", "\033S"}, KeyCase{"F5Linux", "\033[[E", "\033W"},
        // Modified function keys.
        KeyCase{"ShiftF1", "\033[1;2P", "\0331A"}, KeyCase{"ShiftF4", "\033[1;2S", "\0331D"},
        KeyCase{"ShiftF5", "\033[15;2~", "\0331E"}, KeyCase{"ShiftF8", "\033[19;2~", "\0331H"},
        KeyCase{"ShiftF11", "\033[23;2~", "\0331K"}, KeyCase{"ShiftF12", "\033[24;2~", "\0331L"},
        KeyCase{"ShiftF1OldStyle", "\033O2P", "\0331A"}, KeyCase{"AltF10", "\033[21;3~", "\033J"},
        KeyCase{"MetaF10", "\033[21;9~", "\033J"}, KeyCase{"CtrlF10", "\033[21;5~", "\033E"},
        KeyCase{"AltF1", "\033[1;3P", "\0330K"}, KeyCase{"CtrlF1", "\033[1;5P", "\0331K"},
        KeyCase{"CtrlF2HasNoKey", "\033[1;5Q", ""},
        KeyCase{"CtrlShiftF10HasNoKey", "\033[21;6~", ""},
        KeyCase{"AltF5HasNoKey", "\033[15;3~", ""},
        // Editing and cursor keys of the Z-100; Shift does not change them.
        KeyCase{"Home", "\033[H", "\033H"}, KeyCase{"HomeSs3", "\033OH", "\033H"},
        KeyCase{"HomeVt220", "\033[1~", "\033H"}, KeyCase{"Insert", "\033[2~", "\033@"},
        KeyCase{"Up", "\033[A", "\033A"}, KeyCase{"DownSs3", "\033OB", "\033B"},
        KeyCase{"ShiftLeft", "\033[1;2D", "\033D"}, KeyCase{"CtrlAltUp", "\033[1;7A", "\033A"},
        // The keys the Z-100 lacks, with codes for the host.
        KeyCase{"PgUp", "\033[5~", "\033;"}, KeyCase{"PgDn", "\033[6~", "\033'"},
        KeyCase{"End", "\033[F", "\033`"}, KeyCase{"EndSs3", "\033OF", "\033`"},
        KeyCase{"EndVt220", "\033[4~", "\033`"}, KeyCase{"Delete", "\033[3~", "\033X"},
        KeyCase{"CtrlUp", "\033[1;5A", "\033k"}, KeyCase{"CtrlDown", "\033[1;5B", "\033j"},
        KeyCase{"CtrlRight", "\033[1;5C", "\033f"}, KeyCase{"CtrlLeft", "\033[1;5D", "\033b"},
        KeyCase{"AltUp", "\033[1;3A", "\033-"}, KeyCase{"AltDown", "\033[1;3B", "\033+"},
        KeyCase{"AltRight", "\033[1;3C", "\033)"}, KeyCase{"MetaLeft", "\033[1;9D", "\033("},
        KeyCase{"ShiftPgUpHasNoKey", "\033[5;2~", ""}, KeyCase{"CtrlEndHasNoKey", "\033[1;5F", ""},
        KeyCase{"Keypad5HasNoKey", "\033[E", ""}, KeyCase{"KeypadEnter", "\033OM", "\r"},
        KeyCase{"Keypad7", "\033Ow", "7"},
        // Keys that are themselves.
        KeyCase{"Letters", "aZ~", "aZ~"}, KeyCase{"Enter", "\r", "\r"}, KeyCase{"Tab", "\t", "\t"},
        KeyCase{"BackspaceDel", "\x7f", "\x7f"}, KeyCase{"BackspaceBs", "\x08", "\x08"},
        KeyCase{"CtrlC", "\x03", "\x03"}, KeyCase{"CtrlZ", "\x1a", "\x1a"},
        // Alt: ESC and the key, except the keys the Z-100 has elsewhere.
        KeyCase{"AltQuestion", "\033?", "\033~"}, KeyCase{"AltSlash", "\033/", "\033~"},
        KeyCase{"AltB", "\033b", "\033|"}, KeyCase{"AltShiftB", "\033B", "\033|"},
        KeyCase{"AltX", "\033x", "\033x"}, KeyCase{"AltCtrlA", "\033\x01", "\033\x01"},
        // kestrel's own keys: Ctrl Alt D and R as most terminals send them (ESC ^D, ESC ^R), and
        // with Shift (pulse) as terminals that tell it send them: xterm's modifyOtherKeys and the
        // CSI u form. Other keys of those forms give nothing.
        KeyCase{"CtrlAltD", "\033\x04", {own_key_code(OwnKey::ToggleDtr)}},
        KeyCase{"CtrlAltR", "\033\x12", {own_key_code(OwnKey::ToggleRts)}},
        KeyCase{"CtrlAltP", "\033\x10", {own_key_code(OwnKey::PhoneBook)}},
        KeyCase{"CtrlAltPCsiU", "\033[112;7u", {own_key_code(OwnKey::PhoneBook)}},
        KeyCase{"CtrlAltL", "\033\x0c", {own_key_code(OwnKey::Scripts)}},
        KeyCase{"CtrlAltShiftDModifyOtherKeys", "\033[27;8;68~", {own_key_code(OwnKey::PulseDtr)}},
        KeyCase{"CtrlAltShiftRCsiU", "\033[114;8u", {own_key_code(OwnKey::PulseRts)}},
        KeyCase{"CtrlAltDCsiU", "\033[100;7u", {own_key_code(OwnKey::ToggleDtr)}},
        KeyCase{"CtrlShiftDModifyOtherKeys", "\033[27;6;68~", ""},
        KeyCase{"AltShiftDCsiU", "\033[100;4u", ""}, KeyCase{"LoneEsc", "\033", "\x80"},
        KeyCase{"EscEsc", "\033\033", "\033\x80"}, KeyCase{"EscThenUp", "\033\033[A", "\033\033A"},
        KeyCase{"AltBracket", "\033[", "\033["}, KeyCase{"AltO", "\033O", "\033O"},
        // Alt as the eighth bit, in UTF-8 (U+0080-U+00FF) or as the raw byte: ESC and the
        // character of the low seven bits, as above. Typed text outside ASCII is Alt too.
        KeyCase{"MetaQuestionUtf8", "\xc2\xbf", "\033~"},
        KeyCase{"MetaSlashUtf8", "\xc2\xaf", "\033~"},
        KeyCase{"MetaShiftLUtf8", "\xc3\x8c", "\033L"}, KeyCase{"MetaBUtf8", "\xc3\xa2", "\033|"},
        KeyCase{"EAcuteIsAltI",
                "a\xc3\xa9"
                "b",
                "a\033ib"},
        KeyCase{"MetaEscUtf8", "\xc2\x9b", "\033\x80"}, KeyCase{"MetaRawByte", "\xbf", "\033~"},
        KeyCase{"MetaRawEsc",
                "\x9b"
                "A",
                "\033\x80"
                "A"},
        KeyCase{"LoneLeadByteIsRaw", "\xc2x", "\033|x"},
        KeyCase{"LoneLeadByteAtTheEnd", "\xc3", "\033C"},
        KeyCase{"LeadByteThenEsc", "\xc2\033[A", "\033|\033A"},
        KeyCase{"RawMetaBytesNotACharacter", "\xe9\xa9x", "\033i\033)x"},
        KeyCase{"AboveU00FFDropped", "\xe2\x82\xac\xc4\x80!", "!"},
        KeyCase{"AltWithNonAsciiIsTheCharacter", "\033\xc3\xa9", "\033i"},
        // What is not a key never gets through.
        KeyCase{"UnknownTilde", "\033[99~", ""}, KeyCase{"BackTab", "\033[Z", ""},
        KeyCase{"SgrMouse", "\033[<0;10;5M", ""}, KeyCase{"DeviceAttributes", "\033[?1;2c", ""},
        KeyCase{"Intermediate", "\033[2 q", ""}, KeyCase{"HugeParameter", "\033[999999999~", ""},
        KeyCase{"TooManyParameters", "\033[1;2;3;4;5;6~", ""},
        KeyCase{"BrokenOffByControl", "\033[1;\r", "\r"},
        KeyCase{"BrokenOffByEsc", "\033[1\033[A", "\033A"},
        // Bracketed paste: the text as plain keys.
        KeyCase{"Paste", "\033[200~hi\033[Ax\033[201~!", "hi\033[Ax!"},
        KeyCase{"PasteFalseEnd", "\033[200~a\033[20b\033[201~", "a\033[20b"},
        KeyCase{"PasteDropsNonAscii", "\033[200~\xc3\xa9z\xbf\033[201~", "z"},
        KeyCase{"PasteEndAlone", "\033[201~x", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

class DecodesInCrosshairMode : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DecodesInCrosshairMode, ToSingleBytes) {
    EXPECT_EQ(decode(GetParam().input, true), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, DecodesInCrosshairMode,
    ::testing::Values(
        KeyCase{"Up", "\033[A", "\xa5"}, KeyCase{"Down", "\033OB", "\xa6"},
        KeyCase{"Right", "\033[C", "\xa7"}, KeyCase{"Left", "\033[D", "\xa8"},
        KeyCase{"Home", "\033[H", "\xa9"}, KeyCase{"HomeVt220", "\033[7~", "\xa9"},
        KeyCase{"End", "\033[F", "\xb1"}, KeyCase{"EndVt220", "\033[4~", "\xb1"},
        KeyCase{"PgDn", "\033[6~", "\xb3"}, KeyCase{"Keypad5", "\033[E", "\xb5"},
        KeyCase{"Keypad5Linux", "\033[G", "\xb5"}, KeyCase{"PgUp", "\033[5~", "\xb9"},
        KeyCase{"ApplicationKeypad8", "\033Ox", "\xb8"}, KeyCase{"ShiftUp", "\033[1;2A", "\xe5"},
        KeyCase{"ShiftHome", "\033[1;2H", "\xe9"}, KeyCase{"ShiftPgUp", "\033[5;2~", "\xf9"},
        KeyCase{"CtrlUpIsUp", "\033[1;5A", "\xa5"}, KeyCase{"InsertUnchanged", "\033[2~", "\033@"},
        KeyCase{"F1Unchanged", "\033OP", "\033S"}, KeyCase{"LettersUnchanged", "x5", "x5"},
        KeyCase{"DeleteOneByte", "\033[3~", "\x7f"}, KeyCase{"AltLeftIsLeft", "\033[1;3D", "\xa8"}),
    [](const auto& info) { return std::string(info.param.name); });

// The console's alternate keypad mode: the keypad gives ESC ? and the letter of its key; the
// other keys, and the keypad's signs that the VT52 keypad lacks, are as in normal mode. The
// crosshair keeps its single bytes for the keypad's digits 1 to 9.
TEST(KeyDecoder, AlternateKeypadModeGivesEscQuestionMarkAndALetter) {
    const struct {
        std::string input;
        std::string normal, alternate, crosshair_alternate;
    } cases[] = {
        {"\033Op", "0", "\033?p", "\033?p"},
        {"\033Oq", "1", "\033?q", "\xb1"},
        {"\033Oy", "9", "\033?y", "\xb9"},
        {"\033On", ".", "\033?n", "\033?n"},
        {"\033Ol", ",", "\033?l", "\033?l"},
        {"\033Om", "-", "\033?m", "\033?m"},
        {"\033OM", "\r", "\033?M", "\033?M"},
        {"\033Ok", "+", "+", "+"},
        {"\033Oo", "/", "/", "/"},
        {"1", "1", "1", "1"},
        {"\033[A", "\033A", "\033A", "\xa5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        for (const auto& [alternate, crosshair, expected] :
             {std::tuple{false, false, c.normal}, std::tuple{true, false, c.alternate},
              std::tuple{true, true, c.crosshair_alternate}}) {
            KeyDecoder decoder;
            decoder.set_alternate_keypad(alternate);
            decoder.set_crosshair(crosshair);
            std::string keys;
            feed(decoder, c.input, 0, keys);
            EXPECT_EQ(keys, expected) << alternate << crosshair;
        }
    }
}

// Delete has a code of its own only where Backspace already gives DELETE (7Fh); where Backspace
// gives ^H, Delete is the one key left for DELETE.
TEST(KeyDecoder, DeleteIsDeleteWhereBackspaceGivesControlH) {
    for (const bool backspace_is_delete : {true, false}) {
        KeyDecoder decoder;
        decoder.set_backspace_is_delete(backspace_is_delete);
        std::string keys;
        feed(decoder, "\033[3~\x7f\b", 0, keys);
        EXPECT_EQ(keys, backspace_is_delete ? "\033X\x7f\b" : "\x7f\x7f\b");
    }
}

// Every character of U+0080-U+00FF is the key its low seven bits give with Alt, as the ESC
// form of Alt gives it.
// Ctrl Alt H, the monitor of the line, in each form a terminal sends it: a key of the view, in
// its place among the keys typed with it, which go on; other Ctrl Alt letters stay ESC and the
// code.
TEST(KeyDecoder, CtrlAltHIsTheLineMonitorsViewKey) {
    for (const std::string& ctrl_alt_h :
         {std::string("\033\x08"), std::string("\xc2\x88"), std::string("\x88"),
          std::string("\033[27;7;104~"), std::string("\033[104;7u")}) {
        SCOPED_TRACE(ctrl_alt_h);
        KeyDecoder decoder;
        std::string keys;
        feed(decoder, "ab" + ctrl_alt_h + "c\033\x01", 0, keys);
        decoder.expire(kLater, keys);
        EXPECT_EQ(keys, "abc\033\x01");
        const ViewKeys view = decoder.take_view_keys();
        ASSERT_EQ(view.size(), 1u);
        EXPECT_EQ(view[0].key, ViewKey::LineMonitor);
        EXPECT_EQ(view[0].at, 2u);
    }
}

TEST(KeyDecoder, EightBitMetaInUtf8IsAltAsTheEscFormIs) {
    for (int code = 0x80; code <= 0xFF; ++code) {
        const std::string utf8 = {static_cast<char>(0xC0 | code >> 6),
                                  static_cast<char>(0x80 | (code & 0x3F))};
        const std::string esc_form = {'\033', static_cast<char>(code & 0x7F)};
        EXPECT_EQ(decode(utf8), decode(esc_form)) << "U+00" << std::hex << code;
        EXPECT_EQ(decode(utf8, true), decode(esc_form, true))
            << "crosshair, U+00" << std::hex << code;
    }
}

// The keys of kestrel's own view give no key codes: they come out apart, each with the place
// among the codes where it was typed, in every form the terminal may send them.
TEST(KeyDecoder, ViewKeysComeApartFromTheKeyCodes) {
    KeyDecoder decoder;
    std::string keys;
    feed(decoder,
         "a\033[5;2~bc\033[6;2~\033\x13"
         "\xc2\x93"
         "d",
         0, keys);
    EXPECT_EQ(keys, "abcd");
    const ViewKeys view = decoder.take_view_keys();
    ASSERT_EQ(view.size(), 4u);
    const ViewKey expected[] = {ViewKey::PageUp, ViewKey::PageDown, ViewKey::Line25,
                                ViewKey::Line25};
    const size_t at[] = {1, 3, 3, 3};
    for (size_t i = 0; i < view.size(); ++i) {
        EXPECT_EQ(view[i].key, expected[i]) << i;
        EXPECT_EQ(view[i].at, at[i]) << i;
    }
    EXPECT_TRUE(decoder.take_view_keys().empty());

    // PgUp and PgDn alone, and with other modifiers, are no view keys.
    feed(decoder, "\033[5~\033[6;5~\033[5;3~", 0, keys);
    EXPECT_TRUE(decoder.take_view_keys().empty());
}

// A lead byte waits for its continuation as long as an ESC waits for its sequence.
TEST(KeyDecoder, LeadByteAloneIsAKeyOnceItsTimeIsUp) {
    KeyDecoder decoder;
    std::string keys;
    decoder.feed(0xC2, 1000, keys);
    EXPECT_EQ(decoder.deadline_us(), 1000 + KeyDecoder::kEscTimeoutUs);
    decoder.expire(1000 + KeyDecoder::kEscTimeoutUs - 1, keys);
    EXPECT_EQ(keys, "");
    decoder.feed(0xBF, 1000 + KeyDecoder::kEscTimeoutUs - 1, keys);
    EXPECT_EQ(keys, "\033~");

    keys.clear();
    decoder.feed(0xC2, 1000, keys);
    decoder.feed(0xBF, 1000 + KeyDecoder::kEscTimeoutUs, keys);  // too late: two keys
    EXPECT_EQ(keys, "\033|\033~");
    EXPECT_EQ(decoder.deadline_us(), kForever);
}

TEST(KeyDecoder, LoneEscIsTheEscKeyOnceItsTimeIsUp) {
    KeyDecoder decoder;
    std::string keys;
    EXPECT_EQ(decoder.deadline_us(), kForever);
    decoder.feed(0x1B, 1000, keys);
    EXPECT_EQ(decoder.deadline_us(), 1000 + KeyDecoder::kEscTimeoutUs);
    decoder.expire(1000 + KeyDecoder::kEscTimeoutUs - 1, keys);
    EXPECT_EQ(keys, "");
    decoder.expire(1000 + KeyDecoder::kEscTimeoutUs, keys);
    EXPECT_EQ(keys, std::string(1, KeyDecoder::kEscAlone));
    EXPECT_EQ(decoder.deadline_us(), kForever);
}

TEST(KeyDecoder, ByteAfterTheTimeoutIsAKeyOfItsOwn) {
    struct Case {
        uint64_t gap_us;
        std::string after;
        std::string expected;
    };
    const Case cases[] = {
        {10000, "b", "\033|"},  // Alt B
        {30000, "b",
         "\x80"
         "b"},                    // the ESC key alone, then b
        {10000, "OP", "\033S"},   // F1
        {30000, "OP", "\x80OP"},  // the ESC key alone, O, P
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        std::string keys;
        decoder.feed(0x1B, 0, keys);
        feed(decoder, c.after, c.gap_us, keys);
        EXPECT_EQ(keys, c.expected) << "gap " << c.gap_us << " then " << c.after;
    }
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
    KeyDecoder decoder;
    std::string keys;
    feed(decoder, "\033[1", 0, keys);
    EXPECT_NE(decoder.deadline_us(), kForever);
    feed(decoder, ";2P", 5000, keys);
    EXPECT_EQ(keys, "\0331A");
    EXPECT_EQ(decoder.deadline_us(), kForever);
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedWhenItsTimeIsUp) {
    KeyDecoder decoder;
    std::string keys;
    feed(decoder, "\033[15", 0, keys);
    decoder.feed('x', 40000, keys);
    EXPECT_EQ(keys, "x");
}

TEST(KeyDecoder, CrosshairModeAppliesToTheBytesFedAfterIt) {
    KeyDecoder decoder;
    std::string keys;
    feed(decoder, "\033[A", 0, keys);
    decoder.set_crosshair(true);
    feed(decoder, "\033[A", 0, keys);
    decoder.set_crosshair(false);
    feed(decoder, "\033[A", 0, keys);
    EXPECT_EQ(keys, "\033A\xa5\033A");
}

}  // namespace
}  // namespace kestrel
