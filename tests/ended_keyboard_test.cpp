// A wait for a key once no key can come (the standard input of a headless run has ended): a
// line whose hangup ends the run may still end it; a wait that nothing can end ends the run as
// EXIT does, and says which wait it was.
#include <gtest/gtest.h>

#include <optional>

#include "support/program_session.h"

namespace kestrel::testing {
namespace {

TEST(EndedKeyboard, AKeyWaitNothingCanEndEndsTheRunAsExitDoes) {
    struct Case {
        const char* name;
        bool old_setup_file;       // the start-up's message waits for a key
        bool hangup_ends_the_run;  // J2's hangup ends the run (an exec: line)
        const char* prompt;        // what the wait said, or none when the wait goes on
    } cases[] = {
        // The program on the line only starts after the start-up: it cannot hang up yet.
        {"the start-up's message about an older setup file", true, true,
         "Press any key to continue."},
        {"EXIT's question, with a line that does not end the run", false, false,
         "Confirm (Y or N):"},
        {"EXIT's question, with a line that may hang up", false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramSession s;
        s.tm.machine().set_exit_on_hangup(PortId::J2, c.hangup_ends_the_run);
        if (c.old_setup_file) {
            s.tm.dir.write("KSTKEY.DAT", std::string("\x00\x01", 2));
            s.tm.machine().console().end_keyboard();
        } else {
            s.tm.env.then([&] {
                s.tm.type(
                    "\x1B"
                    "E");
                s.tm.machine().console().end_keyboard();
            });
        }
        // The host that may hang up goes, with a status of its own.
        s.tm.env.then([&] { s.tm.j2.hang_up(4); });
        ASSERT_TRUE(s.run());
        const std::optional<Machine::EndedKeyWait>& ended = s.tm.machine().ended_key_wait();
        if (!c.prompt) {
            EXPECT_EQ(s.status, 4);
            EXPECT_FALSE(ended.has_value());
            continue;
        }
        EXPECT_EQ(s.status, 0);
        EXPECT_FALSE(s.tm.env.done()) << "the wait ended before the host went";
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(ended->at_start_up, c.old_setup_file);
        EXPECT_EQ(ended->prompt, c.prompt);
    }
}

}  // namespace
}  // namespace kestrel::testing
