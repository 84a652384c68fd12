// ASCII transfers and the recording for real: a shell on a pty, the commands typed as a user
// types them, the files compared with what the host had or got.
#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "support/pty_machine.h"
#include "support/temp_dir.h"
#include "support/transfer_fixture.h"
#include "support/user_script.h"

namespace kestrel::testing {
namespace {

std::string without_cr(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

std::string unix_text(size_t n) {
    return without_cr(text_lines(n));
}

TEST(TransferPty, Receives200KBThatCatPrints) {
    TempDir work;
    const std::string text = unix_text(200 * 1024);
    work.write("big.txt", text);
    PtyMachine m(shell_in(work.path()), 60000);
    UserScript user(m);
    // The End-of-File string comes only from the output: the echo of the command line has it
    // split by quotes.
    user.then(
        [&] { return user.at_prompt(); },
        [&] { m.type(shift_f4_keys(work.file("in.txt") + "\rcat big.txt; echo EO''F\rEOF\r")); });
    user.then([&] { return user.printed("Transmission completed . . . File saved"); },
              [&] { m.type("exit\r"); });
    EXPECT_EQ(m.run(), 0);
    EXPECT_EQ(user.done(), 2u);
    const std::string file = work.read("in.txt");
    EXPECT_EQ(file.size() % 128, 0u);
    const std::string got = without_cr(file);
    const size_t at = got.find(text);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(got.substr(at + text.size(), 5), "EOF\n\x1A");
}

TEST(TransferPty, AHangupDuringAReceiveKeepsEverythingThatCame) {
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        TempDir work;
        const std::string text = unix_text(30 * 1024);
        work.write("big.txt", text);
        // The program on the line prints the file and ends: the line hangs up right after
        // the last bytes.
        PtyMachine m("cd " + work.path() + " && sleep 1 && cat big.txt", 30000);
        UserScript user(m);
        user.then([] { return true; },
                  [&] { m.type(shift_f4_keys(work.file("in.txt") + "\r\r\r")); });
        EXPECT_EQ(m.run(), 0);
        EXPECT_TRUE(user.printed("Transmission completed . . . File saved"));
        const std::string got = without_cr(work.read("in.txt"));
        EXPECT_TRUE(got.compare(0, text.size() + 1, text + "\x1A") == 0)
            << got.size() << " bytes of " << text.size();
    }
}

TEST(TransferPty, Sends100KBToCat) {
    // A text file with CR LF line ends, and one with LF alone.
    for (const std::string& file : {text_lines(100 * 1024), unix_text(100 * 1024)}) {
        SCOPED_TRACE(file.find('\r') == std::string::npos ? "LF" : "CR LF");
        TempDir work;
        work.write("send.txt", file);
        PtyMachine m(shell_in(work.path()), 60000);
        UserScript user(m);
        user.then(
            [&] { return user.at_prompt(); },
            [&] { m.type(shift_f3_keys(work.file("send.txt") + "\rcat > out.txt\r\x04\r")); });
        user.then([&] { return user.printed("Transmission completed.") && user.at_prompt(); },
                  [&] { m.type("exit\r"); });
        EXPECT_EQ(m.run(), 0);
        EXPECT_EQ(user.done(), 2u);
        EXPECT_TRUE(work.read("out.txt") == without_cr(file));
    }
}

// bash reads its command line in raw mode: the first line of a file sent right after the
// command string would reach cat before the terminal is back in line mode, ending in CR and
// running into the second. The file waits until the host has been quiet for a moment.
TEST(TransferPty, TheFileAfterACommandStringReachesAProgramThatBashStarts) {
    const std::string file = "first line\nsecond line\nthird line\n";
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        TempDir work;
        work.write("send.txt", file);
        PtyMachine m("cd " + work.path() + " && PS1='$ ' exec bash --norc --noprofile -i", 30000);
        UserScript user(m);
        user.then(
            [&] { return user.at_prompt(); },
            [&] { m.type(shift_f3_keys(work.file("send.txt") + "\rcat > out.txt\r\x04\r")); });
        user.then([&] { return user.printed("Transmission completed.") && user.at_prompt(); },
                  [&] { m.type("exit\r"); });
        EXPECT_EQ(m.run(), 0);
        EXPECT_EQ(work.read("out.txt"), file);
    }
}

TEST(TransferPty, SendsToAHostThatPromptsForEachLine) {
    TempDir work;
    const std::string file = text_lines(20 * 1024);
    work.write("send.txt", file);
    PtyMachine m(shell_in(work.path()), 60000);
    UserScript user(m);
    user.then([&] { return user.at_prompt(); },
              [&] {
                  m.type(
                      "\x1B"
                      "1E>" +
                      work.file("send.txt") + "\rsh " + test_program("prompt_host.sh") +
                      " out.txt\rquit\r");
              });
    user.then([&] { return user.printed("Transmission completed.") && user.at_prompt(); },
              [&] { m.type("exit\r"); });
    EXPECT_EQ(m.run(), 0);
    EXPECT_EQ(user.done(), 2u);
    EXPECT_TRUE(work.read("out.txt") == without_cr(file));
    EXPECT_FALSE(user.printed("did not acknowledge"));
}

TEST(TransferPty, AHostThatHoldsTheSenderWithXoffGetsTheWholeFile) {
    TempDir work;
    const std::string file = text_lines(20 * 1024);
    work.write("send.txt", file);
    PtyMachine m(shell_in(work.path()), 60000);
    UserScript user(m);
    user.then([&] { return user.at_prompt(); },
              [&] {
                  m.type(shift_f3_keys(work.file("send.txt") + "\rpython3 " +
                                       test_program("xoff_host.py") + " out.txt\rquit\r"));
              });
    // While the host holds it, the sender sends nothing.
    size_t sent_at_xoff = 0;
    uint64_t xoff_us = 0;
    user.then([&] { return m.program.line().host_xoff_seen; },
              [&] {
                  sent_at_xoff = m.j2.sent.size();
                  xoff_us = m.clock.now_us();
              });
    size_t sent_while_held = 0;
    uint64_t xon_us = 0;
    user.then(
        [&] {
            if (!m.program.line().host_xoff_seen) return true;
            sent_while_held = m.j2.sent.size();
            return false;
        },
        [&] { xon_us = m.clock.now_us(); });
    user.then([&] { return user.printed("Transmission completed.") && user.at_prompt(); },
              [&] { m.type("exit\r"); });
    EXPECT_EQ(m.run(), 0);
    EXPECT_EQ(user.done(), 4u);
    EXPECT_TRUE(work.read("out.txt") == without_cr(file));
    EXPECT_GE(xon_us - xoff_us, 2500000u);
    EXPECT_EQ(sent_while_held, sent_at_xoff);
}

TEST(TransferPty, RecordingSavesTheBytesTheHostSent) {
    TempDir work;
    work.write("small.txt", "a small file\nwith two lines\n");
    PtyMachine m(shell_in(work.path()), 60000);
    UserScript user(m);
    size_t from = 0, to = 0;
    user.then([&] { return user.at_prompt(); },
              [&] {
                  m.type(
                      "\x1B"
                      "1G");
                  from = m.j2.received.size();
                  m.type("printf '\\033[1mbold\\033[0m\\t\\001\\n'; cat small.txt\r");
              });
    user.then([&] { return user.at_prompt() && m.j2.received.size() > from + 40; },
              [&] {
                  to = m.j2.received.size();
                  m.type(shift_f8_keys(work.file("rec.txt") + "\r"));
              });
    user.then([&] { return work.exists("rec.txt") && user.quiet_for_ms(300); },
              [&] { m.type("exit\r"); });
    EXPECT_EQ(m.run(), 0);
    EXPECT_EQ(user.done(), 3u);
    EXPECT_TRUE(work.read("rec.txt") == m.j2.received.substr(from, to - from) + "\x1A");
}

}  // namespace
}  // namespace kestrel::testing
