// The program's start, its main loop and its entry points, run whole on the test machine.
#include <gtest/gtest.h>

#include "core/format_decimal.h"
#include "support/program_fixture.h"

namespace kestrel::testing {
namespace {

// The index is the screen row, 0 to 24, and the two empty strings at the end stand for the blank
// rows 23 and 24. Other tests pick rows by index, so a line added or removed here shifts what they
// compare: the help test expects entries 4 to 22 on rows 1 to 19.
const char* const kStartScreen[] = {
    "          VT52/Z19/TEK4010 Emulator with Three File Transfer Protocols",
    "                      kestrel terminal program for Linux",
    "          running on a Z-100 and Z-200 machine layer of its own",
    "",
    "Z-100 Keys                      INSTRUCTIONS                    Z-200 Keys",
    "        F0      Setup DEFINEable Keys - F1 through F5 (or F8)   ALT     F10",
    "Shifted F0      Exits Emulator to MS-DOS                        CTRL    F10",
    "Shifted F1      Saves Defined Keys                              Shifted F1",
    "Shifted F2      Modifies CTRL Code Substitute Table             Shifted F2",
    "Shifted F3      Sends File to XON/XOFF computer                 Shifted F3",
    "Shifted F4      Receives File from XON/XOFF computer            Shifted F4",
    "Shifted F5      Sends File to computer sending PROMPT           Shifted F5",
    "Shifted F7      Starts recording all screen text                Shifted F7",
    "Shifted F8      Saves recorded text in a file                   Shifted F8",
    "        F9      Exits 4010 mode                                         F9",
    "Shifted F9      Enters 4010 mode                                Shifted F9",
    "        F10     Clears Printer Copy mode                                F10",
    "Shifted F10     Sets Printer Copy mode                          Shifted F10",
    "        F11     Special Function Menu                           ALT     F1",
    "Shifted F11     Communications and Options Setup                CTRL    F1",
    "Shifted BREAK   For a Break Signal                      Shifted ALT SCROLL",
    "        ICHR key followed by CTRL C or Z sends CTRL C or Z      INS",
    "HOME key clears status line   -    HELP (ALT ?) key prints this message",
    "",
    "",
};

using MainLoop = ProgramTest;

TEST_F(MainLoop, StartScreenShowsTheHelpTextWithWrapOn) {
    // run() plays the steps queued before it. It is false when they are used up with the program
    // still going, and true, with `status` set, when the program has ended.
    EXPECT_FALSE(run());
    for (int r = 0; r < 25; ++r)
        EXPECT_EQ(tm.text(r), kStartScreen[r]) << "row " << r;
    EXPECT_EQ(tm.cursor_row(), 23);
    EXPECT_EQ(tm.cursor_col(), 0);
    EXPECT_TRUE(tm.machine().console().screen().wrap);
}

TEST_F(MainLoop, IdlePassesSendNothingAndBlock) {
    for (int i = 0; i < 100; ++i)
        then_wait();
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "");
    // A hundred queued waits must show up as at least a hundred idle waits, so a loop that spins
    // without blocking fails here even though it sends nothing.
    EXPECT_GE(tm.env.waits(WaitKind::Idle), 100u);
}

TEST_F(MainLoop, ReceivedFFhIsAnOrdinaryCharacter) {
    // The literal is cut after \xFF because B is a hex digit: in one piece the compiler would read
    // the escape as \xFFB.
    then_host(
        "A\xFF"
        "B");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.text(23),
              "A\xFF"
              "B");
}

TEST_F(MainLoop, TypedKeyIsSentWithoutEchoInFullDuplex) {
    // Drops whatever was sent before this step, so that the comparison below sees the typed keys
    // and nothing else.
    then_clear_sent();
    then_type("ls\r");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "ls\r");
    // Row 23 is where the cursor stands after the start, so an echo would appear there.
    EXPECT_EQ(tm.text(23), "");
}

TEST_F(MainLoop, ExitAnsweredNoAbortsAndGoesOn) {
    // E is a hex digit too, hence the cut after the escape character.
    then_type(
        "\x1B"
        "E");
    then_type("n");
    then_host("still here");
    EXPECT_FALSE(run());
    // The pop-up of 5 rows covers rows 9 to 13; the restart closes it again.
    EXPECT_EQ(tm.text(9), kStartScreen[9]);
    EXPECT_EQ(tm.text(23), "still here");
}

TEST_F(MainLoop, ExitAnsweredYesRestoresTheDevicesAndEnds) {
    // Both states are taken before run(), since the program changes them while it works. The
    // descriptor must come back unchanged at the end, the line configuration must not.
    const ReceiveBufferDescriptor j2_before = tm.machine().receive_descriptor(PortId::J2);
    const SerialConfig line_before = tm.machine().line_get_config();
    then_type(
        "\x1B"
        "EY");
    EXPECT_TRUE(run());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tm.machine().receive_descriptor(PortId::J2), j2_before);
    // Back from the 2048 bytes that the port has while the program runs.
    EXPECT_EQ(tm.machine().port(PortId::J2).capacity(), 256u);
    // Without a setup file the default line configuration stays.
    EXPECT_NE(tm.machine().line_get_config(), line_before);
    EXPECT_EQ(tm.machine().line_get_config().baud_code(), 0x06);
    EXPECT_FALSE(tm.machine().console().screen().wrap);
    EXPECT_FALSE(tm.machine().console().screen().line25_enabled);
}

