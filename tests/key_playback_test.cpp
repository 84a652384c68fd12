// Playing the function-key messages in the whole program: the "~" commands, the wait for a host
// text with its 59-second deadline, and what other keys do to a message that plays, pauses or
// waits.
#include <gtest/gtest.h>

#include <utility>

#include "keys/key_messages.h"
#include "support/key_area_text.h"
#include "support/program_fixture.h"
#include "support/program_session.h"
#include "support/screen_search.h"

namespace kestrel::testing {
namespace {

constexpr uint64_t kUnitUs = 100000;  // the test machine's delay unit
constexpr uint64_t kSecond = 1000000;

std::string fkey(int n) {
    return n <= 5 ? std::string{'\x1B', static_cast<char>('S' + n - 1)}
                  : std::string{'\x1B', static_cast<char>('P' + n - 6)};
}

class KeyPlayback : public ProgramTest {
  protected:
    // The messages are put in place once the program has started; what start-up sent is
    // forgotten.
    void start_with(std::vector<std::string> messages) {
        tm.env.then([this, messages] {
            set_key_area(program.record(), messages, {{10, ""}});
            tm.sent();
        });
    }
    // Steps that press a key and then, once the program waits again, check what was sent.
    void press_and_expect(const std::string& keys, const std::string& sent) {
        then_type_playing(keys);
        tm.env.then([this, sent] { EXPECT_EQ(tm.sent(), sent); });
    }
    // Keys typed, with a few passes in which nothing moves and the program does not wait yet
    // (a pass in which the message gives no character, FFh or the end of a wait).
    void then_type_playing(const std::string& keys) {
        tm.env.then([this, keys] {
            tm.type(keys);
            tm.env.allow_armed_passes(10);
        });
    }
    uint64_t now() { return tm.clock.now_us(); }
};

TEST_F(KeyPlayback, WaitsForTheHostTextThenPausesAndGoesOn) {
    start_with({"AB~\"XY\"~d2CD\r"});
    then_type_playing(fkey(1));
    uint64_t matched_at = 0;
    tm.env.then([&] {
        EXPECT_EQ(tm.sent(), "AB");
        tm.host("X");
    });
    tm.env.then([&] {
        EXPECT_EQ(tm.sent(), "");
        matched_at = now();
        tm.host("Y");
    });
    tm.env.then([&] {
        EXPECT_EQ(tm.sent(), "CD\r");
        EXPECT_EQ(now() - matched_at, 2 * kUnitUs);
        EXPECT_TRUE(screen_shows(tm, "XY"));  // what the host sent was shown as usual
        EXPECT_EQ(program.record().hook(Slot::send_gate), Routine::idle_gate);
        EXPECT_EQ(program.record().hook(Slot::string_match), Routine::no_op);
        EXPECT_EQ(program.key_messages().current_key(), 0);
    });
    EXPECT_FALSE(run());
    EXPECT_TRUE(tm.env.done());
}

TEST(KeyPlaybackCommands, TildeCommands) {
    struct Case {
        const char* message;
        std::vector<std::string> sent;  // for each press of F1
        uint64_t pause_us;              // over all presses
    } cases[] = {
        {"a~~b", {"a~b"}, 0},
        {"~x", {"x"}, 0},
        {"~dx", {"x"}, 0},
        {"~d0y", {"y"}, 0},
        {"~D1~d2z", {"z"}, 3 * kUnitUs},
        {"~d3~sZ", {"", "Z"}, 3 * kUnitUs},
        {"AB~sC", {"AB", "C", "AB"}, 0},
        {"AB~SC", {"AB", "C"}, 0},
        {"x~", {"x", "x"}, 0},
        {"~d", {""}, 0},
        {"a\xFF"
         "b",
         {"ab"},
         0},  // FFh is no character
        {"", {"", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ProgramSession s;
        uint64_t started = 0;
        s.tm.env.then([&] {
            set_key_area(s.program.record(), {c.message}, {{10, ""}});
            s.tm.sent();
            started = s.tm.clock.now_us();
        });
        for (const std::string& sent : c.sent) {
            s.tm.env.then([&] {
                s.tm.type(fkey(1));
                s.tm.env.allow_armed_passes(10);
            });
            s.tm.env.then([&, sent] { EXPECT_EQ(s.tm.sent(), sent); });
        }
        EXPECT_FALSE(s.run());
        EXPECT_TRUE(s.tm.env.done());
        EXPECT_EQ(s.tm.clock.now_us() - started, c.pause_us);
    }
}

// kestrel's own ~[NAME] hands NAME to the machine's command (a script to start) and plays on;
// without a command, or without the "]", it is the program's "~[" that sends "[".
TEST(KeyPlaybackCommands, OwnCommandsNameAScriptToStart) {
    struct Case {
        const char* message;
        bool command;
        const char* sent;
        std::vector<std::string> started;
    } cases[] = {
        {"ab~[boot]cd\r", true, "abcd\r", {"boot"}},
        {"~[a]~[b c]~d1x", true, "x", {"a", "b c"}},
        {"~[]", true, "", {""}},
        {"ab~[boot]cd", false, "ab[boot]cd", {}},
        {"ab~[boot", true, "ab[boot", {}},
        {"~~[boot]", true, "~[boot]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ProgramSession s;
        std::vector<std::string> started;
        if (c.command)
            s.tm.machine().set_message_command(
                [&](std::string_view name) { started.emplace_back(name); });
        s.tm.env.then([&] {
            set_key_area(s.program.record(), {c.message}, {{10, ""}});
            s.tm.sent();
        });
        s.tm.env.then([&] {
            s.tm.type(fkey(1));
            s.tm.env.allow_armed_passes(10);
        });
        s.tm.env.then([&] { EXPECT_EQ(s.tm.sent(), c.sent); });
        EXPECT_FALSE(s.run());
        EXPECT_TRUE(s.tm.env.done());
        EXPECT_EQ(started, c.started);
    }
}

// A key typed while a message plays goes to the host first; the message's character of that
// pass follows, none is lost. A function key that starts another message abandons it.
TEST(KeyPlaybackTyping, ATypedKeyGoesBeforeTheMessagesCharacter) {
    struct Case {
        const char* name;
        std::vector<std::string> messages;
        std::string with_f1;   // typed together with F1
        std::string in_pause;  // typed during the message's pause
        std::string sent;
    } cases[] = {
        {"a key typed with F1", {"abcdefgh"}, "X", "", "Xabcdefgh"},
        {"a key typed in a pause", {"abc~d5defghij"}, "", "X", "abcXdefghij"},
        {"two keys typed in a pause", {"abc~d5def"}, "", "XY", "abcXYdef"},
        {"F1 again in a pause goes on", {"abc~d5def"}, "", fkey(1), "abcdef"},
        {"F2 in a pause abandons F1", {"abc~d5def", "xyz"}, "", fkey(2), "abcxyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramSession s;
        s.tm.env.then([&] {
            set_key_area(s.program.record(), c.messages, {{10, ""}});
            s.tm.sent();
            s.tm.type(fkey(1) + c.with_f1);
            s.tm.env.allow_armed_passes(10);
            if (!c.in_pause.empty()) s.tm.env.during_next_sleep([&] { s.tm.type(c.in_pause); });
        });
        s.tm.env.then([&] { EXPECT_EQ(s.tm.sent(), c.sent); });
        EXPECT_FALSE(s.run());
        EXPECT_TRUE(s.tm.env.done());
    }
}

// Every pause of a run of them takes a key at once, as the first does: EXIT, CTRL-C and a
// function key typed in the first of fifty nine-unit pauses act within that pause, and a
// message that goes on after the key still pauses its whole time.
TEST(KeyPlaybackTyping, EveryPauseOfARunTakesAKeyAtOnce) {
    std::string pauses;
    for (int i = 0; i < 50; ++i)
        pauses += "~d9";
    constexpr uint64_t kPauseUs = 9 * kUnitUs;
    struct Case {
        const char* name;
        std::string keys;  // typed half-way through the first pause
        std::string sent;  // what reached the host by the next wait
        bool ends;         // the program has ended
        uint64_t total_us;
    } cases[] = {
        {"EXIT",
         "\x1B"
         "EY",
         "", true, kPauseUs / 2},
        {"CTRL-C", "\x03", "\x03", false, 50 * kPauseUs},
        {"a function key", fkey(2), "xyz", false, kPauseUs / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramSession s;
        uint64_t started = 0, typed_at = 0, seen_at = 0;
        std::string seen;
        bool looked = false;
        auto look = [&] {
            if (std::exchange(looked, true)) return;
            seen = s.tm.sent();
            seen_at = s.tm.clock.now_us();
        };
        s.tm.env.then([&] {
            set_key_area(s.program.record(), {"ab" + pauses + "cd", "xyz"}, {{10, ""}});
            s.tm.type(fkey(1));
            s.tm.env.allow_armed_passes(10);
            started = s.tm.clock.now_us();
            s.tm.env.during_next_sleep([&] {
                EXPECT_EQ(s.tm.sent(), "ab");
                typed_at = s.tm.clock.now_us();
                s.tm.type(c.keys);
                s.tm.env.during_next_sleep(look);  // what is left of the pause
            });
        });
        s.tm.env.then(look);
        EXPECT_EQ(s.run(), c.ends);
        EXPECT_EQ(s.tm.clock.now_us() - started, c.total_us);
        if (c.ends) {
            EXPECT_EQ(s.status, 0);
            continue;
        }
        ASSERT_TRUE(looked);
        EXPECT_EQ(seen, c.sent);
        EXPECT_LT(seen_at - typed_at, kPauseUs);
    }
}

TEST_F(KeyPlayback, AMismatchStartsTheTextAgainWithTheNextCharacter) {
    start_with({"~\"AB\"ok"});
    then_type_playing(fkey(1));
    then_host("AAB");  // the second A resets the match, then B is compared with A
    tm.env.then([&] { EXPECT_EQ(tm.sent(), ""); });
    then_host("xAB");
    tm.env.then([&] { EXPECT_EQ(tm.sent(), "ok"); });
    EXPECT_FALSE(run());
    EXPECT_TRUE(tm.env.done());
}

TEST_F(KeyPlayback, HostBit7IsIgnoredAndCaseMatters) {
    start_with({"~\"Ab\"ok"});
    then_type_playing(fkey(1));
    then_host("aB");
    tm.env.then([&] { EXPECT_EQ(tm.sent(), ""); });
    then_host("\xC1\xE2");
    tm.env.then([&] { EXPECT_EQ(tm.sent(), "ok"); });
    EXPECT_FALSE(run());
}

TEST_F(KeyPlayback, FiftyNineSecondsOfSilenceEndTheWait) {
    start_with({"go~\"ready\"ok"});
    uint64_t last_heard = 0;
    press_and_expect(fkey(1), "go");
    tm.env.then([&] { tm.env.armed_pass_us = 100000; });
    // A chatty host: something every 30 seconds, for five minutes.
    for (int i = 0; i < 10; ++i) {
        tm.env.then([&] {
            EXPECT_FALSE(screen_shows(tm, "Search string not received."));
            tm.host("z");
            last_heard = now();
            tm.env.allow_armed_passes(300);
        });
    }
    tm.env.then([&] { tm.env.allow_armed_passes(1000); });
    tm.env.then([&] {
        EXPECT_TRUE(screen_shows(tm, "Search string not received.\n\nKeyboard now in control."));
        const uint64_t silence = now() - last_heard;
        EXPECT_GE(silence, 58 * kSecond);
        EXPECT_LE(silence, 60 * kSecond);
        EXPECT_EQ(tm.sent(), "");
        EXPECT_EQ(program.record().hook(Slot::send_gate), Routine::idle_gate);
        EXPECT_EQ(program.record().hook(Slot::string_match), Routine::no_op);
    });
    press_and_expect(fkey(1), "go");  // from the beginning
    EXPECT_FALSE(run());
    EXPECT_TRUE(tm.env.done());
}

// The wait for a host text runs on its deadline and on the line's input: a quiet pass may
// sleep long, and the 59 seconds take a few thousand passes, not hundreds of thousands.
TEST_F(KeyPlayback, AWaitForAHostTextIdlesInFewPasses) {
    start_with({"go~\"ready\"ok"});
    press_and_expect(fkey(1), "go");
    uint64_t started = 0, passes = 0;
    tm.env.then([&] {
        tm.env.armed_passes_take_their_bound = true;
        tm.env.allow_armed_passes(100000);
        started = now();
        passes = tm.env.waits(WaitKind::IdleArmed);
    });
    tm.env.then([&] {
        EXPECT_TRUE(screen_shows(tm, "Search string not received."));
        EXPECT_GE(now() - started, 58 * kSecond);
        EXPECT_LE(now() - started, 60 * kSecond);
        EXPECT_LT(tm.env.waits(WaitKind::IdleArmed) - passes, 6000u);
    });
    EXPECT_FALSE(run());
    EXPECT_TRUE(tm.env.done());
}

TEST_F(KeyPlayback, TypedKeysDuringAWait) {
    start_with({"a~\"X\"b"});
    press_and_expect(fkey(1), "a");
    press_and_expect("q\r", "");  // not sent
    then_host("X");
    tm.env.then([&] { EXPECT_EQ(tm.sent(), "b"); });
    press_and_expect(fkey(1), "a");
    press_and_expect("\x03", "");  // ^C ends the wait
    tm.env.then([&] {
        EXPECT_TRUE(screen_shows(tm, "Keyboard now in control."));
        EXPECT_EQ(program.record().hook(Slot::send_gate), Routine::idle_gate);
        tm.host("X");
    });
    tm.env.then([&] { EXPECT_EQ(tm.sent(), ""); });
    press_and_expect(fkey(1), "a");  // from the beginning
    EXPECT_FALSE(run());
    EXPECT_TRUE(tm.env.done());
}

TEST_F(KeyPlayback, AnotherKeyAbandonsThePausedMessage) {
    start_with({"", "a~sb", "c~sd"});
    press_and_expect(fkey(2), "a");
    press_and_expect(fkey(3), "c");
    press_and_expect(fkey(2), "a");
    press_and_expect(fkey(2), "b");
    EXPECT_FALSE(run());
    EXPECT_TRUE(tm.env.done());
}

TEST_F(KeyPlayback, AFunctionKeyEndsAWaitBeforeItActs) {
    start_with({"1~\"X\"2", "z"});
    press_and_expect(fkey(1), "1");
    press_and_expect(fkey(2), "z");  // the gate is open again
    then_host("X");
    tm.env.then([&] {
        EXPECT_EQ(tm.sent(), "");
        EXPECT_EQ(program.record().hook(Slot::retry_action), Routine::no_ack_abort);
    });
    press_and_expect(fkey(1), "1");
    press_and_expect(fkey(1), "2");  // the same key gives the wait up and goes on after it
    EXPECT_FALSE(run());
    EXPECT_TRUE(tm.env.done());
}

TEST_F(KeyPlayback, SearchTextsThatAreEmptyOrUnclosed) {
    start_with({"a~\"\"b", "c~\"XY", "~\""});
    press_and_expect(fkey(1), "ab");
    press_and_expect(fkey(2), "c");
    then_host("XY");
    tm.env.then([&] {
        EXPECT_EQ(tm.sent(), "");
        EXPECT_EQ(program.record().hook(Slot::string_match), Routine::no_op);
        EXPECT_EQ(program.key_messages().current_key(), 0);  // the message has ended
    });
    press_and_expect(fkey(3), "");
    tm.env.then([&] { EXPECT_EQ(program.record().hook(Slot::string_match), Routine::no_op); });
    EXPECT_FALSE(run());
    EXPECT_TRUE(tm.env.done());
}

TEST_F(KeyPlayback, F6ToF8PlayWhenDefinable) {
    start_with({"", "", "", "", "", "six", "seven", "eight"});
    press_and_expect(fkey(6) + fkey(7) + fkey(8), "eight");  // each key abandons the one before
    press_and_expect(fkey(6), "six");
    EXPECT_FALSE(run());
}

TEST_F(KeyPlayback, EditingAPausedMessageStartsItAgain) {
    start_with({"a~sb"});
    press_and_expect(fkey(1), "a");
    then_type("\x1BJX" + std::string(1, '\0'));  // F0: X in front of F1's message
    press_and_expect(fkey(1), "Xa");
    // A line typed into the history moves none of the messages: the pause holds.
    tm.env.then([&] {
        tm.type("line\r");
        program.key_messages().line_input();
    });
    press_and_expect(fkey(1), "b");
    EXPECT_FALSE(run());
    EXPECT_TRUE(tm.env.done());
}

TEST(KeyMessagesSaved, EditedMessagesSurviveShiftF1AndANewStart) {
    std::string file;
    {
        ProgramSession s;
        // F0: F2 gets "hi" and a CR, then Shift F1 saves and Y confirms.
        s.tm.env.then([&] {
            s.tm.type(
                "\x1BJ\x1B"
                "Bhi\r" +
                std::string(1, '\0'));
        });
        s.tm.env.then([&] {
            s.tm.type(
                "\x1B"
                "1Ay");
        });
        EXPECT_FALSE(s.run());
        file = s.tm.dir.read("KSTKEY.DAT");
        ASSERT_EQ(file.size(), SetupRecord::kSize);
    }
    ProgramSession s;
    s.tm.dir.write("KSTKEY.DAT", file);
    s.tm.env.then([&] {
        EXPECT_EQ(key_message(s.program.record(), 2), "hi\r");
        s.tm.sent();
        s.tm.type(fkey(2));
    });
    s.tm.env.then([&] { EXPECT_EQ(s.tm.sent(), "hi\r"); });
    EXPECT_FALSE(s.run());
    EXPECT_TRUE(s.tm.env.done());
}

}  // namespace
}  // namespace kestrel::testing
