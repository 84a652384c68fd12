// The key editor (F0): the eight messages edited in place in a pop-up, and the key area kept
// intact by every sequence of editing keys.
#include <gtest/gtest.h>

#include <random>

#include "keys/key_area.h"
#include "keys/key_messages.h"
#include "support/editor_session.h"

namespace kestrel::testing {
namespace {

using Keys = std::vector<std::string>;

// The look at the pop-up is queued before the editor is called, because the pop-up is open only
// during that call. The queued steps run while the editor waits for input, and the NUL key typed
// by the last one makes it return.
TEST(KeyEditor, EditsTheMessagesInPlace) {
    const std::vector<std::string> before = {"one", "two", "", "", "", "", "", "eight"};
    // In "down to F2" the first delete finds nothing before the cursor; after Right the second
    // takes the t, leaving "wo". In "overtype" AB replaces "on", and the mode outlasts the Down
    // key, so the second insert key ends it and C goes in front of "two".
    struct Case {
        const char* what;
        // The strings are kept apart so that the ESC before "xy" counts as a lone ESC; joined, it
        // would form a sequence with the x.
        Keys keys;
        std::vector<std::string> after;
        const char* heading;  // row 13 when the editor ends
        const char* line;     // row 14 when the editor ends
    } cases[] = {
        {"nothing typed", {""}, before, "Function key F1", "one"},
        {"typing goes in front of the first character",
         {"X"},
         {"Xone", "two", "", "", "", "", "", "eight"},
         "Function key F1",
         "Xone"},
        {"RETURN is stored in the message",
         {repeat(kRight, 3) + "\r"},
         {"one\r", "two", "", "", "", "", "", "eight"},
         "Function key F1",
         "one-"},  // the glyph of CR is glyph 0Dh, cell 2Dh
        {"up from F1 shows F8",
         {kUp + "!"},
         {"one", "two", "", "", "", "", "", "!eight"},
         "Function key F8",
         "!eight"},
        {"down from F8 shows F1",
         {kUp + kDown + "!"},
         {"!one", "two", "", "", "", "", "", "eight"},
         "Function key F1",
         "!one"},
        {"down to F2",
         {kDown + kDelKey + kRight + kDelKey},
         {"one", "wo", "", "", "", "", "", "eight"},
         "Function key F2",
         "wo"},
        {"DELETE LINE empties the message and editing goes on",
         {kDeleteLine + "new"},
         {"new", "two", "", "", "", "", "", "eight"},
         "Function key F1",
         "new"},
        {"a lone ESC clears the message and editing goes on",
         {"", "\x1B", "xy"},
         {"xy", "two", "", "", "", "", "", "eight"},
         "Function key F1",
         "xy"},
        {"overtype",
         {kInsertKey + "AB" + kDown + kInsertKey + "C"},
         {"ABe", "Ctwo", "", "", "", "", "", "eight"},
         "Function key F2",
         "Ctwo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorSession s;
        // The history entry shares the area with the messages, so an edit that changes a message's
        // length must leave its tag and text as they were.
        set_key_area(s.program.record(), before, {{10, "history"}});
        // ESC Y takes row and column with 20h added: "5" is 35h, row 21, and the space is column
        // 0.
        s.program.print_text(
            "\x1B"
            "E\x1Bv\x1BY5 under the pop-up");  // row 21
        s.type(c.keys);
        s.tm.env.then([&] {
            EXPECT_EQ(s.tm.text(13), c.heading);
            EXPECT_EQ(s.tm.text(14), c.line);
            s.tm.type(kNulKey);
        });
        EXPECT_EQ(s.program.key_messages().key_editor(), Entry::LoopTop);
        // A step that never ran would leave its expectations unchecked without failing the test.
        EXPECT_TRUE(s.tm.env.done());
        EXPECT_EQ(s.messages(), c.after);
        EXPECT_EQ(history_entries(s.program.record()), (std::vector<AreaEntry>{{10, "history"}}));
        EXPECT_EQ(s.tm.text(21), "under the pop-up");  // put back
        EXPECT_EQ(s.tm.text(14), "");
    }
}

TEST(KeyEditor, ThePopUpShowsTheHeadingAndTheMessage) {
    EditorSession s;
    set_key_area(s.program.record(), {"log\ron"}, {});
    s.program.print_text(
        "\x1B"
        "E\x1Bv");
    // Going to F2 and back makes the checks see F1's message drawn again, with the cursor at its
    // start.
    s.tm.type(kDown + kUp);
    s.tm.env.then([&] {
        EXPECT_EQ(s.tm.text(8), std::string(80, '-'));
        EXPECT_EQ(s.tm.text(9), "To DEFINE a message to be stored in a FUNCTION KEY:");
        EXPECT_EQ(s.tm.text(10),
                  "1) Press the DownArrow or UpArrow to display desired function key.");
        EXPECT_EQ(s.tm.text(11),
                  "2) Enter or edit message, using ~ commands for automatic logon; stop entering");
        EXPECT_EQ(s.tm.text(12), "   message(s) with NULL (CRTL-SHIFT-@).");
        EXPECT_EQ(s.tm.text(13), "Function key F1");
        // "log" fills columns 0 to 2, so the CR is one cell in column 3 and "on" follows in column
        // 4: a stored CR does not break the line.
        EXPECT_EQ(s.tm.cell(14, 3), (Cell{0x20 + 0x0D, kCellControlGlyph}));
        EXPECT_EQ(s.tm.text(14).substr(4), "on");
        EXPECT_EQ(s.tm.text(15), std::string(80, '-'));
        EXPECT_EQ(s.tm.cursor_row(), 14);
        EXPECT_EQ(s.tm.cursor_col(), 0);
        EXPECT_FALSE(s.tm.machine().console().screen().wrap);
        s.tm.type(kUp);
    });
    s.tm.env.then([&] {
        EXPECT_EQ(s.tm.text(13), "Function key F8");
        EXPECT_EQ(s.tm.text(14), "");
        s.tm.type(kNulKey);
    });
    s.program.key_messages().key_editor();
    EXPECT_TRUE(s.tm.env.done());
    EXPECT_TRUE(s.tm.machine().console().screen().wrap);
    EXPECT_EQ(s.tm.text(9), "");
}

// Random editing keys in both modes: after every key the area keeps its layout: byte 0 NUL, at
// least the eight messages and one history entry, no tag 0, the last NUL inside the area and
// blanks after it.
TEST(KeyArea, StaysIntactUnderRandomEditing) {
    const std::vector<std::string> keys = {
        "a",    "b",   "\r",        "\x01",     kDelKey, kUp, kDown,
        kRight, kLeft, kDeleteLine, kInsertKey, "\x1BX", "~", "\xFF",
    };
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        EditorSession s;
        SetupRecord& rec = s.program.record();
        // Some seeds start near full, so that insertions meet the end of the area.
        if (seed % 2 == 0)
            set_key_area(rec, {std::string(900 + seed * 7, 'f')}, {{10, "h"}, {11, "gg"}});
        // Starting at F1h to FCh puts the one-byte tag counter within reach of its overflow, where
        // 0 must be skipped.
        rec[Field::next_tag] = static_cast<uint8_t>(0xF0 + seed);
        auto check = [&] {
            const uint8_t* a = rec.key_message_area();
            ASSERT_TRUE(rec.key_messages_intact());
            int last = KeyArea(rec).last_nul();
            for (int i = last + 1; i < KeyArea::kSize; ++i)
                ASSERT_EQ(a[i], ' ') << i;
            for (const AreaEntry& e : key_area_entries(rec))
                ASSERT_NE(e.tag, 0);
            ASSERT_NE(rec[Field::next_tag], 0);
        };
        for (int round = 0; round < 30; ++round) {
            const bool key_editor = rng() % 3 == 0;
            const int n = static_cast<int>(rng() % 60);
            for (int i = 0; i < n; ++i) {
                std::string k = keys[rng() % keys.size()];
                // RETURN is text in the key editor but ends the line input, which would then leave
                // the round's remaining steps unused.
                if (k == "\r" && !key_editor) k = "c";
                if (rng() % 10 == 0) k = "\x1B";  // a lone ESC
                // One step for each key, so the check sees the area as the key before left it. k
                // is copied because the loop's own is gone when the step runs.
                s.tm.env.then([&s, check, k] {
                    check();
                    s.tm.type(k);
                });
            }
            s.tm.env.then([&s, check, key_editor] {
                check();
                s.tm.type(key_editor ? kNulKey : "\r");
            });
            if (key_editor)
                s.program.key_messages().key_editor();
            else
                s.program.key_messages().line_input();
            check();
            // A leftover step would type its key into the next round.
            ASSERT_TRUE(s.tm.env.done());
        }
    }
}

}  // namespace
}  // namespace kestrel::testing
