// The setup screen as the console shows it, every item's apply step, the moves at the ends of
// the menu and of an item, and what the setup command does with the line afterwards.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/termios_line.h"
#include "support/program_fixture.h"
#include "support/program_session.h"
#include "support/screen_search.h"

namespace kestrel::testing {
namespace {

// The literal is split because a hex escape takes in every hex digit that follows: joined up, the
// 1 would become part of the escape instead of a character of its own.
const char kSetupKey[] =
    "\x1B"
    "1K";
// Start of the serial configuration inside the record. The apply cases write its bytes as kConfig
// + n, so that they can be looked up in the same way as any other record offset.
constexpr uint16_t kConfig = SetupRecord::kSerialConfig;

// Indexed by screen row and compared character for character. The 17 items occupy rows 6 to 22, so
// item i is on row 6 + i, and their choices start in column 28.
const char* const kSetupRows[] = {
    "                  Communications Parameters and Options Setup",
    "",
    "Highlight desired parameters with ARROW keys.",
    "",
    "Press RETURN to set paramters.",
    "",
    "Baud Rate:                    110   300   600  1200  2400  4800  9600  19.2",
    "Echo Protocol:               Half Duplex   Full Duplex   Special Echo",
    "File Transfer Protocol:      ASCII      Intel-hex  Xmodem",
    "Data Transfer Acknowledge:    Yes    No",
    "Receiving Linefeeds:          Yes    No",
    "Send Linefeeds:               Yes    No",
    "Mode to Hold Screen:         None  4010  VT52  Both",
    "Parity:                      None  Even   Odd",
    "Number of Stop Bits:           1    1.5    2",
    "Strip Parity on Input:        Yes    No",
    "Strip Parity on Output:       Yes    No",
    "Map to Uppercase on Input:    Yes    No",
    "Map to Uppercase on Output:   Yes    No",
    "Control Characters Visible:   Yes    No",
    "Filter Table to be Used:      Yes    No",
    "F6 thru F8 User Definable     Yes    No",
    "Serial Port to be Used:      J1 (Printer)  J2 (Modem)",
};

// Keys: ESC and the letter for each arrow in `letters` (A up, B down, C right, D left).
std::string arrows(std::string_view letters) {
    std::string keys;
    for (char c : letters) {
        keys += '\x1B';
        keys += c;
    }
    return keys;
}
// down(0) is an empty string, so cases for the first item can use the same key sequence as the
// others.
std::string down(int n) {
    return arrows(std::string(static_cast<size_t>(n), 'B'));
}

// The columns a row shows in reverse video, as [first, last) ranges.
std::vector<std::pair<int, int>> reverse_ranges(const TestMachine& tm, int row) {
    // A column that directly follows the last range extends it, and a gap starts a new one:
    // columns 28 to 33 give the single range {28, 34}. Two neighbouring choices highlighted at
    // once would merge into a wider range and so fail a comparison with one label.
    std::vector<std::pair<int, int>> ranges;
    for (int c = 0; c < 80; ++c) {
        if (!(tm.cell(row, c).flags & kCellReverse)) continue;
        // The end of a range is exclusive, so it equals c exactly when the previous column was
        // reversed too.
        if (ranges.empty() || ranges.back().second != c)
            ranges.push_back({c, c + 1});
        else
            ranges.back().second = c + 1;
    }
    return ranges;
}

using SetupScreen = ProgramTest;

TEST_F(SetupScreen, RowsAsTheConsoleShowsThem) {
    then_type(kSetupKey);
    // Steps given to then() are queued here and carried out during run(). Keys typed in one step
    // are checked in the next, once the program has handled them.
    tm.env.then([&] {
        for (int r = 0; r < 23; ++r)
            EXPECT_EQ(tm.text(r), kSetupRows[r]) << "row " << r;
        EXPECT_EQ(tm.text(23), "");
        // Only the title's text is reversed, not the blanks before it: 18 leading blanks and 43
        // characters give columns 18 to 60.
        EXPECT_EQ(reverse_ranges(tm, 0), (std::vector<std::pair<int, int>>{{18, 61}}));
        // The built-in choices, highlighted: index and label width of each item.
        const std::pair<int, int> chosen[] = {{1, 6}, {1, 14}, {0, 11}, {0, 6}, {0, 6}, {1, 6},
                                              {0, 6}, {0, 6},  {0, 6},  {1, 6}, {1, 6}, {1, 6},
                                              {1, 6}, {1, 6},  {1, 6},  {0, 6}, {1, 14}};
        for (int i = 0; i < 17; ++i) {
            // All choices of one item have the same width, so the index times the width gives the
            // start. For the baud rate, {1, 6} gives 28 + 6 = 34, and 300 is highlighted in
            // columns 34 to 39.
            const int first = 28 + chosen[i].first * chosen[i].second;
            EXPECT_EQ(reverse_ranges(tm, 6 + i),
                      (std::vector<std::pair<int, int>>{{first, first + chosen[i].second}}))
                << "item " << i;
        }
        // Before any change the cursor waits at the left edge of the first item's row, not on its
        // highlighted choice.
        EXPECT_EQ(tm.cursor_row(), 6);
        EXPECT_EQ(tm.cursor_col(), 0);
        EXPECT_TRUE(tm.machine().console().screen().cursor_visible);
        tm.type("\r");
    });
    tm.env.then([&] {
        // The pop-up is closed: the start screen is back.
        EXPECT_TRUE(screen_shows(tm, "Shifted F11     Communications and Options Setup"));
        // With no saved rows left, the pop-up no longer holds a part of the screen to put back.
        EXPECT_EQ(program.popup().saved_rows, 0);
    });
    EXPECT_FALSE(run());
}

// The protocol item steps through every protocol, kestrel's own after the program's three, each
// shown highlighted in its family's place; the record and a saved file hold the family's byte.
TEST_F(SetupScreen, TheProtocolItemOffersEveryProtocol) {
    // Counted from 0, so two moves down reach this item.
    constexpr int kItem = 2;
    constexpr int kRow = 6 + kItem;
    const size_t count = std::size(kProtocols);
    std::vector<std::string> shown;
    then_type(kSetupKey + down(kItem));
    // The menu starts on ASCII, the first entry of kProtocols. Each press moves one entry on, and
    // the last one wraps: step % count is then 0, which is ASCII again.
    for (size_t step = 1; step <= count; ++step) {
        tm.env.then([&] { tm.type(arrows("C")); });
        // step is captured by value because the check runs after the loop has finished, when the
        // loop variable no longer exists.
        tm.env.then([&, step] {
            const ProtocolInfo& expected = kProtocols[step % count];
            // The trace is set inside the step for the same reason: one set in the loop body would
            // be gone by the time the checks run.
            SCOPED_TRACE(expected.cli_name);
            const SetupRecord& rec = program.record();
            EXPECT_EQ(rec.protocol(), expected.protocol);
            // The family's entry is dereferenced without a test, so every protocol named as a
            // family needs a setup_byte in kProtocols.
            const uint8_t family = *protocol_info(expected.family).setup_byte;
            // The byte alone can't tell members of one family apart, which is why rec.protocol()
            // is checked separately above.
            EXPECT_EQ(rec[Field::protocol], family);
            EXPECT_EQ(rec[Field::protocol_option], family);
            EXPECT_EQ(routine_name(rec.hook(Slot::protocol_send)), routine_name(expected.send));
            // Each family has a place 11 columns wide: family 2 starts at 28 + 22 = 50 and is
            // highlighted up to column 60.
            const int first = 28 + family * 11;
            EXPECT_EQ(reverse_ranges(tm, kRow),
                      (std::vector<std::pair<int, int>>{{first, first + 11}}));
            // A label begins with a blank, so the name starts one column into the highlight. The
            // member's own name is expected there, even when it shares the place with another
            // protocol.
            EXPECT_EQ(tm.text(kRow).substr(first + 1, expected.screen_name.size()),
                      expected.screen_name);
        });
    }
    // Left from ASCII goes round to the last protocol.
    tm.env.then([&] { tm.type(arrows("D")); });
    tm.env.then([&] {
        EXPECT_EQ(program.record().protocol(), kProtocols[count - 1].protocol);
        tm.type("\r");
    });
    EXPECT_FALSE(run());
}

TEST_F(SetupScreen, ArrowsAtTheEndsOfTheMenuAndOfAnItem) {
    then_type(kSetupKey + arrows("A"));
    tm.env.then([&] {
        EXPECT_EQ(tm.cursor_row(), 6);  // up on the first item does nothing
        tm.type(arrows("DDC"));         // 300 -> 110 -> 19.2 -> 110
    });
    tm.env.then([&] {
        // Choice 0 is 110 baud. The change is already in the record although RETURN has not been
        // pressed.
        EXPECT_EQ(program.record()[Field::baud_option], 0);
        EXPECT_EQ(reverse_ranges(tm, 6), (std::vector<std::pair<int, int>>{{28, 34}}));
        // After a change the cursor stands at the start of the highlighted choice.
        EXPECT_EQ(tm.cursor_row(), 6);
        EXPECT_EQ(tm.cursor_col(), 28);
        tm.type(down(17));  // one more than there are items below the first
    });
    tm.env.then([&] {
        // The menu stops at the last item instead of going round to the first. Moving between
        // items also puts the cursor back in column 0.
        EXPECT_EQ(tm.cursor_row(), 22);
        EXPECT_EQ(tm.cursor_col(), 0);
        tm.type(arrows("D") + "x" + arrows("Z"));  // J2 -> J1; other keys are ignored
    });
    tm.env.then([&] {
        // Choice 0 is J1. The baud rate is still 0 from the earlier step, so the left arrow acted
        // on the selected item only.
        EXPECT_EQ(program.record()[Field::port_option], 0);
        EXPECT_EQ(program.record()[Field::baud_option], 0);
        EXPECT_EQ(tm.text(22), kSetupRows[22]);
        EXPECT_EQ(reverse_ranges(tm, 22), (std::vector<std::pair<int, int>>{{28, 42}}));
    });
    EXPECT_FALSE(run());
}

// Each case opens the setup screen in a fresh session, moves to one item, presses its arrows and
// checks the record while the screen is still open. Only the listed bytes and hooks are compared,
// so a side effect on another field goes unnoticed unless it has an entry.
TEST(SetupScreenApply, EveryItemsApplyStep) {
    using Bytes = std::vector<std::pair<uint16_t, uint8_t>>;
    using Hooks = std::vector<std::pair<Slot, Routine>>;
    auto at = [](Field f) { return static_cast<uint16_t>(f); };
    // An option field holds the index of the choice, while the applied field holds what it means.
    // Choosing No for acknowledge gives ack_option 1 but ack_enabled 0, and half duplex is choice
    // 0 but echo_mode 1.
    struct Case {
        const char* what;
        int item;
        // Moves count from the built-in choice, not from the first one. With 300 baud at index 1,
        // C gives 600, D gives 110 and DD wraps to 19.2. A two-choice item that starts on No
        // reaches Yes with either arrow.
        const char* moves;  // C right, D left
        // Offsets count from the start of the record. The strip and upper-case items share the
        // byte at kConfig + 1, each with its own bit: 0x01, 0x02, 0x04 and 0x08.
        Bytes bytes;
        Hooks hooks;
    } cases[] = {
        {"600 baud",
         0,
         "C",
         {{at(Field::baud_option), 2}, {at(Field::baud_applied), 2}, {kConfig + 4, 0x07}},
         {}},
        {"110 baud", 0, "D", {{at(Field::baud_applied), 0}, {kConfig + 4, 0x03}}, {}},
        {"19.2 by wrapping left", 0, "DD", {{at(Field::baud_applied), 7}, {kConfig + 4, 0x0E}}, {}},
        {"half duplex",
         1,
         "D",
         {{at(Field::echo_option), 0}, {at(Field::echo_mode), 1}},
         {{Slot::local_echo, Routine::console_display},
          {Slot::special_echo, Routine::no_op},
          {Slot::display, Routine::console_display}}},
        {"special echo",
         1,
         "C",
         {{at(Field::echo_mode), 2}},
         {{Slot::local_echo, Routine::console_display}, {Slot::special_echo, Routine::echo_back}}},
        {"Intel-hex",
         2,
         "C",
         {{at(Field::protocol), 1}, {at(Field::ack_char), 0x06}},
         {{Slot::protocol_send, Routine::hex_send_source},
          {Slot::protocol_receive, Routine::hex_await_colon},
          {Slot::receive_fault, Routine::hex_retry},
          {Slot::send_fault, Routine::no_ack_abort}}},
        {"Xmodem",
         2,
         "CC",
         {{at(Field::protocol), 2}, {at(Field::ack_char), 0x06}},
         {{Slot::protocol_send, Routine::xmodem_send_start},
          {Slot::protocol_receive, Routine::xmodem_await_block},
          {Slot::send_fault, Routine::xmodem_nak},
          {Slot::receive_fault, Routine::xmodem_first_retry},
          {Slot::rx_filter, Routine::no_op}}},
        {"no acknowledge", 3, "C", {{at(Field::ack_option), 1}, {at(Field::ack_enabled), 0}}, {}},
        {"no receiving linefeeds", 4, "D", {{at(Field::rx_linefeeds), 0}}, {}},
        {"send linefeeds",
         5,
         "C",
         {{at(Field::send_linefeeds), 1}, {at(Field::send_linefeeds_now), 1}},
         {}},
        {"hold 4010", 6, "C", {{at(Field::hold_4010), 1}, {at(Field::hold_vt52), 0}}, {}},
        {"hold VT52", 6, "CC", {{at(Field::hold_4010), 0}, {at(Field::hold_vt52), 1}}, {}},
        {"hold both", 6, "D", {{at(Field::hold_4010), 1}, {at(Field::hold_vt52), 1}}, {}},
        {"hold none again", 6, "CCCC", {{at(Field::hold_4010), 0}, {at(Field::hold_vt52), 0}}, {}},
        {"even parity", 7, "C", {{kConfig + 6, 0x78}}, {}},
        {"odd parity", 7, "D", {{kConfig + 6, 0x58}}, {}},
        {"1.5 stop bits", 8, "C", {{kConfig + 6, 0x8C}}, {}},
        {"2 stop bits", 8, "D", {{kConfig + 6, 0xCC}}, {}},
        {"strip input", 9, "C", {{kConfig + 1, 0x01}}, {}},
        {"strip output", 10, "C", {{kConfig + 1, 0x02}}, {}},
        {"upper case input", 11, "C", {{kConfig + 1, 0x04}}, {}},
        {"upper case output", 12, "D", {{kConfig + 1, 0x08}}, {}},
        {"control characters visible",
         13,
         "C",
         {{at(Field::ctrl_visible), 1}},
         {{Slot::display, Routine::visible_display},
          {Slot::saved_display, Routine::visible_display}}},
        {"filter table",
         14,
         "C",
         {{at(Field::filter_option), 0}},
         {{Slot::filter_choice, Routine::ctrl_filter}, {Slot::rx_filter, Routine::ctrl_filter}}},
        {"filter table and back",
         14,
         "CD",
         {},
         {{Slot::filter_choice, Routine::no_op}, {Slot::rx_filter, Routine::no_op}}},
        {"F6 to F8 passed on", 15, "C", {{at(Field::f6_f8_option), 1}}, {}},
        {"port J1",
         16,
         "C",
         {{at(Field::port_option), 0},
          {kConfig + 2, 0xE8},
          {kConfig + 3, 0},
          {SetupRecord::kBreakPort, 0xEB}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session per case brings the record back to its built-in values. The steps below
        // refer to s and c, which stay alive because run() is called in the same iteration.
        ProgramSession s;
        s.tm.env.then([&] { s.tm.type(kSetupKey + down(c.item) + arrows(c.moves)); });
        s.tm.env.then([&] {
            const SetupRecord& rec = s.program.record();
            for (const auto& [offset, value] : c.bytes)
                EXPECT_EQ(rec.data()[offset], value) << "offset " << std::hex << offset;
            // Comparing names instead of numbers makes a failure print which routine was found.
            for (const auto& [slot, routine] : c.hooks)
                EXPECT_EQ(routine_name(rec.hook(slot)), routine_name(routine))
                    << "slot " << std::hex << static_cast<int>(slot);
        });
        EXPECT_FALSE(s.run());
    }
}

TEST_F(SetupScreen, EvenParityAndTwoStopBitsPushedOnReturn) {
    then_clear_sent();
    tm.env.then([&] {
        // Drops the configurations applied before the setup, so the count further down covers the
        // setup's own push only.
        tm.j2.applied.clear();
        // C turns parity from None to Even, B moves on to the stop bits, and D wraps from 1 to 2.
        tm.type(kSetupKey + down(7) + arrows("CB") + arrows("D"));
    });
    tm.env.then([&] {
        // Both items change the same byte and must keep each other's bits. Even parity alone gives
        // 0x78 and 2 stop bits alone 0xCC; the lower six bits of the first, 0x38, with the top two
        // of the second, 0xC0, make 0xF8.
        EXPECT_EQ(program.record().serial_config_byte(6), 0xF8);
        // Not yet on the line: the screen is still open.
        EXPECT_TRUE(tm.j2.applied.empty());
        tm.type("\r");
    });
    tm.env.then([&] {
        // Two changed items still lead to a single push. This is an ASSERT because back() on an
        // empty vector is undefined; a failure leaves only this step.
        ASSERT_EQ(tm.j2.applied.size(), 1u);
        EXPECT_EQ(tm.j2.applied.back().format(), 0xF8);
        EXPECT_EQ(tm.j2.applied.back(), program.record().serial_config());
        EXPECT_EQ(program.line().user_format, 0xF8);
        // The line was on J2, so its restore flag is set and the printer port's is not. Moving the
        // line to J1 sets them the other way round.
        EXPECT_TRUE(program.machine_state().restore_line);
        EXPECT_FALSE(program.machine_state().restore_printer);
    });
    EXPECT_FALSE(run());
}

// A pty standing in for the serial device on J2: the line opens its slave by name, the test
// reads the speed the slave was given.
TEST_F(SetupScreen, ReturnGivesTheDeviceItsNewBaudRate) {
    int master = -1, slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Terminal settings belong to the device and not to the descriptor, so this slave descriptor
    // also sees the speed set through the line's own one.
    auto speed = [slave] {
        termios t{};
        tcgetattr(slave, &t);
        return cfgetospeed(&t);
    };
    {
        // The inner block ends the line's life before the descriptors of the pty are closed.
        TermiosLine device(name);
        tm.machine().port(PortId::J2).set_backend(&device);
        tm.env.then([&] {
            EXPECT_EQ(speed(), static_cast<speed_t>(B300));
            // The built-in choice is index 1, and five steps right reach index 6, which is 9600.
            tm.type(kSetupKey + arrows("CCCCC"));  // 300 -> 9600
        });
        tm.env.then([&] {
            // Choosing a rate changes the record only; the device keeps its old speed until
            // RETURN.
            EXPECT_EQ(speed(), static_cast<speed_t>(B300));
            tm.type("\r");
        });
        tm.env.then([&] { EXPECT_EQ(speed(), static_cast<speed_t>(B9600)); });
        EXPECT_FALSE(run());
        // The port was given the address of a local object. It has to be pointed back at the
        // fixture's line before device goes out of scope, or it would be left with a dangling
        // pointer.
        tm.machine().port(PortId::J2).set_backend(&tm.j2);
    }
    close(slave);
    close(master);
}

TEST_F(SetupScreen, NothingChangedNothingPushed) {
    tm.env.then([&] {
        tm.j2.applied.clear();
        // Two-choice items toggle with either arrow: there and back again.
        tm.type(kSetupKey + down(9) + arrows("CC") + "\r");
    });
    tm.env.then([&] {
        // The item did change twice on the way, so the push depends on whether the resulting
        // configuration differs and not on whether keys were pressed.
        EXPECT_TRUE(tm.j2.applied.empty());
        EXPECT_FALSE(program.machine_state().restore_line);
        EXPECT_FALSE(program.machine_state().restore_printer);
    });
    EXPECT_FALSE(run());
}

TEST_F(SetupScreen, TheSerialPortItemRepointsTheLine) {
    tm.env.then([&] { tm.type(kSetupKey + down(16) + arrows("C") + "\r"); });
    tm.env.then([&] {
        // The same port address the apply table expects at kConfig + 2 for J1, here as it arrives
        // at the line.
        EXPECT_EQ(tm.j1.applied.back().port_address(), 0xE8);
        EXPECT_EQ(program.line().line_port, PortId::J1);
        EXPECT_TRUE(program.machine_state().restore_printer);
        EXPECT_FALSE(program.machine_state().restore_line);
        // The results are dropped on purpose: this empties both logs, so the checks after run()
        // see only what is sent from here on.
        tm.sent(PortId::J1);
        tm.sent(PortId::J2);
        tm.type("abc");
        tm.host("on J1", PortId::J1);
    });
    EXPECT_FALSE(run());
    // Typed text goes out on J1 and none of it on J2, while text arriving on J1 reaches the
    // screen: both directions have moved to the new port.
    EXPECT_EQ(tm.sent(PortId::J1), "abc");
    EXPECT_EQ(tm.sent(PortId::J2), "");
    EXPECT_EQ(tm.text(23), "on J1");
}

TEST_F(SetupScreen, XmodemWithParityWarns) {
    struct Case {
        const char* what;
        // Starts from the first item. After down(2) for the protocol, down(5) goes on to item 7,
        // the parity.
        std::string moves;
        bool warned;
    } cases[] = {
        {"Xmodem and even parity", down(2) + arrows("CC") + down(5) + arrows("C"), true},
        {"Xmodem without parity", down(2) + arrows("CC"), false},
        {"even parity with ASCII", down(7) + arrows("C"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramSession s;
        s.tm.env.then([&] { s.tm.type(kSetupKey + c.moves + "\r"); });
        s.tm.env.then([&] {
            // Comparing the two truth values covers both directions: the message must appear when
            // expected and must be absent otherwise.
            EXPECT_EQ(s.tm.text(10) == "Message from KESTREL:", c.warned);
            if (c.warned) {
                EXPECT_EQ(s.tm.text(11),
                          "Selection of XMODEM protocol and PARITY may cause MS-DOS 2.0+ to "
                          "hang-up");
                EXPECT_EQ(s.tm.text(12),
                          "the modem.  See discussion of this in KESTREL.DOC under XMODEM.");
                EXPECT_EQ(s.tm.row(13).substr(21, 25), "Press any key to continue");
                // The warning waits for a key, so one is typed only where it was shown. Without it
                // the pop-up would still be open in the next step.
                s.tm.type("k");
            }
        });
        s.tm.env.then([&] { EXPECT_EQ(s.program.popup().saved_rows, 0); });
        EXPECT_FALSE(s.run());
        // The checks are inside queued steps, so a session that ended early would skip them
        // silently. This confirms that the queue was used up.
        EXPECT_TRUE(s.tm.env.done());
    }
}

TEST_F(SetupScreen, ABreakStillPushesTheChangedConfiguration) {
    tm.env.then([&] {
        tm.j2.applied.clear();
        // No RETURN is typed: the break itself has to end the setup and still carry the new rate
        // to the line.
        tm.type(kSetupKey + arrows("CC") + "\x03");  // 1200 baud, then ^C
    });
    tm.env.then([&] {
        // abort_to_keyboard has closed the pop-up.
        EXPECT_EQ(program.popup().saved_rows, 0);
        ASSERT_EQ(tm.j2.applied.size(), 1u);
        // 1200 baud is two steps right of 300. Its code is one above the 0x07 that the apply table
        // has for 600.
        EXPECT_EQ(tm.j2.applied.back().baud_code(), 0x08);
        EXPECT_TRUE(program.machine_state().restore_line);
    });
    EXPECT_FALSE(run());
}

TEST_F(SetupScreen, EchoAndControlCharactersKeep4010Mode) {
    tm.env.then([&] {
        // Puts the 4010 display routine in place before the setup opens, as the state that the two
        // items must not disturb.
        program.record().set_hook(Slot::display, Routine::tek_display);
        // D selects half duplex on item 1; down(12) then reaches item 13, where C wraps from No to
        // Yes.
        tm.type(kSetupKey + down(1) + arrows("D") + down(12) + arrows("C") + "\r");
    });
    tm.env.then([&] {
        const SetupRecord& rec = program.record();
        // In the apply table, visible control characters set both display and saved_display. Here
        // the active hook keeps tek_display, and only the saved one takes the new routine, ready
        // for the return from 4010 mode.
        EXPECT_EQ(rec.hook(Slot::display), Routine::tek_display);
        EXPECT_EQ(rec.hook(Slot::saved_display), Routine::visible_display);
        // Half duplex still sets the local echo to the console routine, whatever the active
        // display hook is.
        EXPECT_EQ(rec.hook(Slot::local_echo), Routine::console_display);
    });
    EXPECT_FALSE(run());
}

}  // namespace
}  // namespace kestrel::testing
