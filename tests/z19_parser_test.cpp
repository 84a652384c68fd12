// The Z19 grammar, alone and with the ANSI mode's on top, on a screen that writes down the
// operations it is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_operations.h"
#include "platform/z19_parser.h"

namespace kestrel {
namespace {

using namespace std::literals;

// In the inputs \033 is ESC, \030 CAN and \032 SUB.

const char* mode_name(ConsoleMode m) {
    // There is no default case, so a mode added to the enum without a token here falls through to
    // the "?" at the end, and a log then shows it as +? or -?.
    switch (m) {
        case ConsoleMode::wrap:
            return "wrap";
        case ConsoleMode::reverse:
            return "reverse";
        case ConsoleMode::graphics:
            return "graphics";
        case ConsoleMode::insert_chars:
            return "insert-chars";
        case ConsoleMode::lf_after_cr:
            return "lf-after-cr";
        case ConsoleMode::cr_after_lf:
            return "cr-after-lf";
        case ConsoleMode::line25:
            return "line25";
        case ConsoleMode::block_cursor:
            return "block-cursor";
        case ConsoleMode::cursor_visible:
            return "cursor-visible";
        case ConsoleMode::insert_indicator:
            return "insert-indicator";
        case ConsoleMode::keypad_shifted:
            return "keypad-shifted";
        case ConsoleMode::alternate_keypad:
            return "alternate-keypad";
        case ConsoleMode::crosshair_keys:
            return "crosshair-keys";
        case ConsoleMode::keyboard_enabled:
            return "keyboard-enabled";
    }
    return "?";
}

// Gives the word that erase() puts after "erase:", so the parser's answer to ESC K is logged as
// erase:to-end-of-line. The expected strings in the tables spell these words out, so a change here
// has to be made there too.
const char* range_name(EraseRange r) {
    switch (r) {
        case EraseRange::to_end_of_line:
            return "to-end-of-line";
        case EraseRange::from_start_of_line:
            return "from-start-of-line";
        case EraseRange::line:
            return "line";
        case EraseRange::to_end_of_screen:
            return "to-end-of-screen";
        case EraseRange::from_start_of_screen:
            return "from-start-of-screen";
    }
    return "?";
}

// The operations as space-separated tokens. Characters written one after another make one
// token in quotes, however they were handed over, so that a log does not depend on how the
// bytes were cut into runs. The cursor stays at row 5, column 10, for the cursor report.
class RecordingScreen final : public ScreenOperations {
  public:
    // The tests compare this string with the expected operations. While in_text_ is true its last
    // character is the closing quote that text() takes off again, so nothing outside add() and
    // text() may empty it or append to it.
    std::string log;
    // What reply() returns. Setting it to false plays a keyboard queue with no room, which changes
    // how far write_run goes.
    bool take_replies = true;

    // Both glyph calls end in text(), so "abc" handed over as three single glyphs or as one run of
    // three leaves the same token.
    void put_glyph(uint8_t ch) override { text(&ch, 1); }
    void put_glyphs(const uint8_t* chars, size_t n) override { text(chars, n); }
    // A decoded character: 'c', or g'c' for a graphics character.
    void put_character(uint8_t ch, bool graphic) override {
        // The s suffix matters: with plain literals, adding a char would move a pointer instead of
        // appending. Going through add() also ends a run of text, which is why "café " in UTF-8 is
        // logged as "caf" 'e' " " and not as one quoted token.
        add((graphic ? "g'"s : "'"s) + static_cast<char>(ch) + "'");
    }
    void bell() override { add("bell"); }
    void cursor_up() override { add("up"); }
    void cursor_down() override { add("down"); }
    void cursor_right() override { add("right"); }
    void cursor_left() override { add("left"); }
    void cursor_home() override { add("home"); }
    void tab() override { add("tab"); }
    void line_feed() override { add("lf"); }
    void carriage_return() override { add("cr"); }
    void reverse_line_feed() override { add("reverse-lf"); }
    void move_to(int row, int col) override {
        add("move:" + std::to_string(row) + "," + std::to_string(col));
    }
    void save_cursor() override { add("save"); }
    void restore_cursor() override { add("restore"); }
    // Row 5 and column 10 are what ESC n has to report. Each is sent with 32 added, 37 being % and
    // 42 being *, so the expected reply is ESC Y % *.
    uint8_t cursor_row() const override { return 5; }
    uint8_t cursor_col() const override { return 10; }
    void clear_screen() override { add("clear"); }
    void erase(EraseRange range) override { add("erase:"s + range_name(range)); }
    void scroll_up() override { add("scroll-up"); }
    void scroll_down() override { add("scroll-down"); }
    void insert_line() override { add("insert-line"); }
    void delete_line() override { add("delete-line"); }
    void delete_char() override { add("delete-char"); }
    void set_mode(ConsoleMode mode, bool on) override { add((on ? "+"s : "-"s) + mode_name(mode)); }
    // The reply is logged before the answer is given, so one that is refused still appears in the
    // log; the return value alone tells the parser whether it fitted.
    bool reply(const uint8_t* bytes, size_t n) override {
        add("reply:" + std::string(reinterpret_cast<const char*>(bytes), n));
        return take_replies;
    }
    void reset() override { add("reset"); }

