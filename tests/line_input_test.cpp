// The line input of the dialogues: the history entries it makes and calls back, the keys that
// edit them, a full area, the view that shifts sideways, find_entry and prompt_open_file.
#include <gtest/gtest.h>

#include "keys/key_area.h"
#include "keys/key_messages.h"
#include "support/editor_session.h"

namespace kestrel::testing {
namespace {

using Keys = std::vector<std::string>;

// Each case seeds the key area and next_tag, runs one line input on its keys, then compares the
// returned entry, the whole history, the next tag and the bell count. Checking the full history as
// well as the result catches an edit that returns the right text but disturbs a neighbour.
TEST(LineInput, HistoryEntries) {
    // The most recent entry stands in front. From the start, one step up wraps to the back and
    // gives {10, "one"}, while one step down skips the front entry and gives {11, "two"}; three
    // steps down wrap round to {12, "three"}.
    const std::vector<AreaEntry> three = {{12, "three"}, {11, "two"}, {10, "one"}};
    const std::vector<AreaEntry> old = {{10, "old"}};
    struct Case {
        const char* what;
        std::vector<AreaEntry> before;
        // A new entry takes this tag and moves it on by one, but 0 is no usable tag: FFh is
        // followed by 01h, and a stored 0 is taken as 1, leaving 2. Calling back, editing or
        // deleting an entry leaves it as it was, and so does reusing an empty first entry.
        uint8_t tag_before;
        // How the keys are split into strings matters: an ESC that is a string of its own counts
        // as a lone ESC, while one followed by more characters in the same string begins a
        // sequence.
        Keys keys;
        // Empty when the line ends with no text, even if an entry was called back and then dropped
        // by ESC or DELETE LINE.
        std::optional<AreaEntry> result;
        // DELETE LINE takes out an entry that has another behind it, but the last one stays with
        // its tag and an empty text: deleting "one" of the three leaves {10, ""}.
        std::vector<AreaEntry> after;
        uint8_t tag_after;
        // One bell for each refused key or sequence. In the last case ESC 0 K and ESC 1 B ring
        // once each and are swallowed whole, so only the A between them becomes text.
        uint32_t bells;
    } cases[] = {
        {"RETURN first gives none", old, 11, {"\r"}, std::nullopt, old, 11, 0},
        {"a new entry in front",
         old,
         11,
         {"A\r"},
         AreaEntry{11, "A"},
         {{11, "A"}, {10, "old"}},
         12,
         0},
        {"an empty first entry is reused",
         {{9, ""}, {8, "x"}},
         10,
         {"ab\r"},
         AreaEntry{9, "ab"},
         {{9, "ab"}, {8, "x"}},
         10,
         0},
        {"next_tag FFh is followed by 01h",
         old,
         0xFF,
         {"A\r"},
         AreaEntry{0xFF, "A"},
         {{0xFF, "A"}, {10, "old"}},
         0x01,
         0},
        {"a damaged next_tag of 0 gives 01h",
         old,
         0,
         {"A\r"},
         AreaEntry{1, "A"},
         {{1, "A"}, {10, "old"}},
         2,
         0},
        {"NUL finishes like RETURN",
         old,
         11,
         {"B" + kNulKey},
         AreaEntry{11, "B"},
         {{11, "B"}, {10, "old"}},
         12,
         0},
        {"overtype still starts a new entry",
         old,
         11,
         {kInsertKey + "AB\r"},
         AreaEntry{11, "AB"},
         {{11, "AB"}, {10, "old"}},
         12,
         0},
        {"overtype in a called-back entry",
         {{10, "abc"}},
         11,
         {kUp + kInsertKey + "XY\r"},
         AreaEntry{10, "XYc"},
         {{10, "XYc"}},
         11,
         0},
        {"up from the start shows the oldest",
         three,
         13,
         {kUp + "\r"},
         AreaEntry{10, "one"},
         three,
         13,
         0},
        {"down from the start shows the second",
         three,
         13,
         {kDown + "\r"},
         AreaEntry{11, "two"},
         three,
         13,
         0},
        {"up twice", three, 13, {kUp + kUp + "\r"}, AreaEntry{11, "two"}, three, 13, 0},
        {"down wraps to the most recent",
         three,
         13,
         {repeat(kDown, 3) + "\r"},
         AreaEntry{12, "three"},
         three,
         13,
         0},
        {"the only entry, up", old, 11, {kUp + "\r"}, AreaEntry{10, "old"}, old, 11, 0},
        {"the only entry, down", old, 11, {kDown + "\r"}, AreaEntry{10, "old"}, old, 11, 0},
        {"a called-back entry is edited in place",
         three,
         13,
         {kUp + kRight + kRight + "Z\r"},
         AreaEntry{10, "onZe"},
         {{12, "three"}, {11, "two"}, {10, "onZe"}},
         13,
         0},
        {"DEL takes the character before the cursor",
         {{10, "abc"}},
         11,
         {kUp + kRight + kRight + kDelKey + "\r"},
         AreaEntry{10, "ac"},
         {{10, "ac"}},
         11,
         0},
        {"DEL and the arrows at the ends of the text",
         {{10, "ab"}},
         11,
         {kUp + kDelKey + kLeft + repeat(kRight, 3) + "!\r"},
         AreaEntry{10, "ab!"},
         {{10, "ab!"}},
         11,
         0},
        {"a lone ESC then RETURN gives none",
         old,
         11,
         {kUp, "\x1B", "\r"},
         std::nullopt,
         old,
         11,
         0},
        {"typing after a lone ESC starts a new entry",
         old,
         11,
         {kUp, "\x1B", "N\r"},
         AreaEntry{11, "N"},
         {{11, "N"}, {10, "old"}},
         12,
         0},
        {"DELETE LINE removes an entry that is not the last",
         three,
         13,
         {kUp + kUp + kDeleteLine + "\r"},
         std::nullopt,
         {{12, "three"}, {10, "one"}},
         13,
         0},
        {"DELETE LINE then typing",
         three,
         13,
         {kUp + kUp + kDeleteLine + "new\r"},
         AreaEntry{13, "new"},
         {{13, "new"}, {12, "three"}, {10, "one"}},
         14,
         0},
        {"DELETE LINE empties the last entry",
         three,
         13,
         {kUp + kDeleteLine + "\r"},
         std::nullopt,
         {{12, "three"}, {11, "two"}, {10, ""}},
         13,
         0},
        {"DELETE LINE keeps the only entry",
         old,
         11,
         {kUp + kDeleteLine + "\r"},
         std::nullopt,
         {{10, ""}},
         11,
         0},
        {"keys that need a shown entry ring the bell",
         old,
         11,
         {kDelKey + kRight + kLeft + kDeleteLine + "\r"},
         std::nullopt,
         old,
         11,
         4},
        {"an unknown ESC sequence rings the bell",
         old,
         11,
         {"\x1BXA\r"},
         AreaEntry{11, "A"},
         {{11, "A"}, {10, "old"}},
         12,
         1},
        {"a function key of the 0 and 1 rows goes whole",
         old,
         11,
         {"\x1B"
          "0KA\x1B"
          "1B\r"},
         AreaEntry{11, "A"},
         {{11, "A"}, {10, "old"}},
         12,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorSession s;
        // The messages share the area with the history, so m1 is read back below to show that
        // moving the entries about did not touch it.
        set_key_area(s.program.record(), {"m1", "m2"}, c.before);
        s.program.record()[Field::next_tag] = c.tag_before;
        EXPECT_EQ(s.line_input(c.keys), c.result);
        EXPECT_EQ(history_entries(s.program.record()), c.after);
        EXPECT_EQ(key_message(s.program.record(), 1), "m1");
        EXPECT_EQ(s.program.record()[Field::next_tag], c.tag_after);
        EXPECT_EQ(s.bells(), c.bells);
        EXPECT_TRUE(s.tm.env.done());
    }
}

// The overtype mode outlives a single line input. X replaces the a of "abc"; the second input,
// without another insert key, steps right over the X and replaces the b, giving "XYc".
TEST(LineInput, TheInsertKeyLastsForTheRunAndShowsItsMode) {
    EditorSession s;
    set_key_area(s.program.record(), {}, {{10, "abc"}});
    const Screen& screen = s.tm.machine().console().screen();
    s.tm.type(kInsertKey);
    // This step runs inside the line_input call below, once the insert key has been taken. It must
    // type the RETURN itself, as that call is given no keys to end on.
    s.tm.env.then([&] {
        EXPECT_FALSE(screen.insert_indicator);
        s.tm.type(kUp + "X\r");
    });
    EXPECT_EQ(s.line_input({}), (AreaEntry{10, "Xbc"}));
    EXPECT_TRUE(screen.insert_indicator);  // the indicator is set again when the line is done
    // The next line is still in overtype.
    EXPECT_EQ(s.line_input({kDown + kRight + "Y\r"}), (AreaEntry{10, "XYc"}));
}

// A refused character rings the bell and the input goes on, so the RETURN after it still ends the
// line with whatever text the entry had.
TEST(LineInput, AFullAreaRefusesTheKeyAndChangesNothing) {
    struct Case {
        const char* what;
        // Bytes left behind the last NUL of the area. A new entry needs two besides its text, so
        // with 2 free the Z has no place, while an entry that already exists needs just one more
        // byte.
        int free_bytes;
        std::string text;  // of the only history entry
        Keys keys;
        std::optional<AreaEntry> result;
        uint32_t bells;
    } cases[] = {
        {"no room for a character", 0, "abc", {kUp + "Z\r"}, AreaEntry{10, "abc"}, 1},
        {"one byte: the character fits", 1, "abc", {kUp + "Z\r"}, AreaEntry{10, "Zabc"}, 0},
        {"room for a new entry but not its character", 2, "abc", {"Z\r"}, std::nullopt, 1},
        {"an empty entry takes its first character", 1, "", {"Z\r"}, AreaEntry{10, "Z"}, 0},
        {"overtype needs no room", 0, "abc", {kUp + kInsertKey + "Z\r"}, AreaEntry{10, "Zbc"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorSession s;
        SetupRecord& rec = s.program.record();
        // F1's message fills the area up to the free bytes wanted.
        const int used = 1 + 8 * 2 + 1 + static_cast<int>(c.text.size()) + 1;
        // With "abc" the used part is 1 + 16 + 1 + 3 + 1 = 22 bytes, so the filler is kSize - 22
        // long for no free byte and kSize - 24 for two.
        const std::string filler(static_cast<size_t>(KeyArea::kSize - used - c.free_bytes), 'f');
        set_key_area(rec, {filler}, {{10, c.text}});
        // Stops the test if the layout sum above no longer fits the area, since the cases would
        // then probe the wrong limit.
        ASSERT_EQ(KeyArea(rec).last_nul(), KeyArea::kSize - 1 - c.free_bytes);
        EXPECT_EQ(s.line_input(c.keys), c.result);
        EXPECT_EQ(s.bells(), c.bells);
        EXPECT_TRUE(rec.key_messages_intact());
        EXPECT_EQ(key_message(rec, 1), filler);
        // Also holds for the new entry that had no room for its character: no empty entry may stay
        // in front of the old one.
        EXPECT_EQ(history_entries(rec).size(), 1u);
    }
}

// The steps queued with then run in order during the single line_input call near the end, each
// after the keys typed before it have been handled, so each sees the screen at that moment.
TEST(LineInput, TheViewShiftsFortyColumns) {
    EditorSession s;
    // The literals are split because E is a hex digit and would otherwise be read as part of the
    // \x1B escape; the same goes for the other split strings here.
    s.program.print_text(
        "\x1B"
        "E\x1BY(\"File name: ");  // row 8; the line starts at column 13
    // Longer than a row, and repeating only after 26 characters, so a view that starts one
    // character off shows a different text.
    std::string text;
    for (int i = 0; i < 90; ++i)
        text += static_cast<char>('a' + i % 26);
    // 64 characters from column 13 leave the cursor at 77, the last column before a shift.
    s.tm.type(text.substr(0, 64));
    s.tm.env.then([&] {
        EXPECT_EQ(s.tm.text(8), "  File name: " + text.substr(0, 64));
        EXPECT_EQ(s.tm.cursor_col(), 77);
        s.tm.type(text.substr(64, 1));  // the cursor reaches column 78
    });
    s.tm.env.then([&] {
        // The shift puts the cursor at column 40. With 65 characters typed, the view starts at 65
        // - 40 = 25, and the prompt is gone from the row.
        EXPECT_EQ(s.tm.text(8), text.substr(25, 40));
        EXPECT_EQ(s.tm.cursor_col(), 40);
        s.tm.type(text.substr(65) + kLeft);
    });
    s.tm.env.then([&] {
        // The other 25 characters move the cursor from 40 to 65 and the left arrow takes it back
        // to 64, without another shift.
        EXPECT_EQ(s.tm.text(8), text.substr(25));
        EXPECT_EQ(s.tm.cursor_col(), 64);
        s.tm.type(repeat(kLeft, 64));
    });
    s.tm.env.then([&] {
        EXPECT_EQ(s.tm.cursor_col(), 0);
        EXPECT_EQ(s.tm.text(8), text.substr(25));
        s.tm.type(kLeft);  // left at column 0: the view goes back
    });
    s.tm.env.then([&] {
        // From the text's start, nearer than 40 characters back, over the prompt, and cut at
        // the right edge rather than folded onto column 79.
        EXPECT_EQ(s.tm.text(8), text.substr(0, 80));
        // Column 0 stood for character 25, so one step left is character 24, now counted from a
        // view that starts at 0.
        EXPECT_EQ(s.tm.cursor_col(), 24);
        s.tm.type("\r");
    });
    const std::optional<AreaEntry> r = s.line_input({});
    ASSERT_TRUE(r);
    // RETURN was typed with the cursor at character 24, yet the whole text comes back: the cursor
    // does not cut the line.
    EXPECT_EQ(r->text, text);
    EXPECT_TRUE(s.tm.env.done());
}

TEST(LineInput, TheRightArrowShiftsAtColumn78) {
    EditorSession s;
    // The END mark makes the view's start measurable: the number of x before it tells how many
    // characters were shifted out.
    set_key_area(s.program.record(), {}, {{10, std::string(100, 'x') + "END"}});
    s.program.print_text(
        "\x1B"
        "E");
    s.tm.type(kUp + repeat(kRight, 78));
    s.tm.env.then([&] {
        // Unlike typing, which shifts on reaching column 78, the arrow may rest there; the next
        // step to the right is what shifts.
        EXPECT_EQ(s.tm.cursor_col(), 78);
        s.tm.type(kRight);
    });
    s.tm.env.then([&] {
        // The view moves on by 38, which puts column 78 at 40, and the arrow's own step makes it
        // 41. That leaves 100 - 38 = 62 x before END.
        EXPECT_EQ(s.tm.cursor_col(), 41);
        EXPECT_EQ(s.tm.text(0), std::string(100 - 38, 'x') + "END");
        s.tm.type("\r");
    });
    EXPECT_TRUE(s.line_input({}));
    EXPECT_TRUE(s.tm.env.done());
}

TEST(LineInput, ControlCharactersShowAsGlyphs) {
    EditorSession s;
    s.program.print_text(
        "\x1B"
        "E");
    // ESC b is no editing key: the bell, no character.
    EXPECT_EQ(s.line_input({"a\x01\x1B"
                            "b\r"}),
              (AreaEntry{9, "a\x01"}));
    // The a is in column 0, so the control character is in column 1. It is stored as the plain
    // byte 01h; only the cell on the screen carries the glyph and its flag.
    EXPECT_EQ(s.tm.cell(0, 1), (Cell{0x21, kCellControlGlyph}));
}

TEST(FindEntry, FindsTheMostRecentWithTheTagOrAborts) {
    EditorSession s;
    // Tag 12 is there twice on purpose: the search goes from the front, so "new" hides "older".
    set_key_area(s.program.record(), {}, {{12, "new"}, {11, "mid"}, {12, "older"}});
    KeyMessages& k = s.program.key_messages();
    EXPECT_EQ(k.find_entry(std::nullopt), std::nullopt);
    EXPECT_EQ(k.find_entry(12), "new");
    EXPECT_EQ(k.find_entry(11), "mid");
    s.program.print_text(
        "\x1B"
        "E");
    // An unknown tag does not return: find_entry leaves by throwing a Jump, after it has put its
    // message on the screen.
    try {
        k.find_entry(1);  // F1's tag: the messages are not searched
        ADD_FAILURE() << "no abort";
    } catch (const Jump& j) {
        EXPECT_EQ(j.entry, Entry::Restart);
    }
    EXPECT_EQ(s.tm.text(0), "Message not found.");
    EXPECT_EQ(s.tm.text(2), "Command aborted");
}

// Of the three results, only the cancelled prompt writes on the next row; for a name that is not
// found that row stays empty, and the result alone tells the caller.
TEST(PromptOpenFile, CancelledOpenedOrNotFound) {
    struct Case {
        const char* keys;
        OpenResult result;
        const char* shown;  // on the row after the prompt's
    } cases[] = {
        {"\r", OpenResult::Cancelled, "Command aborted"},
        {"data.txt\r", OpenResult::Opened, ""},
        {"none.txt\r", OpenResult::NotFound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EditorSession s;
        // Written in capitals but typed in small letters below, so the opened case also shows that
        // the case of the name does not matter.
        s.tm.dir.write("DATA.TXT", "12345");
        s.program.print_text(
            "\x1B"
            "E");
        s.tm.type(c.keys);
        EXPECT_EQ(s.program.key_messages().prompt_open_file("Send file: "), c.result);
        // Compares the prompt without its last space, as the typed name follows on the same row.
        EXPECT_EQ(s.tm.text(0).substr(0, 10), "Send file:");
        EXPECT_EQ(s.tm.text(1), c.shown);
        if (c.result == OpenResult::Opened) {
            EXPECT_EQ(s.program.files().file_size(), 5u);
        }
    }
}

}  // namespace
}  // namespace kestrel::testing
