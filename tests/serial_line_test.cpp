// Receive flow control, the host's XOFF, sending, special echo, the break and the deadline.
#include <gtest/gtest.h>

#include "support/key_area_text.h"
#include "support/program_fixture.h"
#include "support/program_session.h"

namespace kestrel::testing {
namespace {

using SerialLine = ProgramTest;

TEST_F(SerialLine, FlowControlThresholds) {
    struct Case {
        bool xoff_sent;
        int waiting;
        const char* sent;
        bool xoff_after;
    } cases[] = {
        {false, 255, "", false}, {false, 256, "\x13", true}, {true, 513, "\x13", true},
        {true, 512, "", true},   {true, 11, "", true},       {true, 10, "\x11", false},
        {false, 10, "", false},  {false, 0, "", false},
    };
    tm.env.then([&] {
        Machine& m = tm.machine();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.waiting);
            while (m.line_status() & kStatusInputWaiting)
                m.line_get();
            tm.host(std::string(static_cast<size_t>(c.waiting), 'x'));
            tm.sent();
            program.line().xoff_sent = c.xoff_sent;
            program.poll_line();
            EXPECT_EQ(tm.sent(), c.sent);
            EXPECT_EQ(program.line().xoff_sent, c.xoff_after);
            EXPECT_EQ(program.line().waiting, c.waiting);
        }
        // Above 512 every poll sends XOFF again.
        program.poll_line();
        program.poll_line();
        EXPECT_EQ(tm.sent(), "");
        while (m.line_status() & kStatusInputWaiting)
            m.line_get();
        tm.host(std::string(513, 'x'));
        program.poll_line();
        program.poll_line();
        EXPECT_EQ(tm.sent(), "\x13\x13");
    });
    EXPECT_FALSE(run());
}

TEST_F(SerialLine, HostXoffIsOrdinaryUnlessWatched) {
    then_host("\x13");
    tm.env.then([this] {
        EXPECT_FALSE(program.line().host_xoff_seen);
        EXPECT_EQ(program.record().hook(Slot::send_gate), Routine::idle_gate);
        program.line().watch_host_xoff = true;
        program.line().xoff_sent = true;
        tm.sent();
        tm.host("\x13");
    });
    EXPECT_FALSE(run());
    EXPECT_TRUE(program.line().host_xoff_seen);
    EXPECT_EQ(program.record().hook(Slot::send_gate), Routine::waiting_gate);
    EXPECT_EQ(program.record().hook(Slot::ack_wait), Routine::ack_watch);
    // It had sent XOFF itself, so it sends XON at once.
    EXPECT_EQ(tm.sent(), "\x11");
}

TEST_F(SerialLine, SpecialEchoSendsBackAllButXoff) {
    tm.env.then([this] {
        program.record()[Field::echo_mode] = 2;
        program.record()[Field::send_linefeeds] = 1;
        program.record()[Field::send_linefeeds_now] = 1;
        program.apply_echo_display();
        tm.sent();
        tm.host("a\x13\x11\r");
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "a\x11\r\n");
}

TEST_F(SerialLine, LineOutAddsLinefeedAfterCrWhenAsked) {
    tm.env.then([this] {
        tm.sent();
        program.line_out('\r');
        EXPECT_EQ(tm.sent(), "\r");
        program.record()[Field::send_linefeeds_now] = 1;
        program.line_out('\r');
        program.line_out('a');
        EXPECT_EQ(tm.sent(), "\r\na");
    });
    EXPECT_FALSE(run());
}

TEST_F(SerialLine, DeviceErrorGoesToIoError) {
    tm.env.then([this] { tm.j2.raise_error(); });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.text(20), "I/O ERROR OCCURED");
    EXPECT_EQ(tm.text(22), "Keyboard now in control.");
}