  private:
    // Appends one token with a space before it unless it is the first. Clearing in_text_ makes the
    // next glyph open a new quoted token, so text on either side of an operation stays apart: a,
    // BEL, b gives "a" bell "b".
    void add(const std::string& token) {
        if (!log.empty()) log += ' ';
        log += token;
        in_text_ = false;
    }
    // Joins glyphs to the text token before them. After a the log ends in "a"; for b the closing
    // quote is popped, b is appended and the quote put back, giving "ab". The characters are not
    // escaped, so a quote in the input would look like the end of a token.
    void text(const uint8_t* chars, size_t n) {
        if (in_text_) {
            log.pop_back();
        } else {
            if (!log.empty()) log += ' ';
            log += '"';
        }
        log.append(reinterpret_cast<const char*>(chars), n);
        log += '"';
        in_text_ = true;
    }
    // True while the last token in the log is quoted text. text() relies on it before popping a
    // character, so each other way of adding a token has to clear it.
    bool in_text_ = false;
};

// The screen is declared before the parser because members are constructed in that order and the
// parser is given the screen in its constructor.
struct Recorded {
    explicit Recorded(bool ansi = false) : parser(screen, ansi) {}
    RecordingScreen screen;
    Z19Parser<ScreenOperations> parser;
};

// Only a view of the caller's bytes, so the pointer is good no longer than the string behind it.
// The length is not carried along and must be passed separately, as inputs may contain NUL.
const uint8_t* bytes_of(std::string_view s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The bytes one at a time through put().
std::string by_byte(std::string_view input, bool ansi = false) {
    // A new parser and screen for each call, so that no sequence begun or look set by one input
    // can affect the next. This byte-by-byte log also serves as the reference in the tests that
    // interrupt a sequence.
    Recorded r(ansi);
    for (char c : input)
        r.parser.put(static_cast<uint8_t>(c));
    return r.screen.log;
}

// The bytes through write_run in pieces of at most `piece` bytes, each piece until it is taken.
std::string in_runs(std::string_view input, size_t piece, bool ansi = false) {
    Recorded r(ansi);
    // The loop has no step of its own: it moves on by the count write_run returns, which can be
    // less than the piece when a reply ends the run early. The rest is offered again from there. A
    // return of 0 would keep the loop going for good, so write_run has to take at least one byte
    // when line ends do not stop it.
    for (size_t at = 0; at < input.size();) {
        const size_t n = std::min(piece, input.size() - at);
        at += r.parser.write_run(bytes_of(input.substr(at)), n, false);
    }
    return r.screen.log;
}

// Each input in pieces of every size gives the same operations, with the ANSI mode and without.
void expect_operations(const char* what, const std::string& input, const char* operations,
                       bool ansi) {
    SCOPED_TRACE(std::string(what) + (ansi ? " (ANSI mode)" : " (Z19)"));
    EXPECT_EQ(by_byte(input, ansi), operations);
    // Pieces of 1, 2 and 3 bytes put the cuts at different places inside escape sequences and
    // UTF-8 characters, so state has to survive between calls. Pieces of 1000 hand a short input
    // over whole, which lets the scan for printable runs work on it.
    for (size_t piece : {1, 2, 3, 1000})
        EXPECT_EQ(in_runs(input, piece, ansi), operations) << "pieces of " << piece;
}

// The scan for runs of printable bytes, eight at a time, stops at the first byte of each kind
// that is not printable, wherever it lies among printable ones and whatever follows it.
TEST(Z19Parser, PrintableRunStopsAtTheFirstByteThatIsNot) {
    for (int b = 0; b < 256; ++b) {
        // Twenty bytes are two groups of eight and a tail of four, so the byte under test visits
        // each position in both groups and in the tail.
        for (size_t at = 0; at < 20; ++at) {
            // The following byte is printable in both grammars ('a'), in neither (00h), or in the
            // Z19's alone (FFh). It shows whether a neighbour in the same group of eight disturbs
            // the result.
            for (uint8_t after : {uint8_t{'a'}, uint8_t{0x00}, uint8_t{0xFF}}) {
                uint8_t bytes[20];
                std::fill(std::begin(bytes), std::end(bytes), 'a');
                bytes[at] = static_cast<uint8_t>(b);
                if (at + 1 < 20) bytes[at + 1] = after;
                const bool z19 = b >= 0x20 && b != 0x7F, ansi = b >= 0x20 && b < 0x7F;
                // If the byte itself is not printable the run ends at its index; otherwise it ends
                // at the neighbour, if that is not printable, or at 20. With 'b' at 5 and 00h
                // after it, both grammars give 6; with FFh after it, the Z19 gives 20 and the ANSI
                // mode 6. With 80h at 5 and 'a' after it, they give 20 and 5.
                const size_t expected_z19 = z19 ? (at + 1 < 20 && after == 0 ? at + 1 : 20) : at;
                const size_t expected_ansi =
                    ansi ? (at + 1 < 20 && after != 'a' ? at + 1 : 20) : at;
                ASSERT_EQ(z19::printable_run<true>(bytes, 20), expected_z19) << b << " at " << at;
                ASSERT_EQ(z19::printable_run<false>(bytes, 20), expected_ansi) << b << " at " << at;
            }
        }
    }
}

// The Z19's grammar, which the ANSI mode keeps but where a case says otherwise.
TEST(Z19Parser, BytesBecomeOperations) {
    // Octal escapes take at most three digits, so \0301 is CAN and then the character 1. The input
    // is a std::string so that the case with NUL, written with the s suffix, keeps the bytes after
    // it. ESC Y takes 32 from each argument in a byte: % * gives 5,10, while CR LF, 13 and 10,
    // wraps round to 237,234. With bit 7 dropped, \331 \240 \245 reads as Y, space, %, hence 0,5.
    struct Case {
        const char* what;
        std::string input;
        const char* operations;
        bool z19_alone = false;  // the ANSI mode reads these bytes otherwise
    } cases[] = {
        {"text", "abc", R"("abc")"},
        {"bytes 80h-FFh are characters of their own", "a\200\215\237\377", "\"a\200\215\237\377\"",
         true},
        {"control codes", "a\a\b\t\n\rb", R"("a" bell left tab lf cr "b")"},
        {"NUL, DEL, CAN, SUB and the other codes do nothing", "a\0\001\013\014\016\177\030\032b"s,
         R"("ab")"},
        {"cursor", "\033A\033B\033C\033D\033H\033I\033j\033k",
         "up down right left home reverse-lf save restore"},
        {"erasing and editing", "\033E\033J\033b\033K\033l\033o\033L\033M\033N",
         "clear erase:to-end-of-screen erase:from-start-of-screen erase:to-end-of-line "
         "erase:line erase:from-start-of-line insert-line delete-line delete-char"},
        {"modes by letter", "\033@\033O\033p\033q\033F\033G\033v\033w",
         "+insert-chars -insert-chars +reverse -reverse +graphics -graphics +wrap -wrap"},
        {"keyboard modes by letter", "\033t\033u\033=\033>\033}\033{",
         "+keypad-shifted -keypad-shifted +alternate-keypad -alternate-keypad -keyboard-enabled "
         "+keyboard-enabled"},
        {"ESC x and ESC y", "\033x1\033y1\033x4\033y4\033x6\033y7\033x8\033y9\033x;\033y;",
         "+line25 -line25 +block-cursor -block-cursor +keypad-shifted -alternate-keypad "
         "+lf-after-cr -cr-after-lf +insert-indicator -insert-indicator"},
        {"modes 5 and ? the other way round", "\033x5\033y5\033x?\033y?",
         "-cursor-visible +cursor-visible -crosshair-keys +crosshair-keys"},
        {"modes 2, 3 and unknown ones taken and dropped", "\033x2\033y3\033xQa", R"("a")"},
        {"ESC Y", "\033Y%*", "move:5,10"},
        {"ESC Y to the 25th line and the last column", "\033Y8o", "move:24,79"},
        {"ESC Y passes what is off the screen on", "\033Y\r\n\033Y\033\033",
         "move:237,234 move:251,251"},
        {"bit 7 ignored inside a sequence", "\033\331\240\245x", R"(move:0,5 "x")"},
        {"ESC n reports the cursor", "\033n", "reply:\033Y%*"},
        {"ESC Z identifies", "\033Z", "reply:\033/K"},
        {"ESC z resets", "\033z", "reset"},
        {"CAN cancels after ESC", "\033\030A", R"("A")"},
        {"SUB cancels ESC Y before the row", "\033Y\032B", R"("B")"},
        {"CAN cancels ESC Y before the column", "\033Y%\030C", R"("C")"},
        {"CAN cancels ESC x", "\033x\0301", R"("1")"},
        {"CAN cancels ESC m before the first colour", "\033m\0301", R"("1")"},
        {"ESC m takes two bytes, the second whatever it is", "\033m12a\033m1\030b", R"("ab")"},
        {"unknown sequences dropped", "\033Qx\033\033y", R"("xy")"},
        {"hold-screen sequences taken", "\033[a\033\\b", R"("ab")", true},
        {"hold screen, then text", "\033[?2004h$ \033]0;t\007", "\"?2004h$ 0;t\" bell", true},
        {"a hold screen that can be no control sequence", "\033[\rx\033[\033Ay",
         R"(cr "x" up "y")"},
        {"ESC ] dropped", "\033]x", R"("x")", true},
    };
    // Without the ANSI mode each case runs; with it, those marked z19_alone are left out.
    for (const Case& c : cases)
        for (bool ansi : {false, true})
            if (!ansi || !c.z19_alone) expect_operations(c.what, c.input, c.operations, ansi);
}

// The ANSI mode: control sequences and operating system commands read whole, UTF-8 decoded.
TEST(Z19Parser, AnsiModeReadsControlSequencesCommandsAndUtf8) {
    // One digit over the limit, taken from the parser's own constant so that the case follows it
    // if it changes. The sequence is then given up: ESC [ is consumed as the Z19's and the digits
    // and the m come out as text.
    const std::string long_parameters(ansi::ControlSequence::kLongest + 1, '1');
    // Bold, underline and reverse share the one reverse mode. After 1 and 4, SGR 22 ends bold but
    // underline still holds, so +reverse is logged again; 24 ends the last of them and gives
    // -reverse. The mode is set for each such sequence, even if it does not change.
    struct Case {
        const char* what;
        // Bytes that make no valid character come out one by one. Those from A0h up lose bit 7, so
        // \351 (E9h) becomes i and \257 (AFh) becomes /. Those from 80h to 9Fh keep their value,
        // as \200 does, since without bit 7 they would be control codes.
        std::string input;
        // A std::string, unlike in the Z19 table, because the case with the overlong parameters
        // builds its expected log at run time.
        std::string operations;
    } cases[] = {
        {"SGR 7 and 27: reverse on and off", "a\033[7mb\033[27mc",
         R"("a" +reverse "b" -reverse "c")"},
        {"SGR 0 and the empty SGR: reverse off", "\033[7m\033[0m\033[7m\033[m",
         "+reverse -reverse +reverse -reverse"},
        {"bold and underline in reverse until both end", "\033[1m\033[4m\033[22m\033[24m",
         "+reverse +reverse +reverse -reverse"},
        {"colours dropped", "\033[31;42mx\033[39;49;0m", R"("x" -reverse)"},
        {"the numbers of extended colours are no looks",
         "\033[38;5;1mx\033[48;2;1;4;7my\033[38:2::1:4:7mz\033[1;38;5;7m", R"("xyz" +reverse)"},
        {"git's decorations", "\033[33mb126408\033[m \033[33m(\033[m\033[1;36mHEAD -> \033[m",
         R"("b126408" -reverse " (" -reverse +reverse "HEAD -> " -reverse)"},
        {"bracketed paste, the alternate screen and the mouse dropped",
         "\033[?2004h$ \033[?2004l\033[?1049h\033[?1000;1006h", R"("$ ")"},
        {"?25: the cursor off and on", "\033[?25l\033[?1049;25h",
         "-cursor-visible +cursor-visible"},
        {"erase in line", "\033[K\033[0K\033[1K\033[2K\033[3K",
         "erase:to-end-of-line erase:to-end-of-line erase:from-start-of-line erase:line"},
        {"other sequences dropped, reports asked for unanswered",
         "\033[6n\033[c\033[>c\033[2J\033[H\033[0 q\033[!p\033[?5K", ""},
        {"window titles and hyperlinks dropped",
         "\033]0;title\007a\033]8;;http://x\033\\link\033]8;;\033\\", R"("alink")"},
        {"a title in UTF-8 dropped", "\033]2;caf\303\251\007x", R"("x")"},
        {"a command ends at a control code, which is done", "\033]0;stray\r\nx", R"(cr lf "x")"},
        {"ESC in a command begins an escape sequence", "\033]0;t\033A\033]0;t\033[7m",
         "up +reverse"},
        {"CAN and SUB cancel a control sequence and a command", "\033[12\030a\033]0;t\032b",
         R"("ab")"},
        {"DEL inside a control sequence is nothing", "\033[7\177m", "+reverse"},
        {"a control code breaks a control sequence: ESC [ is the Z19's", "\033[12\rx",
         R"("12" cr "x")"},
        {"so does a parameter after an intermediate", "\033[1 2m", R"("1 2m")"},
        {"and one byte more than a control sequence holds", "\033[" + long_parameters + "m",
         "\"" + long_parameters + "m\""},
        {"and a byte 80h-FFh", "\033[1\303\251", R"("1" 'e')"},
        {"accented letters as their base letter", "caf\303\251 \305\201\303\263d\305\272",
         R"("caf" 'e' " " 'L' 'o' "d" 'z')"},
        {"box drawing as graphics characters",
         "\342\224\214\342\224\200\342\225\246\342\225\257\342\224\202",
         "g'f' g'a' g's' g'd' g'`'"},
        {"block elements as graphics characters", "\342\226\210\342\226\222\342\226\200",
         "g'_' g'i' g'p'"},
        {"typographic quotes and dashes", "\342\200\230q\342\200\231 \342\200\224",
         R"(''' "q" ''' " " '-')"},
        {"other characters as one ?", "\316\273\344\270\255\360\237\230\200", "'?' '?' '?'"},
        {"combining marks and C1 controls take no cell", "e\314\201\302\233x", R"("ex")"},
        {"a byte that begins no character keeps the Z19's glyph", "\351x\300\257\200",
         "'i' \"x\" '@' '/' '\200'"},
        {"a surrogate and a code past 10FFFFh are no characters", "\355\240\200\364\220",
         "'m' ' ' '\200' 't' '\220'"},
        {"a character broken off by a code", "\303\033A\342\224\rx", "'C' up 'b' '\224' cr \"x\""},
    };
    for (const Case& c : cases)
        expect_operations(c.what, c.input, c.operations.c_str(), true);
}

// A run ends after a byte whose reply went into the keyboard queue, and before a CR or LF when
// asked, so that the main loop handles those bytes itself.
TEST(Z19Parser, WriteRunStopsAfterAReplyAndBeforeALineEnd) {
    struct Case {
        const char* what;
        std::string input;
        bool stop_at_line_end;
        bool replies_fit;
        // How many bytes write_run reports as consumed; the caller goes on from there. In ab ESC Z
        // cd a reply that fits ends the run after Z, giving 4, and one that does not fit lets it
        // go on to 6. A line end that stops the run is not counted, even where ESC Y is waiting
        // for its row: ESC Y LF % gives 2.
        size_t taken;
    } cases[] = {
        {"everything", "ab\r\ncd\033Yxy", false, true, 10},
        {"after ESC Z", "ab\033Zcd", false, true, 4},
        {"after ESC n", "\033nab", false, true, 2},
        {"not after a reply that did not fit", "ab\033Zcd", false, false, 6},
        {"at CR", "ab\rcd", true, true, 2},
        {"at LF", "ab\ncd", true, true, 2},
        {"at a CR after ESC, the ESC taken", "ab\033\rcd", true, true, 3},
        {"at an LF that is ESC Y's argument", "\033Y\n%", true, true, 2},
        {"at a line end after a mode", "\033x1\r", true, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One call on a fresh parser, not a loop as in in_runs(), because the place where the
        // first run stops is what is being checked.
        Recorded r;
        r.screen.take_replies = c.replies_fit;
        EXPECT_EQ(r.parser.write_run(bytes_of(c.input), c.input.size(), c.stop_at_line_end),
                  c.taken);
    }
}

// The sequence a parser is in the middle of, kept aside and put back into another parser,
// finishes there.
TEST(Z19Parser, ASequenceKeptAsideFinishesWhereItIsPutBack) {
    for (std::string_view begun : {"\033"sv, "\033Y"sv, "\033Y%"sv, "\033x"sv, "\033m"sv}) {
        SCOPED_TRACE(begun);
        Recorded first, second;
        for (char c : begun)
            first.parser.put(static_cast<uint8_t>(c));
        // The row has to go along with the sequence: after ESC Y % the row 5 has been read
        // already, and the second parser never saw that byte. Given the first * it then moves to
        // 5,10.
        second.parser.set_sequence(first.parser.sequence(), first.parser.sequence_row());
        // Long enough to finish each beginning and leave some text to show that the parser is back
        // to normal. ESC Y uses both stars as 10,10 and prints z; ESC Y % uses one and prints *z.
        const std::string rest = "**z";
        for (char c : rest)
            second.parser.put(static_cast<uint8_t>(c));
        EXPECT_EQ(second.screen.log, by_byte(std::string(begun) + rest));
    }
}

// The program draws in the middle of a control sequence, a command or a UTF-8 character the host
// began (its status line, a pop-up), in the Z19's sequences and with no sequence begun; the
// host's finishes once it is put back.
TEST(Z19Parser, AnsiSequenceBegunFinishesAfterTheProgramDrew) {
    // Moves to row 24, column 0 (8 is 56, less 32), writes ab and turns reverse on and off. It
    // ends with an operation and not with text, so that host text coming after it cannot join its
    // quoted token in the log.
    const std::string drawing = "\033Y8 ab\033p\033q";
    for (std::string_view begun : {"\033[1;7"sv, "\033]0;ti"sv, "\342\224"sv}) {
        SCOPED_TRACE(begun);
        Recorded r(true);
        for (char c : begun)
            r.parser.put(static_cast<uint8_t>(c));
        // Both values are read before the sequence is cleared, or there would be nothing to put
        // back. They are two bytes in all, so anything longer that was gathered, such as the
        // parameters 1;7, has to stay in the parser while the program draws.
        const uint8_t sequence = r.parser.sequence(), row = r.parser.sequence_row();
        // Zero means that no sequence is begun. Without this the drawing's first bytes would be
        // read as the continuation of what the host sent.
        r.parser.set_sequence(0, 0);
        for (char c : drawing)
            r.parser.put(static_cast<uint8_t>(c));
        r.parser.set_sequence(sequence, row);
        // The m completes the control sequence but is swallowed as part of the title, which BEL
        // ends. The stray \200 and the x then show that decoding goes on as usual.
        const std::string rest = "m\007\200x";
        for (char c : rest)
            r.parser.put(static_cast<uint8_t>(c));
        // The beginnings log nothing by themselves, so the expected log is the drawing's, a space,
        // and that of the host's bytes as if they had come without a break.
        EXPECT_EQ(r.screen.log,
                  by_byte(drawing, true) + " " + by_byte(std::string(begun) + rest, true));
    }
}

}  // namespace
}  // namespace kestrel
