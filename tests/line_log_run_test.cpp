// The log of the line in whole runs of kestrel: a flood logged raw equals the bytes, on each
// kind of line; a stop signal in the middle of a flood leaves a whole log; a log that cannot be
// written is reported once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"
#include "support/headless_run.h"
#include "support/kestrel_process.h"
#include "support/loopback_listener.h"
#include "support/shell_command.h"
#include "support/socat_serial_pair.h"
#include "support/temp_dir.h"

namespace kestrel::testing {
namespace {

constexpr int kTimeoutMs = 60000;

std::string random_bytes(size_t n, unsigned seed, bool with_flow_control = true) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& b : bytes) {
        do
            b = static_cast<char>(random() & 0xFF);
        while (!with_flow_control && (b == '\x11' || b == '\x13'));
    }
    return bytes;
}

// A program on a pty that writes `file` with the pty in raw mode: the bytes as they are, and
// none of kestrel's replies echoed back.
std::string raw_cat(const std::string& file) {
    return "exec:sh -c 'stty raw -echo; cat " + file + "; sleep 1'";
}

uintmax_t size_of(const TempDir& dir, const std::string& name) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(dir.file(name), ec);
    return ec ? 0 : size;
}

size_t count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

TEST(LogRun, AFloodOf20MBLoggedRawEqualsTheBytes) {
    TempDir dir;
    const std::string flood = random_bytes(20 * 1000 * 1000, 26);
    dir.write("flood.bin", flood);
    KestrelProcess kestrel(dir, {"--j2", raw_cat(dir.file("flood.bin")), "--log", "flood.log"});
    ASSERT_TRUE(kestrel.wait_for_end(kTimeoutMs * 2));
    EXPECT_EQ(kestrel.status(), 0) << kestrel.standard_error();
    const std::string logged = dir.read("flood.log");
    ASSERT_EQ(logged.size(), flood.size());
    EXPECT_TRUE(logged == flood) << "the log differs from the flood";
}

// Every kind of line is logged where the port passes its bytes: a serial device (a socat pty
// pair), a program on a pty, a TCP host. Without XOFF among the bytes: the program would hold
// what it sends (its replies to ESC Z) until an XON came.
TEST(LogRun, EveryKindOfLineIsLogged) {
    const std::string bytes = random_bytes(256 * 1024, 7, false);
    {
        SCOPED_TRACE("device");
        TempDir dir;
        SocatSerialPair serial;
        KestrelProcess kestrel(dir, {"--j2", serial.device(), "--log", "line.log"});
        // The host reads what kestrel sends (its XOFF and XON, its replies), so that the pty
        // pair never fills that way.
        std::atomic<bool> sent{false};
        std::thread reader([&] {
            while (!sent)
                serial.host_receive(1 << 16, 50);
        });
        // 1 KB at a time, each once the last is logged: socat relays one way at a time, and
        // would hold kestrel's XOFF while it waits to hand kestrel bytes that a busy kestrel
        // does not read yet.
        const std::string device_bytes = bytes.substr(0, 64 * 1024);
        for (size_t at = 0; at < device_bytes.size(); at += 1024) {
            serial.host_send(device_bytes.substr(at, 1024));
            ASSERT_TRUE(
                eventually([&] { return size_of(dir, "line.log") >= at + 1024; }, kTimeoutMs));
        }
        kestrel.type("\033EY");
        EXPECT_TRUE(kestrel.wait_for_end(kTimeoutMs));
        sent = true;
        reader.join();
        EXPECT_TRUE(dir.read("line.log") == device_bytes);
    }
    {
        SCOPED_TRACE("exec");
        TempDir dir;
        dir.write("bytes.bin", bytes);
        KestrelProcess kestrel(dir, {"--j2", raw_cat(dir.file("bytes.bin")), "--log", "line.log"});
        ASSERT_TRUE(kestrel.wait_for_end(kTimeoutMs));
        EXPECT_TRUE(dir.read("line.log") == bytes);
    }
    {
        SCOPED_TRACE("tcp");
        TempDir dir;
        LoopbackListener listener;
        KestrelProcess kestrel(
            dir, {"--j2", "tcp:127.0.0.1:" + std::to_string(listener.port()), "--log", "line.log"});
        const int peer = listener.accept_one(kTimeoutMs);
        ASSERT_GE(peer, 0);
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t w = write(peer, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(w, 0);
            done += static_cast<size_t>(w);
        }
        // The end of what the host sends, and what kestrel sent read to its end, so that the
        // close is no reset, which would throw away what kestrel has not read yet.
        shutdown(peer, SHUT_WR);
        char drain[4096];
        while (read(peer, drain, sizeof drain) > 0) {
        }
        close(peer);
        ASSERT_TRUE(kestrel.wait_for_end(kTimeoutMs));
        EXPECT_TRUE(dir.read("line.log") == bytes);
    }
}

