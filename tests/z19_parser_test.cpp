// The Z19 grammar on a screen that writes down the operations it is asked for.
#include <gtest/gtest.h>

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
    std::string log;
    bool take_replies = true;

    void put_glyph(uint8_t ch) override { text(&ch, 1); }
    void put_glyphs(const uint8_t* chars, size_t n) override { text(chars, n); }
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
    bool reply(const uint8_t* bytes, size_t n) override {
        add("reply:" + std::string(reinterpret_cast<const char*>(bytes), n));
        return take_replies;
    }
    void reset() override { add("reset"); }

  private:
    void add(const std::string& token) {
        if (!log.empty()) log += ' ';
        log += token;
        in_text_ = false;
    }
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
    bool in_text_ = false;
};

struct Recorded {
    RecordingScreen screen;
    Z19Parser<ScreenOperations> parser{screen};
};

const uint8_t* bytes_of(std::string_view s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The bytes one at a time through put().
std::string by_byte(std::string_view input) {
    Recorded r;
    for (char c : input)
        r.parser.put(static_cast<uint8_t>(c));
    return r.screen.log;
}

// The bytes through write_run in pieces of at most `piece` bytes, each piece until it is taken.
std::string in_runs(std::string_view input, size_t piece) {
    Recorded r;
    for (size_t at = 0; at < input.size();) {
        const size_t n = std::min(piece, input.size() - at);
        at += r.parser.write_run(bytes_of(input.substr(at)), n, false);
    }
    return r.screen.log;
}

TEST(Z19Parser, BytesBecomeOperations) {
    struct Case {
        const char* what;
        std::string input;
        const char* operations;
    } cases[] = {
        {"text", "abc", R"("abc")"},
        {"bytes 80h-FFh are characters of their own", "a\200\215\237\377", "\"a\200\215\237\377\""},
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
        {"hold-screen sequences taken", "\033[a\033\\b", R"("ab")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(by_byte(c.input), c.operations);
        // Runs that cut sequences anywhere give the same operations.
        for (size_t piece : {1, 2, 3, 1000})
            EXPECT_EQ(in_runs(c.input, piece), c.operations) << "pieces of " << piece;
    }
}

// A run ends after a byte whose reply went into the keyboard queue, and before a CR or LF when
// asked, so that the main loop handles those bytes itself.
TEST(Z19Parser, WriteRunStopsAfterAReplyAndBeforeALineEnd) {
    struct Case {
        const char* what;
        std::string input;
        bool stop_at_line_end;
        bool replies_fit;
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
        second.parser.set_sequence(first.parser.sequence(), first.parser.sequence_row());
        const std::string rest = "**z";
        for (char c : rest)
            second.parser.put(static_cast<uint8_t>(c));
        EXPECT_EQ(second.screen.log, by_byte(std::string(begun) + rest));
    }
}

}  // namespace
}  // namespace kestrel
