// Automatic logon for real: a login host on a pty, and one press of F1 whose message, from a
// setup file, waits for each prompt before it answers.
#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "support/key_area_text.h"
#include "support/program_session.h"

namespace kestrel::testing {
namespace {

// A setup file as Shift F1 writes it, with F1's message set.
std::string setup_file_with_f1(const std::string& message) {
    ProgramSession s;
    s.tm.env.then([&] {
        set_key_area(s.program.record(), {message}, {{10, ""}});
        s.tm.type(
            "\x1B"
            "1Ay");
    });
    s.run();
    return s.tm.dir.read("KSTKEY.DAT");
}

TEST(AutoLogon, AnswersEachPromptOnlyOnceItHasCome) {
    struct Case {
        const char* message;
        const char* report;
    } cases[] = {
        {"\r~\"login: \"alice\r~\"Password: \"secret\r", "name=alice password=secret early=no"},
        // Without the waits the password is there before the host asks: the host can tell.
        {"\ralice\rsecret\r", "name=alice password=secret early=yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        dir.write("KSTKEY.DAT", setup_file_with_f1(c.message));
        const HeadlessRun run =
            run_headless(dir, {"--j2", "exec:bash " + test_program("login_host.sh")},
                         "\x1B"
                         "S");
        EXPECT_EQ(run.status, 0);
        bool reported = false;
        for (const std::string& row : run.rows)
            if (row == c.report) reported = true;
        EXPECT_TRUE(reported) << "the host did not report " << c.report;
    }
}

}  // namespace
}  // namespace kestrel::testing
