/*
 * Feeds scripts of bytes to a console on its own video memory and compares what they leave: text,
 * cursor, modes, pixels, text shadow and queued keys. SetUp puts the grammar of the current run in
 * a global from which Term takes its default, so the helpers need not be told which one is tested.
 * Term gives its state back as short strings, so that one comparison covers the whole screen.
 * Tests of pixels first draw on the plane and then feed the bytes whose effect they measure. The
 * bulk tests give one script to two terminals, through put and through write, and compare the two.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/video_memory.h"

namespace kestrel {
namespace {

using namespace std::literals;

// In the inputs \033 is ESC, \030 CAN and \032 SUB.

// ESC Y to a row and column.
std::string at(int row, int col) {
    // Both coordinates are sent with 20h added: at(5, 10) is ESC Y % *. Values off the screen are
    // passed on unchecked, which the tests of out-of-range positions use.
    return std::string{"\033Y"} + static_cast<char>(0x20 + row) + static_cast<char>(0x20 + col);
}
std::string spaces(int n) {
    return std::string(static_cast<size_t>(n), ' ');
}
// Adds a token to a space-separated list.
void add_token(std::string& list, const std::string& token) {
    // No blank is put before the first token, so an empty list stays "" and compares equal to an
    // expected "".
    if (!list.empty()) list += ' ';
    list += token;
}

// Every test runs with the Z19's grammar alone and with the ANSI mode's on top, which must keep
// what the Z19's sequences do; a case that the ANSI mode reads otherwise says so.
ConsoleGrammar grammar_under_test = ConsoleGrammar::z19;

class Z19Console : public ::testing::TestWithParam<ConsoleGrammar> {
  protected:
    // Must run before any Term is made, as it does: the test library calls SetUp ahead of each
    // test body. The tests of the ANSI mode alone do not use this class and pass their grammar to
    // Term themselves.
    void SetUp() override { grammar_under_test = GetParam(); }
};

bool ansi_mode() {
    return grammar_under_test == ConsoleGrammar::ansi;
}

// A console on its own video memory (64 KB, so always on the heap).
struct Term {
    // The default argument is evaluated at each call, so it follows the grammar of the current
    // run. video is declared before con because members are constructed in that order and con's
    // constructor is given video.
    explicit Term(ConsoleGrammar grammar = grammar_under_test) : con(video, grammar) {}
    VideoMemory video;
    Console con;

    // Goes through put one byte at a time, the path against which write is compared below. The
    // cast keeps bytes from 80h up positive where char is signed.
    Term& feed(std::string_view bytes) {
        for (char c : bytes)
            con.put(static_cast<uint8_t>(c));
        return *this;
    }
    const Cell& cell(int r, int c) const { return con.screen().row(r)[c]; }

    // The rows that are not blank, each as "row:text" without trailing blanks, one a line.
    std::string text() const {
        std::string out;
        for (int r = 0; r < Screen::kRows; ++r) {
            std::string line;
            for (int c = 0; c < Screen::kCols; ++c)
                line += static_cast<char>(cell(r, c).ch);
            // For a blank row find_last_not_of returns npos, and npos + 1 is 0, so the whole line
            // is erased and the row left out. For "ab" and 78 blanks it returns 1, and the erasing
            // starts at 2.
            line.erase(line.find_last_not_of(' ') + 1);
            if (!line.empty()) out += std::to_string(r) + ":" + line + "\n";
        }
        return out;
    }

    std::string keys() {
        std::string out;
        // Empties the queue, so a second call returns just what has come since the first.
        while (con.key_ready())
            out += static_cast<char>(con.take_key());
        return out;
    }

    // Stands in for graphics: every pixel of the given text rows set.
    void draw_rows(int row0, int row1) {
        // row1 is not included: draw_rows(5, 6) fills row 5 alone. Only the part of a row that
        // holds its scan lines is filled, so the text shadow keeps its characters.
        for (int r = row0; r < row1; ++r)
            std::memset(video.plane() + r * VideoMemory::kRowStride, 0xFF,
                        VideoMemory::kScanLinesPerRow * VideoMemory::kScanLineStride);
        // Goes with every direct write to the plane in these tests: it records that the pixels
        // were changed by something other than the console's own output.
        ++video.graphics_changes;
    }
    bool cell_dark(int r, int c) const {
        // A cell has one byte in each scan line of its row, kScanLineStride apart. One byte that
        // is not zero makes the cell lit.
        for (int s = 0; s < VideoMemory::kScanLinesPerRow; ++s)
            if (video.plane()[r * VideoMemory::kRowStride + s * VideoMemory::kScanLineStride + c])
                return false;
        return true;
    }
    // Runs of cells whose pixels are all clear, as "row:first-last" tokens.
    std::string dark_cells() const {
        std::string out;
        for (int r = 0; r < Screen::kRows; ++r) {
            // The loop has no step of its own: a lit cell moves c by one, and a dark run moves it
            // to the first cell behind the run.
            for (int c = 0; c < Screen::kCols;) {
                if (!cell_dark(r, c)) {
                    ++c;
                    continue;
                }
                int first = c;
                // Stops at the row's end, so a run never goes on into the next row. With columns 4
                // to 79 of row 1 dark, c ends at 80 and the token is "1:4-79".
                while (c < Screen::kCols && cell_dark(r, c))
                    ++c;
                add_token(out, std::to_string(r) + ":" + std::to_string(first) + "-" +
                                   std::to_string(c - 1));
            }
        }
        return out;
    }
    // Rows of which some pixel is set, as "row row ...".
    std::string lit_rows() const {
        std::string out;
        for (int r = 0; r < Screen::kRows; ++r) {
            bool lit = false;
            // One lit cell is enough, so a row counts as lit even when text has cleared most of
            // it.
            for (int c = 0; c < Screen::kCols; ++c)
                lit = lit || !cell_dark(r, c);
            if (lit) add_token(out, std::to_string(r));
        }
        return out;
    }
    // Every text shadow byte is its cell's character minus 20h.
    void expect_shadow_matches_cells() const {
        for (int r = 0; r < Screen::kRows; ++r)
            for (int c = 0; c < Screen::kCols; ++c)
                ASSERT_EQ(video.text_shadow(r)[c], static_cast<uint8_t>(cell(r, c).ch - 0x20))
                    << "row " << r << " column " << c;
    }
};

std::unique_ptr<Term> run(std::string_view bytes) {
    // Each call makes a fresh console in its power-up state, so no modes or text pass from one
    // case to the next.
    auto t = std::make_unique<Term>();
    t->feed(bytes);
    return t;
}

std::string dark_rows(int row0, int row1) {
    // Written in the form of dark_cells, with row1 not included: dark_rows(2, 24) is "2:0-79" to
    // "23:0-79", the rows below row 1 without the status row.
    std::string out;
    for (int r = row0; r < row1; ++r)
        add_token(out, std::to_string(r) + ":0-79");
    return out;
}

// The input, then the screen text and the cursor it must leave. The text lists only rows that are
// not blank, so "" also states that nothing was printed.
struct ScreenCase {
    const char* what;
    std::string input;
    std::string text;
    int row;
    int col;
    bool z19_alone = false;  // the ANSI mode reads these bytes otherwise
};

void check(const std::vector<ScreenCase>& cases, const std::string& prefix = "") {
    for (const ScreenCase& c : cases) {
        if (c.z19_alone && ansi_mode()) continue;
        SCOPED_TRACE(c.what);
        // The prefix runs on the same console just before the input, so every case of a table can
        // start from the same screen and cursor.
        auto t = run(prefix + c.input);
        EXPECT_EQ(t->text(), c.text);
        EXPECT_EQ(t->con.cursor_row(), c.row);
        EXPECT_EQ(t->con.cursor_col(), c.col);
    }
}

TEST_P(Z19Console, ControlCharacters) {
    // In "a\tb\tc" the a leaves the cursor at column 1, the tabs take it to 8 and from 9 to 16,
    // and the c leaves it at 17. The s suffix on the NUL case keeps the bytes behind the \0, where
    // a plain literal would end. In the case of bit 7, D9h, A0h and A5h are read as Y, 20h and
    // 25h, so the x lands at row 0, column 5.
    check({
        {"printable text advances", "abc", "0:abc\n", 0, 3},
        {"CR LF", "ab\r\ncd", "0:ab\n1:cd\n", 1, 2},
        {"LF keeps the column", "ab\ncd", "0:ab\n1:  cd\n", 1, 4},
        {"BS stops at column 0", "ab\b\b\bx", "0:xb\n", 0, 1},
        {"HT to the next multiple of 8", "a\tb\tc", "0:a       b       c\n", 0, 17},
        {"HT never past column 79", at(0, 75) + "\tx\t", "0:" + spaces(79) + "x\n", 0, 79},
        {"NUL, DEL and other codes ignored", "a\0\001\013\014\016\177"s + "b", "0:ab\n", 0, 2},
        {"CAN and SUB outside a sequence ignored", "a\030\032b", "0:ab\n", 0, 2},
        {"bytes 80h-FFh are characters of their own", "\301\342\377", "0:\301\342\377\n", 0, 3,
         true},
        {"80h-9Fh are no control codes", "ab\215\212c", "0:ab\215\212c\n", 0, 5},
        {"bit 7 ignored inside a sequence", "\033\331\240\245x", "0:     x\n", 0, 6},
        {"mode 8: LF after CR", "\033x8ab\rc", "0:ab\n1:c\n", 1, 1},
        {"mode 9: CR after LF", "\033x9ab\nc", "0:ab\n1:c\n", 1, 1},
        {"modes 8 and 9 reset", "\033x8\033x9\033y8\033y9ab\rc\nd", "0:cb\n1: d\n", 1, 2},
    });
}

TEST_P(Z19Console, SequenceParsing) {
    // A cancelled sequence has no partial effect: ESC Y % has already named row 5, but after CAN
    // the C still lands at row 0. In "\033x\0301" the octal escape takes three digits, so the 1 is
    // a character of its own and is printed.
    check({
        {"unknown sequence dropped", "\033Qx", "0:x\n", 0, 1},
        {"ESC ESC dropped", "\033\033x", "0:x\n", 0, 1},
        {"CAN cancels after ESC", "\033\030A", "0:A\n", 0, 1},
        {"SUB cancels ESC Y before the row", "\033Y\032B", "0:B\n", 0, 1},
        {"CAN cancels ESC Y before the column", "\033Y%\030C", "0:C\n", 0, 1},
        {"CAN cancels ESC x", "\033x\0301", "0:1\n", 0, 1},
        {"ESC m consumes two bytes", "\033m12ab", "0:ab\n", 0, 2},
        {"hold-screen sequences accepted", "\033[a\033\\b", "0:ab\n", 0, 2, true},
        {"modes 2 and 3 accepted", "\033x2\033y3a", "0:a\n", 0, 1},
        {"unknown mode consumed", "\033xQa", "0:a\n", 0, 1},
    });
}

TEST_P(Z19Console, CursorMovement) {
    const std::string line25 = "\033x1";
    check({
        {"ESC Y", at(5, 10), "", 5, 10},
        {"ESC Y row out of range keeps the row", at(5, 10) + at(30, 3), "", 5, 3},
        {"ESC Y column out of range keeps the column", at(5, 10) + at(7, 80), "", 7, 10},
        {"ESC Y control byte as row", at(5, 10) + "\033Y\005%", "", 5, 5},
        {"ESC Y to row 24 while it is off", at(5, 10) + at(24, 3), "", 5, 3},
        {"ESC Y to row 24 while it is on", line25 + at(24, 3), "", 24, 3},
        {"ESC A", at(5, 10) + "\033A", "", 4, 10},
        {"ESC A stops at row 0", "\033A", "", 0, 0},
        {"ESC B", at(5, 10) + "\033B", "", 6, 10},
        {"ESC B stops at row 23", at(23, 1) + "\033B", "", 23, 1},
        {"ESC C", at(0, 5) + "\033C", "", 0, 6},
        {"ESC C stops at column 79", at(0, 79) + "\033C", "", 0, 79},
        {"ESC D", at(0, 5) + "\033D", "", 0, 4},
        {"ESC D stops at column 0", "\033D", "", 0, 0},
        {"ESC H", at(5, 10) + "\033H", "", 0, 0},
        {"ESC I moves up", at(5, 10) + "\033I", "", 4, 10},
        {"ESC j and ESC k", at(3, 4) + "\033j" + at(10, 10) + "\033k", "", 3, 4},
        {"ESC A on row 24", line25 + at(24, 5) + "\033A", "", 24, 5},
        {"ESC B on row 24", line25 + at(24, 5) + "\033B", "", 24, 5},
        {"ESC I on row 24", line25 + at(24, 5) + "\033I", "", 24, 5},
        {"LF on row 24", line25 + at(24, 5) + "\n", "", 24, 5},
        {"ESC H from row 24", line25 + at(24, 5) + "\033H", "", 0, 0},
        {"ESC y1 on row 24 moves the cursor up", line25 + at(24, 5) + "\033y1", "", 23, 5},
        {"ESC k to row 24 after it went off",
         line25 + at(24, 5) + "\033j" + at(3, 3) + "\033y1\033k", "", 3, 5},
    });
}

TEST_P(Z19Console, WrapAtEndOfLine) {
    // With wrap off, b goes to column 79 and c replaces it there. With wrap on, the cursor leaves
    // column 79 as soon as the character is written, so a single x at row 23 already scrolls the
    // screen and "top" is lost. On row 24 it returns to column 0 of the same row, where the y
    // lands.
    check({
        {"off: column 79 overwritten", at(0, 78) + "abc", "0:" + spaces(78) + "ac\n", 0, 79},
        {"on: the cursor moves on at once", "\033v" + at(2, 79) + "x", "2:" + spaces(79) + "x\n", 3,
         0},
        {"on: text goes on on the next row", "\033v" + at(0, 78) + "abc",
         "0:" + spaces(78) + "ab\n1:c\n", 1, 1},
        {"on: row 23 scrolls", "top\033v" + at(23, 79) + "x", "22:" + spaces(79) + "x\n", 23, 0},
        {"on: row 24 stays", "top\033x1\033v" + at(24, 79) + "xy",
         "0:top\n24:y" + spaces(78) + "x\n", 24, 1},
        {"ESC w turns it off", "\033v\033w" + at(0, 79) + "xy", "0:" + spaces(79) + "y\n", 0, 79},
        {"HT does not wrap", "\033v" + at(0, 79) + "\t", "", 0, 79},
    });
}

TEST_P(Z19Console, ScrollingLeavesRow24Alone) {
    const std::string status = "\033x1" + at(24, 0) + "status";
    check({
        {"LF at row 23", status + at(0, 0) + "first" + at(1, 0) + "second" + at(23, 0) + "last\n",
         "0:second\n22:last\n24:status\n", 23, 4},
        {"LF on row 24 does not scroll", status + at(0, 0) + "first" + at(24, 6) + "\n",
         "0:first\n24:status\n", 24, 6},
        {"ESC I at row 0", status + at(0, 0) + "a" + at(23, 0) + "z\033H\033I", "1:a\n24:status\n",
         0, 0},
    });
}

TEST_P(Z19Console, ScrollsThroughManyLines) {
    std::string input = "\033x1" + at(24, 0) + "status" + at(0, 0);
    for (int i = 0; i < 30; ++i)
        input += "line " + std::to_string(i) + "\r\n";
    auto t = run(input);
    std::string expected;
    for (int r = 0; r < 23; ++r)
        expected += std::to_string(r) + ":line " + std::to_string(r + 7) + "\n";
    EXPECT_EQ(t->text(), expected + "24:status\n");
    EXPECT_EQ(t->con.cursor_row(), 23);
}

TEST_P(Z19Console, EraseAndEdit) {
    const std::string rows = "\033x1" + at(24, 0) + "status" + at(0, 0) +
                             "0123456789\r\nabcdefghij\r\nABCDEFGHIJ" + at(1, 4);
    const std::string top = "0:0123456789\n", bottom = "2:ABCDEFGHIJ\n", status = "24:status\n";
    // Erasing takes in the cursor's cell both ways: ESC K leaves "abcd", ESC o leaves "fghij"
    // behind five blanks. ESC J and ESC b do not cross between the text rows and row 24; on row 24
    // they erase within it alone. ESC L and ESC M also put the cursor at column 0, and on row 24
    // both just blank it.
    check(
        {
            {"ESC K", "\033K", top + "1:abcd\n" + bottom + status, 1, 4},
            {"ESC o", "\033o", top + "1:     fghij\n" + bottom + status, 1, 4},
            {"ESC l", "\033l", top + bottom + status, 1, 4},
            {"ESC J", "\033J", top + "1:abcd\n" + status, 1, 4},
            {"ESC b", "\033b", "1:     fghij\n" + bottom + status, 1, 4},
            {"ESC E", "\033E", status, 0, 0},
            {"ESC N", "\033N", top + "1:abcdfghij\n" + bottom + status, 1, 4},
            {"ESC L", "\033L", top + "2:abcdefghij\n3:ABCDEFGHIJ\n" + status, 1, 0},
            {"ESC M", "\033M", top + "1:ABCDEFGHIJ\n" + status, 1, 0},
            {"ESC L at row 10 drops row 23", at(23, 0) + "last" + at(10, 3) + "\033L",
             top + "1:abcdefghij\n" + bottom + status, 10, 0},
            {"ESC M at row 0 leaves row 23 blank", at(23, 0) + "last\033H\033M",
             "0:abcdefghij\n1:ABCDEFGHIJ\n22:last\n" + status, 0, 0},
            {"ESC N at column 79", at(1, 79) + "z" + "\033N",
             top + "1:abcdefghij\n" + bottom + status, 1, 79},
            {"ESC J on row 24", at(24, 2) + "\033J", top + "1:abcdefghij\n" + bottom + "24:st\n",
             24, 2},
            {"ESC b on row 24", at(24, 2) + "\033b",
             top + "1:abcdefghij\n" + bottom + "24:   tus\n", 24, 2},
            {"ESC L on row 24", at(24, 2) + "\033L", top + "1:abcdefghij\n" + bottom, 24, 0},
            {"ESC M on row 24", at(24, 2) + "\033M", top + "1:abcdefghij\n" + bottom, 24, 0},
            {"ESC y1", "\033y1", top + "1:abcdefghij\n" + bottom, 1, 4},
            {"ESC E home from row 24", at(24, 2) + "\033E", status, 0, 0},
        },
        rows);
}

TEST_P(Z19Console, InsertCharacterMode) {
    const std::string full =
        "01234567890123456789012345678901234567890123456789012345678901234567890123456789";
    // In the first case X and Y push "cdef" right to give "abXYcdef" with the cursor at column 4.
    // ESC O ends the mode, so the Z replaces the c. A full row loses its last character to each
    // insertion, and nothing is carried to the next row.
    check({
        {"characters push the rest right", "abcdef" + at(0, 2) + "\033@XY\033OZ", "0:abXYZdef\n", 0,
         5},
        {"column 79 falls off", full + at(0, 0) + "\033@x", "0:x" + full.substr(0, 79) + "\n", 0,
         1},
        {"at column 79 it overwrites", full + at(0, 79) + "\033@x",
         "0:" + full.substr(0, 79) + "x\n", 0, 79},
        {"ESC z ends it", "abc\033@\033zx" + at(0, 0) + "y", "0:y\n", 0, 1},
    });
}

TEST_P(Z19Console, CellFlags) {
    struct Case {
        const char* what;
        std::string input;
        int col;
        char ch;
        uint8_t flags;
        bool z19_alone = false;
    } cases[] = {
        {"reverse", "\033pa", 0, 'a', kCellReverse},
        {"reverse off", "\033pa\033qb", 1, 'b', 0},
        {"graphics 61h", "\033Fa", 0, 'a', kCellGraphics},
        {"graphics 5Eh", "\033F^", 0, '^', kCellGraphics},
        {"graphics 7Eh", "\033F~", 0, '~', kCellGraphics},
        {"5Dh is no graphics code", "\033F]", 0, ']', 0},
        {"nor is a byte with bit 7", "\033F\341", 0, '\341', 0, true},
        {"graphics off", "\033F\033Ga", 0, 'a', 0},
        {"reverse graphics", "\033F\033pf", 0, 'f', kCellReverse | kCellGraphics},
        {"erase leaves plain blanks", "\033pab\033F" + at(0, 0) + "\033K", 0, ' ', 0},
        {"insert line leaves plain blanks", "\033pab\033L", 0, ' ', 0},
        {"reset ends reverse and graphics", "\033p\033F\033za", 0, 'a', 0},
    };
    for (const Case& c : cases) {
        if (c.z19_alone && ansi_mode()) continue;
        SCOPED_TRACE(c.what);
        auto t = run(c.input);
        // Compares the whole flag byte, so a flag too many fails as well as one missing. In
        // graphics mode the graphics flag goes only to characters from the graphics range: ^ (5Eh)
        // gets it and ] (5Dh) does not.
        EXPECT_EQ(t->cell(0, c.col), (Cell{static_cast<uint8_t>(c.ch), c.flags}));
    }
}

TEST_P(Z19Console, FontBaseSelectsTheControlGlyphTable) {
    static const uint8_t glyphs[33][9] = {};
    const GlyphTable control{glyphs, 33};
    auto t = run("a");
    t->con.set_font_base(&control);
    // The font is recorded in each cell as it is written: A and @ are marked, while the a before
    // the switch and the B after it are not. Reverse stays on through both switches, and the text
    // shadow holds the character whatever the font.
    t->feed("\033pA@");
    t->con.set_font_base(&kNormalFont);
    t->feed("B");
    EXPECT_EQ(t->cell(0, 0), (Cell{'a', 0}));
    EXPECT_EQ(t->cell(0, 1), (Cell{'A', kCellControlGlyph | kCellReverse}));
    EXPECT_EQ(t->cell(0, 2), (Cell{'@', kCellControlGlyph | kCellReverse}));
    EXPECT_EQ(t->cell(0, 3), (Cell{'B', kCellReverse}));
    EXPECT_EQ(t->video.text_shadow(0)[1], 'A' - 0x20);
    EXPECT_EQ(t->con.cursor_col(), 4);
}

// The modes of the console that are not cell contents, named when set.
std::string modes(const Console& con) {
    const Screen& s = con.screen();
    std::string out;
    // The order of the calls below is the order of the names in the expected strings.
    auto add = [&](bool on, const char* name) {
        if (on) add_token(out, name);
    };
    add(s.cursor_visible, "visible");
    add(s.block_cursor, "block");
    add(s.line25_enabled, "line25");
    add(s.wrap, "wrap");
    // This one and "locked" are named when the flag is off, since both flags are on at power-up. A
    // fresh console is thus just "visible".
    add(!s.insert_indicator, "overtype");
    add(con.crosshair_keys(), "crosshair");
    add(con.keypad_shifted(), "shifted");
    add(con.alternate_keypad(), "alternate");
    add(!con.keyboard_enabled(), "locked");
    return out;
}

TEST_P(Z19Console, Modes) {
    struct Case {
        std::string input;
        const char* modes;
    } cases[] = {
        {"", "visible"},
        {"\033x4", "visible block"},
        {"\033x4\033y4", "visible"},
        {"\033x5", ""},
        {"\033x5\033y5", "visible"},
        {"\033x1", "visible line25"},
        {"\033x1\033y1", "visible"},
        {"\033v", "visible wrap"},
        {"\033v\033w", "visible"},
        {"\033y;", "visible overtype"},
        {"\033y;\033x;", "visible"},
        {"\033y?", "visible crosshair"},
        {"\033y?\033x?", "visible"},
        {"\033x6", "visible shifted"},
        {"\033x6\033y6", "visible"},
        {"\033t", "visible shifted"},
        {"\033t\033u", "visible"},
        {"\033x7", "visible alternate"},
        {"\033x7\033y7", "visible"},
        {"\033=", "visible alternate"},
        {"\033=\033>", "visible"},
        {"\033}", "visible locked"},
        {"\033}\033{", "visible"},
        {"\033x4\033x5\033x1\033v\033y;\033y?\033t\033=\033}\033z", "visible"},
    };
    // Several modes have two spellings, such as ESC x 6 and ESC t, which must give the same name.
    // The last case changes many modes at once and expects ESC z to undo them all. The empty text
    // shows that no byte of a sequence was printed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto t = run(c.input);
        EXPECT_EQ(modes(t->con), c.modes);
        EXPECT_EQ(t->text(), "");
    }
}

TEST_P(Z19Console, RepliesGoToTheKeyboardQueue) {
    // The report has the form of ESC Y, with 20h added to each coordinate: row 5, column 10 gives
    // % and *, and row 24, column 79 gives 8 and o.
    auto t = run(at(5, 10) + "\033n");
    EXPECT_EQ(t->keys(), "\033Y%*");
    t->feed("\033x1" + at(24, 79) + "\033n\033Z");
    EXPECT_EQ(t->keys(), "\033Y8o\033/K");

    t->feed("\033}");
    // push_key tells its caller that the key was refused, while the reply to ESC Z below still
    // gets into the queue.
    EXPECT_FALSE(t->con.push_key('a'));
    t->feed("\033Z");
    EXPECT_EQ(t->keys(), "\033/K");
    t->feed("\033{");
    EXPECT_TRUE(t->con.push_key('a'));
    // ESC z resets the console but does not empty the queue: the a pushed before it is still
    // there.
    t->feed("\033z");
    EXPECT_EQ(t->keys(), "a");
}

// While the host has disabled the keyboard, keys are lost, the console's replies still come,
// and the EXIT key (ESC E) alone gets in and enables the keyboard for its question.
TEST_P(Z19Console, OnlyTheExitKeyPassesTheKeyboardLock) {
    // The keys end in a lone ESC, and its E comes only after the host has sent more bytes. The
    // lock must therefore remember the ESC across calls, and when the E completes the pair it
    // queues both. The ESC 1 E before it must not open the lock.
    auto t = run("\033}");
    for (char k : std::string("ab\033H\0331E\033"))
        t->con.push_key(static_cast<uint8_t>(k));
    t->feed("\033Z");
    EXPECT_EQ(t->keys(), "\033/K");
    EXPECT_FALSE(t->con.keyboard_enabled());
    for (char k : std::string("E"
                              "y"))
        t->con.push_key(static_cast<uint8_t>(k));
    // The y got in because the pair had enabled the keyboard; none of the earlier keys was kept
    // for later.
    EXPECT_EQ(t->keys(), "\033Ey");
    EXPECT_TRUE(t->con.keyboard_enabled());
}

// Where the EXIT key waits, read as the dispatch reads keys: not in ESC 1 E (Shifted F5), nor
// in the E after ESC ESC.
TEST_P(Z19Console, TheExitKeyIsFoundBehindOtherKeysAndTheKeysBeforeItDropped) {
    auto t = run("");
    for (char k : std::string("ab\0331E\033\033E\033Z"))
        t->con.push_key(static_cast<uint8_t>(k));
    // ESC ESC is taken as one pair, so the E behind it is a plain key, and ESC 1 takes the E that
    // follows it. A search for the two bytes ESC E alone would wrongly stop at the former.
    EXPECT_FALSE(t->con.exit_key_waiting());
    for (char k : std::string("c\033Ey"))
        t->con.push_key(static_cast<uint8_t>(k));
    EXPECT_TRUE(t->con.exit_key_waiting());
    t->con.drop_keys_before_exit();
    // The EXIT key itself stays in the queue, and so does what was typed after it, the answer y.
    EXPECT_EQ(t->keys(), "\033Ey");
}

TEST_P(Z19Console, AReplyIsQueuedWholeOrNotAtAllInHalfTheQueue) {
    // Replies take at most 128 of the 256 places, so that the user's keys still find room: 42
    // identify replies fill 126; the next finds no room for three bytes, a cursor report none
    // for four.
    std::string many;
    for (int i = 0; i < 44; ++i)
        many += "\033Z";
    auto t = run(many + "\033n");
    // The user's key is accepted although replies have already been turned away.
    EXPECT_TRUE(t->con.push_key('a'));
    std::string expected;
    for (int i = 0; i < 42; ++i)
        expected += "\033/K";
    EXPECT_EQ(t->keys(), expected + "a");
}

TEST_P(Z19Console, BellAndChangeCounts) {
    // Six bytes are fed and six changes counted: the bells, which alter no cell, and the bytes
    // inside the sequence are included.
    auto t = run("a\007\033x1\007");
    EXPECT_EQ(t->con.screen().bell_count, 2u);
    EXPECT_EQ(t->con.screen().changes, 6u);
    EXPECT_EQ(t->text(), "0:a\n");
}

TEST_P(Z19Console, ResetRestoresThePowerUpState) {
    // ESC j saves a cursor position that is not home. After the reset ESC k must lead to row 0,
    // column 0, so the saved position has to be cleared as well, not just the visible state.
    auto t = run("\033x1" + at(24, 0) + "status" + at(3, 3) + "text\033v\033x;\033j");
    t->draw_rows(0, 25);
    t->feed("\033z\033k");
    EXPECT_EQ(t->text(), "");
    EXPECT_EQ(modes(t->con), "visible");
    EXPECT_EQ(t->con.cursor_row(), 0);
    EXPECT_EQ(t->con.cursor_col(), 0);
    EXPECT_EQ(t->lit_rows(), "");
    t->expect_shadow_matches_cells();
}

TEST_P(Z19Console, TextShadowHoldsCharactersMinus20h) {
    auto t = run(at(3, 5) + "AB\033Fa ");
    const uint8_t* row = t->video.text_shadow(3);
    // Column 4 was never written and holds 00h, the value of a blank. The graphics character a at
    // column 7 is kept as 61h - 20h = 41h, with no trace of its mode.
    EXPECT_EQ(row[4], 0x00);
    EXPECT_EQ(row[5], 0x21);
    EXPECT_EQ(row[6], 0x22);
    EXPECT_EQ(row[7], 0x41);
    EXPECT_EQ(row[8], 0x00);
    // The same byte at its plain offset: rows are 800h apart and the shadow starts 480h into its
    // row. A program that reads video memory depends on these numbers.
    EXPECT_EQ(t->video.plane()[3 * 0x800 + 0x480 + 5], 0x21);
}

// A mix of everything that moves or erases text; the text shadow must follow, whether or not
// the plane holds graphics.
TEST_P(Z19Console, TextShadowFollowsEveryEdit) {
    std::string script = "\033x1" + at(24, 0) + "status line" + at(0, 0);
    // Forty lines are more than the screen holds, so the edits that follow work on rows that have
    // already scrolled.
    for (int i = 0; i < 40; ++i)
        script += "line " + std::to_string(i) + " of the text\r\n";
    script += at(5, 3) + "\033Linserted" + at(9, 0) + "\033M" + at(2, 4) + "\033@xyz\033O";
    script += at(3, 2) + "\033N\033N" + at(4, 6) + "\033K" + at(6, 6) + "\033o";
    script += "\033H\033I\033Itop" + at(20, 10) + "\033J" + at(1, 1) + "\033b";
    script += "\033v" + at(23, 75) + "wrapping text" + at(8, 0) + "\033l";
    for (bool graphics : {false, true}) {
        SCOPED_TRACE(graphics ? "with graphics" : "without graphics");
        // A new console for each pass, so the pass with graphics starts from the same state as the
        // one without.
        auto t = std::make_unique<Term>();
        if (graphics) t->draw_rows(0, 25);
        t->feed(script);
        // Two blank screens would match trivially, so the script must have left some text.
        ASSERT_NE(t->text(), "");
        t->expect_shadow_matches_cells();
        t->feed("\033E");
        t->expect_shadow_matches_cells();
        EXPECT_EQ(t->text(), "24:status line\n");
    }
}

TEST_P(Z19Console, WritingAndErasingClearThePixelsUnderneath) {
    struct Case {
        const char* what;
        std::string input;
        std::string dark;
    } cases[] = {
        {"a character", "x", "1:4-4"},
        {"cursor movement clears nothing", "\t\033C\033A\b", ""},
        {"ESC K", "\033K", "1:4-79"},
        {"ESC o", "\033o", "1:0-4"},
        {"ESC l", "\033l", "1:0-79"},
        {"ESC J", "\033J", "1:4-79 " + dark_rows(2, 24)},
        {"ESC b", "\033b", "0:0-79 1:0-4"},
        {"ESC N", "\033N", "1:79-79"},
        {"ESC @ and a character", "\033@x", "1:4-4"},
        {"ESC y1", "\033y1", "24:0-79"},
        {"ESC E", "\033E", dark_rows(0, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything is lit only after the cursor is in place, so each dark cell is the work of
        // the case's own input. Dark cells follow the cells erased: ESC N moves the lit pixels
        // left and darkens only column 79, where the blank comes in. ESC E darkens row 24 as well,
        // though its text stays.
        auto t = run("\033x1" + at(1, 4));
        t->draw_rows(0, 25);
        t->feed(c.input);
        EXPECT_EQ(t->dark_cells(), c.dark);
    }
}

TEST_P(Z19Console, ClearScreenKeepsTheStatusTextAndLaterGraphicsAreClearedAgain) {
    auto t = run("\033x1" + at(24, 0) + "st");
    t->draw_rows(0, 25);
    t->feed("\033E");
    // The pixels of the status row go, while its characters stay in the shadow.
    EXPECT_EQ(t->lit_rows(), "");
    EXPECT_EQ(t->video.text_shadow(24)[0], 's' - 0x20);
    EXPECT_EQ(t->video.text_shadow(24)[1], 't' - 0x20);
    // Draws again after the clear: the console must not go on treating the plane as blank, or ESC
    // K would leave these pixels under the erased text.
    t->draw_rows(0, 25);
    t->feed(at(1, 4) + "\033K");
    EXPECT_EQ(t->dark_cells(), "1:4-79");
}

TEST_P(Z19Console, GraphicsMoveWithTheRows) {
    struct Case {
        const char* what;
        std::string input;
        const char* lit;
    } cases[] = {
        {"LF at row 23", at(23, 0) + "\n", "4 24"},
        {"wrap at row 23", "\033v" + at(23, 79) + "x", "4 24"},
        {"ESC I at row 0", "\033H\033I", "6 24"},
        {"ESC L above", at(2, 0) + "\033L", "6 24"},
        {"ESC L below", at(7, 0) + "\033L", "5 24"},
        {"ESC M above", at(2, 0) + "\033M", "4 24"},
        {"ESC M on the row", at(5, 0) + "\033M", "24"},
        {"LF on row 24", at(24, 0) + "\n", "5 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = run("\033x1");
        // Row 5 is the marker that moves and row 24 the one that must not. A scroll or a row
        // deleted above takes row 5 to 4, a row inserted above takes it to 6, and a change below
        // leaves it alone.
        t->draw_rows(5, 6);
        t->draw_rows(24, 25);
        t->feed(c.input);
        EXPECT_EQ(t->lit_rows(), c.lit);
    }
}

// Rows that scrolling has cleared are known to hold no pixels, also once a reader of the plane
// has put the rows back in place; the rows that still hold pixels are cleared under new text.
TEST_P(Z19Console, TextClearsPixelsOnRowsThatScrolledAndWerePutBackInPlace) {
    auto t = run("\033x1" + at(23, 0));
    t->draw_rows(0, 25);
    t->feed("\n\n\n");
    std::string lit;
    // Three line feeds at row 23 move the lit rows 3 to 23 up to 0 to 20, and rows 21 to 23 come
    // in dark.
    for (int r = 0; r <= 20; ++r)
        add_token(lit, std::to_string(r));
    EXPECT_EQ(t->lit_rows(), lit + " 24");  // reads the plane as laid out: rows back in place
    std::string dark;
    for (int r = 0; r < Screen::kRows; ++r) {
        t->feed(at(r, 0) + "x");
        // On a row that is still lit the x darkens only its own cell, 0-0. Rows 21 to 23 were dark
        // already, so they show up as whole runs.
        add_token(dark, std::to_string(r) + (r >= 21 && r <= 23 ? ":0-79" : ":0-0"));
    }
    EXPECT_EQ(t->dark_cells(), dark);
}

TEST_P(Z19Console, CharacterEditsMoveThePixelsOfTheRow) {
    auto t = run(at(0, 0));
    // One dark cell at column 10 of a lit screen.
    t->draw_rows(0, 25);
    // Writing a blank clears the pixels of its cell like any other character.
    t->feed(at(0, 10) + " ");
    // Deleting at column 2 moves the dark cell from column 10 to 9 and brings in another at column
    // 79.
    t->feed(at(0, 2) + "\033N");
    EXPECT_EQ(t->dark_cells(), "0:9-9 0:79-79");
    // Inserting at column 0 moves the cell at 9 back to 10 and pushes the one at 79 off the row;
    // the x darkens column 0.
    t->feed(at(0, 0) + "\033@x");
    EXPECT_EQ(t->dark_cells(), "0:0-0 0:10-10");
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// Every row written whole in runs leaves no pixel the rows know of, but the plane is still not
// blank between its scan lines: ESC E clears all of it, as it does after one byte at a time.
TEST_P(Z19Console, ClearScreenAfterRowsWrittenWholeInRunsClearsTheWholePlane) {
    std::string script = "\033x1\033v\033H";
    // With wrap on, the last x of row 23 also scrolls the screen, so rows move while they are
    // being overwritten.
    for (int r = 0; r < Screen::kRows; ++r)
        script += at(r, 0) + std::string(Screen::kCols, 'x');
    script += "\033E";
    auto one = std::make_unique<Term>();
    auto bulk = std::make_unique<Term>();
    for (auto* t : {one.get(), bulk.get()}) {
        // Fills the whole plane, with the text shadow and the bytes between the scan lines, so
        // that any byte the clear leaves out keeps A5h.
        std::fill(t->video.plane(), t->video.plane() + VideoMemory::kPlaneSize, 0xA5);
        ++t->video.graphics_changes;
    }
    one->feed(script);
    // Hands over the script in one call, so the runs of x are not cut up by the caller.
    bulk->con.write(reinterpret_cast<const uint8_t*>(script.data()), script.size());
    EXPECT_TRUE(std::equal(one->video.plane(), one->video.plane() + VideoMemory::kPlaneSize,
                           bulk->video.plane()));
    EXPECT_EQ(bulk->video.plane()[0x50], 0);  // between the scan lines of row 0
}

// Bulk writing must leave exactly what writing byte by byte leaves: cells, cursor, modes,
// video memory and the change count, whatever the text and the modes.
TEST_P(Z19Console, WriteInBulkEqualsPutByByte) {
    // Mixes whole sequences, plain text, control codes and bytes above 7Fh. Where a hex escape is
    // followed by text that starts with hex digits the literal is split, as the escape would take
    // them in.
    const std::string pieces[] = {"hello world ",
                                  "\033v",
                                  "\033w",
                                  "\033F",
                                  "\033G",
                                  "\033p",
                                  "\033q",
                                  "\033@",
                                  "\033O",
                                  "\r\n",
                                  "\t",
                                  "\b",
                                  "\033Y%(",
                                  "\033Y7o",
                                  "\033K",
                                  "\033x1",
                                  "\033y1",
                                  "\xE1\xFF\x80",
                                  "0123456\x7F"
                                  "89abcdef\x1F ~\x80\xFF\x7F!",
                                  std::string(100, 'x'),
                                  "~^_`abc",
                                  "\033L",
                                  "\033E",
                                  "\a",
                                  "\033[7m",
                                  "\033[1;38;5;3m",
                                  "\033[m\033[K",
                                  "\033[?25l",
                                  "\033]0;title\007",
                                  "caf\303\251",
                                  "\342\224\200\342\225\254"};
    // The seed is fixed, so a failing round fails again in the same way.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        // The upper half is used because the low bits of such a generator repeat after a short
        // cycle. The arithmetic wraps at 32 bits.
        return seed >> 16;
    };
    for (int round = 0; round < 40; ++round) {
        std::string script;
        for (int i = 0; i < 60; ++i)
            script += pieces[next() % std::size(pieces)];
        auto one = std::make_unique<Term>();
        auto bulk = std::make_unique<Term>();
        if (round % 2) {  // graphics on the plane, so pixels are cleared and moved too
            for (auto* t : {one.get(), bulk.get()}) {
                std::fill(t->video.plane(), t->video.plane() + 0x10000, 0xA5);
                ++t->video.graphics_changes;
            }
        }
        one->feed(script);
        const auto* data = reinterpret_cast<const uint8_t*>(script.data());
        for (size_t at = 0; at < script.size();) {
            // Runs of 1 to 150 bytes are cut without regard to the pieces, so a sequence or a
            // multibyte character may be split between two calls and the console must keep its
            // state between them. The last run is shortened to what is left.
            size_t n = std::min<size_t>(1 + next() % 150, script.size() - at);
            bulk->con.write(data + at, n);
            at += n;
        }
        SCOPED_TRACE(round);
        const Screen& a = one->con.screen();
        const Screen& b = bulk->con.screen();
        // Cells are compared first, since the row and column of the first difference say more than
        // two unequal planes.
        for (int r = 0; r < Screen::kRows; ++r)
            for (int c = 0; c < Screen::kCols; ++c)
                ASSERT_EQ(a.row(r)[c], b.row(r)[c]) << r << "," << c;
        EXPECT_EQ(a.cursor_row, b.cursor_row);
        EXPECT_EQ(a.cursor_col, b.cursor_col);
        // A run must count as many changes as its bytes would have counted one by one.
        EXPECT_EQ(a.changes, b.changes);
        EXPECT_TRUE(
            std::equal(one->video.plane(), one->video.plane() + 0x10000, bulk->video.plane()));
    }
}

// The ANSI mode's characters on the console's cells: the glyph and its looks whatever the
// graphics mode, and the looks SGR sets.
TEST(ConsoleAnsiMode, DecodedCharactersAndLooksOnTheCells) {
    struct Case {
        const char* what;
        std::string input;
        std::vector<Cell> cells;  // from row 0, column 0
    } cases[] = {
        {"a letter with an accent", "caf\303\251", {{'c'}, {'a'}, {'f'}, {'e'}}},
        {"a letter in graphics mode is still a letter",
         "\033F\303\251a",
         {{'e'}, {'a', kCellGraphics}}},
        {"box drawing in graphics characters",
         "\342\224\214\342\224\200x",
         {{'f', kCellGraphics}, {'a', kCellGraphics}, {'x'}}},
        {"SGR reverse and bold",
         "\033[7ma\033[27mb\033[1mc\033[0md",
         {{'a', kCellReverse}, {'b'}, {'c', kCellReverse}, {'d'}}},
        {"a byte that begins no character", "\351\200\377", {{'i'}, {0x80}, {0xFF}}},
        {"a control sequence that is none", "\033[1\rx", {{'x'}}},
    };
    // C3h A9h, an e with an accent, is shown as a plain e in one cell. The box characters become
    // the graphics cells f and a without the graphics mode being on. Bold has no flag of its own
    // and sets reverse. The broken control sequence leaves no trace, and the x is the first thing
    // on the row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = std::make_unique<Term>(ConsoleGrammar::ansi);
        t->feed(c.input);
        // Only the cells listed are compared; what lies to the right of them is not looked at.
        for (size_t col = 0; col < c.cells.size(); ++col)
            EXPECT_EQ(t->cell(0, static_cast<int>(col)), c.cells[col]) << "column " << col;
        t->expect_shadow_matches_cells();
    }
}

// The cursor's DEC mode and ESC z: SGR looks end with the reset.
TEST(ConsoleAnsiMode, CursorModeAndReset) {
    auto t = std::make_unique<Term>(ConsoleGrammar::ansi);
    t->feed("\033[?25l");
    EXPECT_FALSE(t->con.screen().cursor_visible);
    // ESC z comes between the bold and the a, so the a must be plain; it also sends the cursor
    // home, which puts the a at column 0.
    t->feed("\033[?25h\033[1m\033za\033[22mb");
    EXPECT_TRUE(t->con.screen().cursor_visible);
    EXPECT_EQ(t->cell(0, 0), Cell{'a'});
    EXPECT_EQ(t->cell(0, 1), Cell{'b'});
}

// Runs each TEST_P above once per grammar. New tests of the shared behaviour belong in that form,
// and a case that the ANSI mode reads otherwise needs its flag set.
INSTANTIATE_TEST_SUITE_P(Grammars, Z19Console,
                         ::testing::Values(ConsoleGrammar::z19, ConsoleGrammar::ansi),
                         [](const ::testing::TestParamInfo<ConsoleGrammar>& info) {
                             // The suffix of the test's name; the test library allows only
                             // letters, digits and underscores here, and the names must differ.
                             return info.param == ConsoleGrammar::ansi ? "ansi" : "z19";
                         });

}  // namespace
}  // namespace kestrel