TEST_F(SerialLine, BreakHoldsTheControllerBitForFourDelayUnits) {
    uint64_t before = 0;
    tm.env.then([&] {
        before = tm.clock.now_us();
        tm.type("\x1B|");
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.j2.breaks, (std::vector<bool>{true, false}));
    EXPECT_EQ(tm.machine().port(PortId::J2).command_register(), 0x27);
    EXPECT_EQ(tm.clock.now_us() - before, 400000u);
    EXPECT_EQ(tm.sent(), "");
}

// A request to end (SIGTERM) that comes during a delay ends the program there, a delay of
// nine units in a key message too; a break still ends with its register back and interrupts on.
TEST(SerialLineDelays, ARequestToEndCutsADelayShort) {
    struct Case {
        const char* name;
        std::string message;  // F1's message
        std::string keys;
        uint64_t delay_us;
    } cases[] = {
        {"a break", "", "\x1B|", 400000},
        {"a key message's pause", "ab~d9cd", "\x1BS", 900000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramSession s;
        SerialPort& port = s.tm.machine().port(PortId::J2);
        uint64_t started = 0;
        s.tm.env.then([&] {
            set_key_area(s.program.record(), {c.message}, {});
            s.tm.sent();
            started = s.tm.clock.now_us();
            s.tm.type(c.keys);
            s.tm.env.during_next_sleep([&] { s.tm.machine().request_exit(143); });
        });
        ASSERT_TRUE(s.run());
        EXPECT_EQ(s.status, 143);
        EXPECT_LT(s.tm.clock.now_us() - started, c.delay_us);
        EXPECT_EQ(s.tm.sent(), c.message.empty() ? "" : "ab");
        EXPECT_EQ(port.command_register(), 0x27);
        EXPECT_TRUE(s.tm.j2.breaks.empty() || !s.tm.j2.breaks.back());
        EXPECT_TRUE(port.interrupts());
    }
}

TEST_F(SerialLine, DefaultConfigurationIs300BaudOneStopBitNoParityOnJ2) {
    EXPECT_FALSE(run());
    SerialConfig c = tm.machine().line_get_config();
    EXPECT_EQ(c.bytes[0], 1);
    EXPECT_EQ(c.translations(), 0);
    EXPECT_EQ(c.port_address(), 0xEC);
    EXPECT_EQ(c.baud_code(), 0x06);
    EXPECT_EQ(c.bytes[5], 0);
    EXPECT_EQ(c.format(), 0x4C);
    EXPECT_EQ(program.record().break_port(), 0xEF);
    EXPECT_EQ(tm.j2.applied.back(), c);
}

TEST_F(SerialLine, DeadlineCountsSecondsAcrossOneMinute) {
    struct Case {
        TimeOfDay set;
        int seconds;
        uint64_t not_yet_ms;
        uint64_t passed_ms;
    } cases[] = {
        {{12, 0, 55, 0}, 10, 9990, 10000},  // target 65: passes at 12:01:05
        {{12, 0, 5, 0}, 10, 9990, 10000},   // passes at 12:00:15
        {{12, 0, 5, 50}, 10, 9490, 9500},   // hundredths play no part: 9.5 s later
    };
    tm.env.then([&] {
        for (const Case& c : cases) {
            tm.clock.set_time_of_day(c.set);
            program.set_deadline(c.seconds);
            uint64_t start = tm.clock.now_us();
            tm.clock.advance_ms(c.not_yet_ms);
            EXPECT_FALSE(program.deadline_passed()) << int(c.set.seconds);
            tm.clock.advance_us(start + c.passed_ms * 1000 - tm.clock.now_us());
            EXPECT_TRUE(program.deadline_passed()) << int(c.set.seconds);
        }
        // More than a minute unpolled: the correction stays 60, so 59 seconds set at 12:00:05
        // (target 64) have not passed at 12:02:03.
        tm.clock.set_time_of_day({12, 0, 5, 0});
        program.set_deadline(59);
        tm.clock.set_time_of_day({12, 2, 3, 0});
        EXPECT_FALSE(program.deadline_passed());
    });
    EXPECT_FALSE(run());
}

// A line whose far end has gone reports it once, after every byte that came before has been
// read; the port then stays closed and the next typed key opens it again (and is spent).
TEST_F(SerialLine, HangupIsReportedOnceAfterTheLastByteAndAKeyReconnects) {
    tm.env.then([this] {
        tm.host("last words");
        tm.j2.hang_up(3);
    });
    tm.env.then([this] {
        EXPECT_EQ(tm.text(19), "last words");
        EXPECT_EQ(tm.text(20), "I/O ERROR OCCURED");
        EXPECT_EQ(tm.text(22), "Keyboard now in control.");
        tm.sent();
        tm.type("a");
    });
    then_type("b");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.j2.reconnects, 1);
    EXPECT_EQ(tm.sent(), "b");
}

}  // namespace
}  // namespace kestrel::testing
