// The log of the line (--log): a scripted session on the test machine's clock, logged as text
// and hex with each kind of stamp and compared with its committed golden; the text format's
// line model alone; and a log whose file cannot be written.
#include "app/line_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/log_format.h"
#include "support/program_fixture.h"

namespace kestrel::testing {
namespace {

// The trailing slash lets a test append a golden's file name directly.
const std::string kGoldens = std::string(KESTREL_SOURCE_DIR) + "/tests/data/logs/";
constexpr int64_t kStartEpochUs = 1798185600LL * 1000000;  // 2026-12-25T08:00:00Z
constexpr long kZoneOffsetS = 3600;                        // the log's zone: UTC+01:00

// Reads in binary so that CR LF and bytes outside ASCII compare exactly. A file that cannot be
// opened gives an empty string, so a missing golden appears as a mismatch with the logged text.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run of the same session: the golden it must equal and the options that produce it. `sent`
// decides whether the typed bytes are logged beside the received ones.
struct GoldenCase {
    const char* golden;
    LogFormat format;
    LogTime time;
    bool sent;
};

class LoggedSession : public ProgramTest, public ::testing::WithParamInterface<GoldenCase> {
  protected:
    // After `ms` of the clock, the host sends `bytes`.
    void host_after(uint64_t ms, std::string bytes) {
        // Only queues the step; the captures are copies because the step runs after this call has
        // returned. The clock moves inside the step, so the waits add up: 250 ms and then 1500 ms
        // put the first typing at 1750 ms.
        tm.env.then([this, ms, bytes] {
            tm.clock.advance_ms(ms);
            tm.host(bytes);
        });
    }
    void type_after(uint64_t ms, std::string keys) {
        tm.env.then([this, ms, keys] {
            tm.clock.advance_ms(ms);
            tm.type(keys);
        });
    }
};

// A logon, a listing and a screen of a full-screen program: CR LF, a prompt without its line
// end, an echo, a password that is not echoed, reverse video, a clear screen and a cursor
// address, backspaces over a typing error, a tab, an erase to the end of the line, graphics
// characters and a few bytes outside ASCII.
TEST_P(LoggedSession, EqualsItsGolden) {
    const GoldenCase& c = GetParam();
    TempDir out;
    LogOptions options;
    options.file = out.file("session.log");
    options.format = c.format;
    options.time = c.time;
    options.sent = c.sent;
    // Pairs the test clock's present reading with a fixed time of day and zone, so the stamps do
    // not depend on when or where the test runs.
    LineLog log(options, LogStamp(c.time, tm.clock.now_us(), kStartEpochUs, kZoneOffsetS));
    // The machine gets a pointer to a local object, so the tap must be taken off again before
    // `log` goes out of scope.
    tm.machine().set_line_tap(&log);

    host_after(250, "\r\nkestrel login: ");
    type_after(1500, "alice\r");
    host_after(20, "alice\r\nPassword: ");
    type_after(2000, "secret\r");
    host_after(400, "\r\nLast login: Thu Dec 24 on ttyS0\r\n\x1bp$\x1bq ");
    type_after(1200, "lx\x7f");
    host_after(15, "lx\b \b");
    type_after(300, "s\r");
    host_after(10, "s\r\nnotes.txt\tplan.txt\r\n$ ");
    type_after(2500, "top\r");
    // The literal is split after \x1b because a following E would be read as another hex digit.
    // ESC Y takes row and column as characters offset by 32: two spaces are row 0, column 0, and
    // "!&" is row 1, column 6, just past "load".
    host_after(30,
               "top\r\n\x1b"
               "E\x1bY  Tasks: 12\x1bY!!load\x1bY!&0.42 now\x1bK\r\n");
    host_after(5,
               "\x1b"
               "Fafa\x1bG caf\xe9 \x01\xff\r\n");
    host_after(1100, "$ ");
    type_after(700, "exit\r");
    // Plays the steps queued above; until here no byte of the script has passed through the log.
    run();
    tm.machine().set_line_tap(nullptr);
    // Closed before the file is read back, so that everything logged is in it and a failure of the
    // last write is seen by the check below.
    log.close();
    EXPECT_FALSE(log.failure()) << *log.failure();

    const std::string logged = read_file(options.file);
    EXPECT_EQ(logged, read_file(kGoldens + c.golden)) << "logged:\n" << logged;
}

INSTANTIATE_TEST_SUITE_P(
    LineLog, LoggedSession,
    ::testing::Values(GoldenCase{"session-text-iso-sent.txt", LogFormat::text, LogTime::iso, true},
                      GoldenCase{"session-text-ms.txt", LogFormat::text, LogTime::ms, false},
                      GoldenCase{"session-hex-delta-sent.txt", LogFormat::hex, LogTime::delta,
                                 true},
                      GoldenCase{"session-hex.txt", LogFormat::hex, LogTime::none, false}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) {
        // Test names may not hold dashes or dots, so "session-text-ms.txt" becomes
        // "session_text_ms".
        std::string name = info.param.golden;
        name = name.substr(0, name.find('.'));
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// The received text alone, as the text format writes it.
std::string text_of(const std::string& bytes) {
    LogOptions options;
    options.format = LogFormat::text;
    auto formatter = make_log_formatter(options, LogStamp(LogTime::none, 0, 0, 0));
    std::string out;
    formatter->received(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, out);
    // Writes out a line still open at the end of the input; without it "$ " would yield nothing
    // instead of "$\n".
    formatter->finish(out);
    return out;
}

TEST(TextLog, IsTheTextAsTheScreenShowsItLineByLine) {
    // Expected texts follow the cursor. In "delete a character", two ESC D move from column 3 back
    // to 1, and ESC N removes the b, leaving "ac". For bit 7, 0xC1 and 0xE2 lose their top bit and
    // become 0x41 and 0x62, "Ab". Of 4100 characters, 4096 fill one line and the other 4 start the
    // next.
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"CR over the line", "abcdef\rXY\r\n", "XYcdef\n"},
        {"a bare LF keeps the column", "ab\ncd\r\n", "ab\n  cd\n"},
        {"blank lines stay", "a\r\n\r\n\r\nb", "a\n\n\nb\n"},
        {"erase to the end of the line",
         "abcdef\r\x1b"
         "Cx\x1bK\r\n",
         "ax\n"},
        {"insert mode pushes right",
         "ac\x1b"
         "D\x1b@b\x1bO\r\n",
         "abc\n"},
        {"delete a character",
         "abc\x1b"
         "D\x1b"
         "D\x1bN\r\n",
         "ac\n"},
        {"a tab to the next multiple of 8", "a\tb\r\n", "a       b\n"},
        {"a sequence split nowhere shows", "x\x1bY", "x\n"},
        {"a move to another row ends the line", "top\x1bY*(mid\r\n", "top\n        mid\n"},
        {"a move within the row does not", "\x1bY%%ab\x1bY%)cd\r\n", "     ab  cd\n"},
        {"graphics characters as their symbols",
         "\x1b"
         "Fa`\x1bG\r\n",
         "\u2500\u2502\n"},
        {"bit 7 shows the glyph of the low seven", "\xc1\xe2\r\n", "Ab\n"},
        {"controls the console ignores", "a\x01\x7f\x07z\r\n", "az\n"},
        {"a line longer than the model is cut", std::string(4100, 'x') + "\r\n",
         std::string(4096, 'x') + "\n" + std::string(4, 'x') + "\n"},
        {"the last line without an end", "$ ", "$\n"},
        {"ANSI sequences and UTF-8 as the console reads them",
         "\x1b[1;31mred\x1b[0m caf\xc3\xa9\r\n", "red cafe\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text_of(c.bytes), c.text);
    }
}

// A script's log() in the log: a line of its own after what ended before it, none in raw.
TEST(LogNote, IsALineOfItsOwnAfterTheLinesBeforeIt) {
    // In hex the note closes the row begun before it, and the offset goes on from 4, since the
    // note is not counted as traffic.
    struct Case {
        LogFormat format;
        std::string out;
    } cases[] = {
        {LogFormat::raw, "ab\r\ncd"},
        {LogFormat::text, "ab\n-- loaded\ncd\n"},
        {LogFormat::hex,
         "00000000  61 62 0d 0a                                       |ab..|\n-- loaded\n"
         "00000004  63 64                                             |cd|\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        LogOptions options;
        options.format = c.format;
        auto formatter = make_log_formatter(options, LogStamp(LogTime::none, 0, 0, 0));
        std::string out;
        formatter->received(reinterpret_cast<const uint8_t*>("ab\r\n"), 4, 0, out);
        formatter->note("loaded", 0, out);
        formatter->received(reinterpret_cast<const uint8_t*>("cd"), 2, 0, out);
        formatter->finish(out);
        EXPECT_EQ(out, c.out);
    }
}

TEST(LineLogFile, ThatCannotBeOpenedFailsOnceAndTakesNothing) {
    TempDir dir;
    LogOptions options;
    // The parent folders do not exist, so opening fails in the constructor already.
    options.file = dir.file("no/such/folder/x.log");
    LineLog log(options, LogStamp(LogTime::none, 0, 0, 0));
    ASSERT_TRUE(log.failure());
    EXPECT_EQ(*log.failure(),
              "cannot write the log " + options.file + ": No such file or directory");
    // Taken after the failed open, so the comparison at the end shows that neither receiving nor
    // closing counts a further failure.
    const uint32_t failures = log.failures();
    const uint8_t bytes[] = {'a', 'b'};
    log.received(bytes, sizeof bytes, 0);
    log.close();
    EXPECT_EQ(log.failures(), failures);
}

TEST(LineLogFile, ThatFailsWhileWritingSaysSoOnce) {
    LogOptions options;
    // On Linux this device opens normally but refuses each write for lack of space, which
    // separates a write failure from an open failure.
    options.file = "/dev/full";
    LineLog log(options, LogStamp(LogTime::none, 0, 0, 0));
    EXPECT_FALSE(log.failure());
    const std::string block(64 * 1024, 'x');
    // 64 blocks of 64 KiB make 4 MiB, so the log goes on receiving long after a write has failed;
    // the count must still be 1.
    for (int i = 0; i < 64; ++i)
        log.received(reinterpret_cast<const uint8_t*>(block.data()), block.size(), 0);
    log.close();
    ASSERT_TRUE(log.failure());
    EXPECT_EQ(*log.failure(), "cannot write the log /dev/full: No space left on device");
    EXPECT_EQ(log.failures(), 1u);
}

TEST(LineLogFile, IsMadeAnewOrAppendedTo) {
    TempDir dir;
    dir.write("x.log", "before\n");
    LogOptions options;
    options.file = dir.file("x.log");
    const uint8_t bytes[] = {'n', 'e', 'w', '\n'};
    // Appending comes first, while "before" is still in the file. The second pass then finds
    // "before\nnew\n" and must leave only "new\n", which proves that the old content is dropped.
    for (bool append : {true, false}) {
        options.append = append;
        LineLog log(options, LogStamp(LogTime::none, 0, 0, 0));
        log.received(bytes, sizeof bytes, 0);
        log.close();
        EXPECT_EQ(dir.read("x.log"), append ? "before\nnew\n" : "new\n");
    }
}

}  // namespace
}  // namespace kestrel::testing