// The numbers 1, 2, 3 ... a line each, as the pty gives them (CR LF).
std::string numbers_up_to(size_t bytes) {
    std::string text;
    for (long n = 1; text.size() < bytes; ++n)
        text += std::to_string(n) + "\r\n";
    return text;
}

// The last number the screen showed when kestrel ended.
long last_number_shown(const std::vector<std::string>& rows) {
    long last = 0;
    for (const std::string& row : rows)
        if (!row.empty() && row.find_first_not_of("0123456789") == std::string::npos)
            last = std::max(last, std::stol(row));
    return last;
}

// SIGTERM while a program floods the line: kestrel ends as EXIT does, and the log holds every
// byte up to where the reading stopped, at least what reached the screen, with nothing lost in
// between: raw, the bytes themselves; text, the lines one after another, the last one too.
TEST(LogRun, AStopSignalDuringAFloodLeavesAWholeLog) {
    for (const char* format : {"raw", "text"}) {
        SCOPED_TRACE(format);
        TempDir dir;
        KestrelProcess kestrel(dir, {"--j2", "exec:sh -c 'stty -echo; seq 1 100000000'", "--log",
                                     "flood.log", "--log-format", format});
        ASSERT_TRUE(eventually([&] { return size_of(dir, "flood.log") > 2000000; }, kTimeoutMs));
        kestrel.signal(SIGTERM);
        ASSERT_TRUE(kestrel.wait_for_end(kTimeoutMs));
        EXPECT_EQ(kestrel.status(), 128 + SIGTERM);
        const std::string logged = dir.read("flood.log");
        const long shown = last_number_shown(kestrel.screen());
        ASSERT_GT(shown, 0);
        if (std::string(format) == "raw") {
            EXPECT_TRUE(logged == numbers_up_to(logged.size()).substr(0, logged.size()));
            // The last number may have reached the screen, and the log, only in part.
            EXPECT_NE(logged.find("\r\n" + std::to_string(shown)), std::string::npos);
        } else {
            long n = 0;
            size_t at = 0;
            for (size_t end; (end = logged.find('\n', at)) != std::string::npos; at = end + 1) {
                const std::string line = logged.substr(at, end - at);
                const std::string expected = std::to_string(++n);
                if (line != expected &&
                    !(end + 1 == logged.size() && expected.rfind(line, 0) == 0 && !line.empty())) {
                    ADD_FAILURE() << "line " << n << " is '" << line << "'";
                    break;
                }
            }
            EXPECT_EQ(at, logged.size()) << "the last line has its end";
            EXPECT_GE(n, shown);
        }
    }
}

TEST(LogRun, ALogThatCannotBeWrittenIsReportedOnce) {
    TempDir dir;
    dir.write("lines.txt", numbers_up_to(2 * 1024 * 1024));
    struct Case {
        std::string log;
        std::string line;
        std::string report;
    } cases[] = {
        {dir.file("no/such/folder/x.log"), "exec:echo hello",
         "kestrel: cannot write the log " + dir.file("no/such/folder/x.log") +
             ": No such file or directory\n"},
        {"/dev/full", raw_cat(dir.file("lines.txt")),
         "kestrel: cannot write the log /dev/full: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        const HeadlessRun run = run_headless(dir, {"--j2", c.line, "--log", c.log});
        EXPECT_EQ(run.status, 0) << run.error;
        EXPECT_EQ(count(run.error, "cannot write the log"), 1u) << run.error;
        EXPECT_NE(run.error.find(c.report), std::string::npos) << run.error;
    }
}

// A FIFO whose reader never reads: the run goes on, and its end waits for the reader a few
// seconds at most, then says that the log was not written to its end.
TEST(LogRun, AReaderOfTheLogThatDoesNotReadHoldsNeitherTheLineNorTheEnd) {
    TempDir dir;
    const std::string lines = numbers_up_to(2 * 1024 * 1024);
    dir.write("lines.txt", lines);
    const std::string last = lines.substr(lines.rfind("\r\n", lines.size() - 3) + 2,
                                          lines.size() - lines.rfind("\r\n", lines.size() - 3) - 4);
    ASSERT_EQ(mkfifo(dir.file("log.fifo").c_str(), 0600), 0);
    const int reader = open(dir.file("log.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const auto started = std::chrono::steady_clock::now();
    const HeadlessRun run =
        run_headless(dir, {"--j2", raw_cat(dir.file("lines.txt")), "--log", "log.fifo"});
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
            .count();
    close(reader);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_LT(seconds, 15);
    EXPECT_EQ(count(run.error, "cannot write the log"), 1u) << run.error;
    EXPECT_NE(run.error.find("its reader took too long to take the rest"), std::string::npos)
        << run.error;
    EXPECT_NE(std::find(run.rows.begin(), run.rows.end(), last), run.rows.end())
        << "the whole flood was shown, up to " << last;
}

}  // namespace
}  // namespace kestrel::testing
