// The keyboard's command keys and what reaches the host.
#include <gtest/gtest.h>

#include "support/program_fixture.h"

namespace kestrel::testing {
namespace {

class KeyDispatch : public ProgramTest {
  protected:
    void half_duplex() {
        program.record()[Field::echo_mode] = 1;
        program.apply_echo_display();
    }
};

TEST_F(KeyDispatch, UnassignedSequencesAreForwardedWithoutEcho) {
    struct Case {
        const char* keys;
        const char* sent;
    } cases[] = {
        {"\x1B\x1B", "\x1B\x1B"},  // ESC ESC: both ESCs
        {"\x1B"
         "A",
         "\x1B"
         "A"},  // up arrow
        {"\x1B"
         "1F",
         "\x1B"
         "1F"},  // Shifted F6 has no command
        {"\x1B"
         "0Z",
         "\x1B"
         "0Z"},
        {"\x1B"
         "L",
         "\x1B"
         "L"},  // outside 4010 mode
    };
    tm.env.then([this] {
        half_duplex();
        program.print_text(
            "\x1B"
            "E");
    });
    for (const Case& c : cases) {
        then_type(c.keys);
        tm.env.then([this, &c] {
            EXPECT_EQ(tm.sent(), c.sent);
            EXPECT_EQ(tm.cursor_row(), 0);  // nothing echoed: the arrow did not move the cursor
            EXPECT_EQ(tm.cursor_col(), 0);
        });
    }
    EXPECT_FALSE(run());
}

TEST_F(KeyDispatch, F6ToF8AreForwardedWhenNotDefinable) {
    then_clear_sent();
    tm.env.then([this] {
        program.record()[Field::f6_f8_option] = 1;
        tm.type("\x1BP\x1BQ\x1BR");
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "\x1BP\x1BQ\x1BR");
}

TEST_F(KeyDispatch, EscCtrlFSendsOneEscThroughTheSendStage) {
    tm.env.then([this] {
        half_duplex();
        tm.sent();
        tm.type("\x1B\x06");
    });
    // The ESC was echoed locally: the next typed "E" completes ESC E on the screen.
    then_type("E");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(),
              "\x1B"
              "E");
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(tm.text(r), "") << r;
}

// The front end tells the ESC key typed alone from the ESC of a function key: it goes to the
// host at once, through the send stage, and the key after it is a key of its own.
TEST_F(KeyDispatch, TheEscKeyTypedAloneIsSentAtOnce) {
    tm.env.then([this] {
        half_duplex();
        program.print_text(
            "\x1B"
            "E");
        tm.sent();
        tm.machine().console().push_escape_alone();
    });
    tm.env.then([this] {
        EXPECT_EQ(tm.sent(), "\x1B");
        tm.type("E");  // not EXIT
    });
    tm.env.then([this] {
        EXPECT_EQ(program.popup().saved_rows, 0);
        EXPECT_EQ(tm.sent(), "E");
        tm.type(
            "\x1B"
            "E");  // ESC typed with its key: EXIT
    });
    tm.env.then([this] { EXPECT_EQ(tm.text(11), "Confirm (Y or N):"); });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "");
}

// The pause of a pop-up asks MS-DOS whether a key waits (function 0Bh), which takes a ^C and
// runs the Ctrl-Break handler, as at any MS-DOS console function: the ^C never reaches the host.
TEST_F(KeyDispatch, CtrlCAtThePauseOfAPopUpBreaks) {
    then_clear_sent();
    then_type("\x1B~");
    tm.env.then([this] {
        ASSERT_NE(program.popup().saved_rows, 0);
        tm.type("\x03");
    });
    // The handler's restart closed the pop-up (and its text with it).
    tm.env.then([this] { EXPECT_EQ(program.popup().saved_rows, 0); });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "");
}

TEST_F(KeyDispatch, TypedCharactersEchoInHalfDuplex) {
    tm.env.then([this] {
        half_duplex();
        program.print_text(
            "\x1B"
            "E");
        tm.sent();
        tm.type("hi");
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "hi");
    EXPECT_EQ(tm.text(0), "hi");
}

TEST_F(KeyDispatch, IchrMakesTheNextCtrlCOrdinary) {
    then_clear_sent();
    then_type("\x1B@");
    then_type("a");
    tm.env.then([this] {
        EXPECT_TRUE(program.keys().literal_next);  // kept across other keys
        tm.type("\x03");
    });
    tm.env.then([this] {
        EXPECT_FALSE(program.keys().literal_next);
        EXPECT_EQ(program.keys().stop_typed, 0);
        tm.type("\x1A");
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "a\x03\x1A");
    EXPECT_EQ(program.keys().stop_typed, 0x1A);
}

TEST_F(KeyDispatch, CtrlCWithoutATransferIsStillSent) {
    then_clear_sent();
    then_type("\x03");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "\x03");
    EXPECT_EQ(program.keys().stop_typed, 0x03);
}

TEST_F(KeyDispatch, CanMarksACancelOnlyUnderXmodem) {
    then_clear_sent();
    then_type("\x18");
    tm.env.then([this] {
        EXPECT_FALSE(program.keys().cancel_typed);
        program.record()[Field::protocol] = kProtocolXmodem;
        tm.type("\x18");
    });
    tm.env.then([this] { EXPECT_TRUE(program.keys().cancel_typed); });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "\x18\x18");
}

}  // namespace
}  // namespace kestrel::testing
