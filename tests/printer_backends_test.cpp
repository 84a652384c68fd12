#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/backends/file_printer.h"
#include "platform/backends/pipe_printer.h"
#include "support/line_io.h"
#include "support/temp_dir.h"

namespace kestrel::testing {
namespace {

void print(PrinterBackend& p, std::string_view text) {
    for (char c : text) {
        ASSERT_TRUE(p.ready());
        p.put(static_cast<uint8_t>(c));
    }
}

// Asks `holds` again with short pauses until it is true or the time runs out.
bool eventually(const std::function<bool()>& holds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLineTimeoutMs);
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        poll(nullptr, 0, 5);
    }
    return true;
}

TEST(FilePrinter, AppendsAndWritesEachLineAsItEnds) {
    TempDir dir;
    dir.write("kestrel.prn", "before\n");
    {
        FilePrinter printer(dir.file("kestrel.prn"));
        EXPECT_FALSE(printer.failed());
        print(printer, "one\ntw");
        EXPECT_EQ(dir.read("kestrel.prn"), "before\none\n");
        print(printer, "o");
    }
    EXPECT_EQ(dir.read("kestrel.prn"), "before\none\ntwo") << "the rest at the end";
}

TEST(FilePrinter, APathThatCannotBeWrittenFailsAtOnceAndIsTriedAgain) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("a-directory"));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const std::string name : {"missing/kestrel.prn", "a-directory", "fifo"}) {
        SCOPED_TRACE(name);
        FilePrinter printer(dir.file(name));
        EXPECT_TRUE(printer.failed());
        EXPECT_FALSE(printer.ready());
    }

    FilePrinter printer(dir.file("missing/kestrel.prn"));
    EXPECT_TRUE(printer.failed());
    std::filesystem::create_directory(dir.file("missing"));
    EXPECT_FALSE(printer.failed());
    print(printer, "now\n");
    EXPECT_EQ(dir.read("missing/kestrel.prn"), "now\n");
}

TEST(PipePrinter, FeedsTheCommandEveryByteAndWaitsForItAtTheEnd) {
    TempDir dir;
    const std::string text = all_byte_values() + "line\n" + std::string(100000, 'x');
    {
        PipePrinter printer("cat > '" + dir.file("out") + "'");
        for (char c : text) {
            ASSERT_TRUE(eventually([&] { return printer.ready(); }));
            printer.put(static_cast<uint8_t>(c));
        }
        EXPECT_FALSE(printer.failed());
    }
    EXPECT_EQ(dir.read("out"), text);
}

TEST(PipePrinter, IsNotReadyWhileTheCommandDoesNotRead) {
    TempDir dir;
    const std::string go = dir.file("go");
    ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
    PipePrinter printer("read x < '" + go + "'; cat > '" + dir.file("out") + "'");
    size_t printed = 0;
    while (printer.ready() && printed < 1000000) {
        printer.put('y');
        ++printed;
    }
    EXPECT_LT(printed, 1000000u) << "the pipe should have filled";
    EXPECT_FALSE(printer.failed());

    int fd = open(go.c_str(), O_WRONLY);  // lets the command go on
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "\n", 1), 1);
    close(fd);
    EXPECT_TRUE(eventually([&] { return printer.ready(); }));
}

TEST(PipePrinter, ACommandThatHasGoneIsAFailureNotTheEndOfKestrel) {
    PipePrinter printer("exec 0<&-; sleep 0.1");
    ASSERT_TRUE(printer.ready());
    EXPECT_TRUE(eventually([&] {
        if (printer.ready()) printer.put('\n');  // EPIPE, and no SIGPIPE
        return printer.failed();
    }));
    EXPECT_FALSE(printer.ready());
}

}  // namespace
}  // namespace kestrel::testing
