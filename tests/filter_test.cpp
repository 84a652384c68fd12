// The CTRL code filter in the receive stage and its editor.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/program_fixture.h"
#include "support/program_session.h"
#include "support/screen_search.h"

namespace kestrel::testing {
namespace {

// Filter on, printer copy on, the protocol chosen; received text then reaches the printer as
// the filter hands it on.
void filter_on(Program& p, uint8_t protocol) {
    SetupRecord& rec = p.record();
    rec.set_hook(Slot::filter_choice, Routine::ctrl_filter);
    rec.set_hook(Slot::printer_copy, Routine::printer_copy_out);
    rec[Field::protocol] = protocol;
    // Comes after the protocol is stored in the record, so that it acts on the new value.
    p.apply_protocol();
}

// The table has one substitute for each code from 00 to 1F, and a substitute of 0 drops the
// character. In the built-in table each code stands for itself, which is why NUL alone disappears;
// 7F and above pass untouched. Each character is looked up once: with 0A giving 0D and 0D giving
// 0, the LF in "x\ny\r" becomes a CR that stays, while the received CR is dropped. Strings that
// hold a NUL are given their length, or they would end at it.
TEST(Filter, WhatTheReceiveStageHandsOn) {
    struct Case {
        const char* what;
        uint8_t protocol;
        std::vector<std::pair<uint8_t, uint8_t>> substitutes;
        std::string received;
        std::string handed_on;
    } cases[] = {
        {"built-in table: only NUL is dropped",
         kProtocolAscii,
         {},
         std::string("a\0\x01\x1B\x1F \x7F\x80\xFF", 9),
         "a\x01\x1B\x1F \x7F\x80\xFF"},
        {"a substitute of 0 silences the bell",
         kProtocolIntelHex,
         {{0x07, 0}},
         "a\x07"
         "b",
         "ab"},
        {"a substitute is not looked up again",
         kProtocolAscii,
         {{0x0A, 0x0D}, {0x0D, 0}},
         "x\ny\r",
         "x\ry"},
        {"a blank for CR", kProtocolAscii, {{0x0D, 0x20}}, "a\rb", "a b"},
        {"no effect under Xmodem",
         kProtocolXmodem,
         {{0x07, 0}},
         std::string("a\0\x07", 3),
         std::string("a\0\x07", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramSession s;
        // The record is changed in the running program and before the host's text is queued, so
        // that every received character meets the finished table.
        s.tm.env.then([&] {
            filter_on(s.program, c.protocol);
            for (const auto& [code, substitute] : c.substitutes)
                s.program.record().filter_table()[code] = substitute;
            s.tm.host(c.received);
        });
        EXPECT_FALSE(s.run());
        EXPECT_EQ(s.tm.printer.printed, c.handed_on);
    }
}

using FilterTest = ProgramTest;

TEST_F(FilterTest, ADroppedCharacterReachesNeitherTheDisplayNorLaterHooks) {
    tm.env.then([&] {
        filter_on(program, kProtocolAscii);
        SetupRecord& rec = program.record();
        rec[Field::ctrl_visible] = 1;  // a NUL shown would be a glyph
        rec[Field::echo_mode] = 2;     // special echo sends back what is received
        program.apply_echo_display();
        // Takes away what was sent so far, leaving only the echo for the check after the run.
        tm.sent();
        tm.host(std::string("a\0b", 3));
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.text(23), "ab");
    // Column 1 holds the b that follows the dropped NUL. Had the NUL been displayed, its glyph
    // would stand here.
    EXPECT_FALSE(tm.cell(23, 1).flags & kCellControlGlyph);
    EXPECT_EQ(tm.printer.printed, "ab");
    EXPECT_EQ(tm.sent(), "ab");
    // The recording, before the filter, keeps the character as received.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(program.recording().state().buffer), 3),
              std::string("a\0b", 3));
}

TEST_F(FilterTest, EditorShowsTheTableAndChangesItInMemoryOnly) {
    // The literal is split because a hex escape takes all hex digits that follow, so "\x1B1B"
    // would be read as one character.
    then_type(
        "\x1B"
        "1B");
    // Each step checks the screen that the keys of the step before produced, then types the next
    // keys; the order of the steps is the order of the dialogue.
    tm.env.then([&] {
        EXPECT_EQ(tm.text(0), "                 The Current CTRL Code Filter Table");
        EXPECT_EQ(tm.text(1), "    Control   Its Hex    Subst.    Control   Its Hex    Subst.");
        EXPECT_EQ(tm.text(2), "      Code     Code      Value       Code     Code      Value");
        EXPECT_EQ(tm.text(3), "");
        EXPECT_EQ(tm.text(4), "       ^@        00        ^@    |    ^P        10        ^P");
        EXPECT_EQ(tm.text(5), "       ^A        01        ^A    |    ^Q        11        ^Q");
        // Codes 00 to 0F fill the left half and 10 to 1F the right, starting on row 4, so 0F and
        // 1F share row 4 + 15 = 19.
        EXPECT_EQ(tm.text(19), "       ^O        0F        ^O    |    ^_        1F        ^_");
        EXPECT_EQ(tm.text(20),
                  "When Active this Filter Table Substitutes Characters for CTRL Characters");
        EXPECT_EQ(tm.text(21), "received from the external computer.");
        EXPECT_EQ(tm.text(22), "Enter CTRL Character to be Modified (Use SPACE BAR to EXIT):");
        tm.type("\x01");
    });
    tm.env.then([&] {
        EXPECT_EQ(tm.text(22), "Enter CTRL Character to be Modified (Use SPACE BAR to EXIT): ^A");
        EXPECT_EQ(tm.text(23), "Enter Character to be Substituted for above CTRL Character:");
        tm.type("x");
    });
    tm.env.then([&] {
        // The whole table again, with the new substitute.
        EXPECT_EQ(tm.text(5), "       ^A        01         x    |    ^Q        11        ^Q");
        EXPECT_EQ(tm.text(22), "Enter CTRL Character to be Modified (Use SPACE BAR to EXIT):");
        // A function key as the substitute stores its ESC; its letter then ends the editor.
        tm.type("\x02\x1BS");
    });
    tm.env.then([&] {
        EXPECT_EQ(program.popup().saved_rows, 0);
        // The control code itself is the index into the table, so ^A is entry 1 and ^B entry 2.
        EXPECT_EQ(program.record().filter_table()[1], 'x');
        EXPECT_EQ(program.record().filter_table()[2], 0x1B);
        // The editor has changed the record in memory, but no setup file may appear until the
        // setup is saved by the keys typed below.
        EXPECT_FALSE(tm.dir.exists("KSTKEY.DAT"));
        // The S left over from the function key must be used up by the editor and not go out to
        // the host.
        EXPECT_EQ(tm.sent().find('S'), std::string::npos);
        tm.type(
            "\x1B"
            "1Ay");
    });
    EXPECT_FALSE(run());
    const std::string saved = tm.dir.read("KSTKEY.DAT");
    ASSERT_EQ(saved.size(), 1149u);
    // In the saved file the table starts at kFilterTable and is indexed by code as in memory, so
    // both edits must be found there.
    EXPECT_EQ(saved[SetupRecord::kFilterTable + 1], 'x');
    EXPECT_EQ(saved[SetupRecord::kFilterTable + 2], '\x1B');
}

}  // namespace
}  // namespace kestrel::testing