TEST_F(MainLoop, ReceiveAreaIsEnlargedWhileRunning) {
    // The check is a step of its own so that it happens inside the run; after an exit the capacity
    // is 256 again.
    tm.env.then([this] { EXPECT_EQ(tm.machine().port(PortId::J2).capacity(), 2048u); });
    EXPECT_FALSE(run());
}

TEST_F(MainLoop, HelpShowsTheKeyListAndLeavesTheKeyForTheLoop) {
    then_type("\x1B~");
    tm.env.then([this] {
        EXPECT_EQ(tm.text(0), std::string(80, '-'));
        EXPECT_EQ(tm.text(1), kStartScreen[4]);
        EXPECT_EQ(tm.text(19), kStartScreen[22]);
        EXPECT_EQ(tm.row(22).substr(21, 25), "Press any key to continue");
        EXPECT_EQ(tm.text(23), "");
        // The result is dropped on purpose: the call empties the record, so the final comparison
        // holds only what follows the help screen.
        tm.sent();
        // One key does two things: it ends the wait on the help screen, and because that wait
        // leaves it unread, the main loop then sends it to the host as an ordinary key.
        tm.type("x");
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "x");
    for (int r = 0; r < 23; ++r)
        EXPECT_EQ(tm.text(r), kStartScreen[r]) << "row " << r;
}

TEST_F(MainLoop, HomeTurnsTheStatusLineOff) {
    // Cut after the escape character because 1 would be read as part of the hex number.
    then_type(
        "\x1B"
        "1J");  // printer copy on: the status line shows "Printer"
    tm.env.then([this] {
        EXPECT_TRUE(tm.machine().console().screen().line25_enabled);
        EXPECT_EQ(tm.row(24).substr(70, 7), "Printer");
        // Typed from within the step, so the status line is known to be on before HOME has to turn
        // it off.
        tm.type("\x1BH");
    });
    EXPECT_FALSE(run());
    EXPECT_FALSE(tm.machine().console().screen().line25_enabled);
    EXPECT_EQ(tm.text(24), "");
}

TEST(FormatDecimal, FieldsAndWidening) {
    struct Case {
        uint64_t value;
        int width;
        const char* expected;
    } cases[] = {
        {0, 4, "[   0]"},
        {1234, 7, "[   1234]"},
        {9999999, 7, "[9999999]"},
        {12345678, 7, "[12345678]"},
        {5, 1, "[5]"},
        {4294967295u, 5, "[4294967295]"},
    };
    for (const Case& c : cases) {
        // The field is filled with '0' so that the blanks must come from format_decimal: for value
        // 0 and width 4, "[0000]" becomes "[   0]". A number wider than its field pushes the rest
        // along: 12345678 in width 7 moves the bracket from index 8 to 9.
        std::string text(static_cast<size_t>(c.width) + 2, '0');
        text.front() = '[';
        text.back() = ']';
        format_decimal(c.value, c.width, text, 1);
        EXPECT_EQ(text, c.expected) << c.value;
    }
}

TEST_F(MainLoop, ShowCaretCharAndHexByte) {
    struct Case {
        uint8_t ch;
        const char* expected;
    } cases[] = {
        {0x01, "^A    "}, {0x1B, "^[    "}, {0x00, "^@    "}, {'a', " a    "}, {0x20, "      "}};
    // The step runs inside run() below, while `cases` is still in scope, so capturing it by
    // reference is sound.
    tm.env.then([this, &cases] {
        for (const Case& c : cases) {
            // Returns to column 0 and erases the line, so that no case can pass on what the one
            // before it left.
            program.print_text("\r\x1BK");
            program.show_caret_char(c.ch);
            // Compared through row(), which keeps trailing blanks: each character fills six
            // columns, and 0x20 must give six blanks.
            EXPECT_EQ(tm.row(23).substr(0, 6), c.expected) << int(c.ch);
        }
        program.print_text("\r\x1BK");
        program.show_hex_byte(0xAF);
        program.show_hex_byte(0x05);
        // AF takes two digits and four blanks, which puts 05 in column 6. The blanks after 05
        // don't show, as text() leaves trailing ones out.
        EXPECT_EQ(tm.text(23), "AF    05");
    });
    EXPECT_FALSE(run());
}

}  // namespace
}  // namespace kestrel::testing

namespace kestrel::testing {
namespace {

// A request to end (a signal, a hangup) ends the program from whatever wait it is in, as
// EXIT does, with the requested status.
TEST_F(MainLoop, ExitRequestEndsTheProgramFromAHoldScreen) {
    const ReceiveBufferDescriptor j2_before = tm.machine().receive_descriptor(PortId::J2);
    tm.env.then([this] {
        program.record()[Field::hold_vt52] = 1;
        tm.host("\n");  // the cursor stands on row 23: this line feed holds the screen
    });
    tm.env.then([this] {
        // The byte 13h, XOFF, tells the host to stop and proves that the program is now waiting in
        // the held screen, not in the main loop, when the request comes.
        EXPECT_EQ(tm.sent(), "\x13");
        tm.machine().request_exit(143);
    });
    EXPECT_TRUE(run());
    EXPECT_EQ(status, 143);
    EXPECT_EQ(tm.machine().receive_descriptor(PortId::J2), j2_before);
    EXPECT_FALSE(tm.machine().console().screen().wrap);
}

}  // namespace
}  // namespace kestrel::testing
