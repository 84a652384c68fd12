#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/backends/file_printer.h"
#include "platform/backends/pipe_printer.h"
#include "platform/backends/printer_backlog.h"
#include "platform/backends/unique_fd.h"
#include "support/eventually.h"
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

bool eventually(const std::function<bool()>& holds) {
    return testing::eventually(holds, kLineTimeoutMs);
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

// A reader that stops reading, behind a pipe to a command or a FIFO given as the path: the
// printer takes what its backlog holds without ever waiting, then fails. Once the reader reads
// again the backlog goes out as the machine serves the printer (flush), every byte in order,
// and the printer is ready again.
TEST(PrinterBackends, AReaderThatStopsReadingFailsThePrinterOnlyOnceItsBacklogIsFull) {
    for (const std::string kind : {"pipe", "fifo"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const std::string go = dir.file("go"), fifo = dir.file("fifo");
        ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        UniqueFd reader;
        std::unique_ptr<PrinterBackend> printer;
        if (kind == "pipe") {
            printer = std::make_unique<PipePrinter>("read x < '" + go + "'; cat > '" +
                                                    dir.file("out") + "'");
        } else {
            reader.reset(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            ASSERT_TRUE(reader);
            printer = std::make_unique<FilePrinter>(fifo);
        }
        std::string printed;
        while (printer->ready() && printed.size() < 8 * PrinterBacklog::kBound) {
            const char ch = static_cast<char>(printed.size() % 251);
            printer->put(static_cast<uint8_t>(ch));
            printed += ch;
        }
        EXPECT_TRUE(printer->failed());
        EXPECT_GE(printed.size(), PrinterBacklog::kBound);
        EXPECT_LT(printed.size(), 4 * PrinterBacklog::kBound) << "the backlog has a bound";

        std::string received;
        auto take = [&] {
            char buf[65536];
            for (ssize_t n; (n = read(reader.get(), buf, sizeof buf)) > 0;)
                received.append(buf, static_cast<size_t>(n));
        };
        if (kind == "pipe") {
            const int fd = open(go.c_str(), O_WRONLY);  // lets the command go on
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, "\n", 1), 1);
            close(fd);
        }
        EXPECT_TRUE(eventually([&] {
            if (reader) take();
            printer->flush();
            return printer->ready() && !printer->has_pending();
        }));
        if (kind == "pipe") {
            printer.reset();  // the command has read everything and finishes
            received = dir.read("out");
        } else {
            EXPECT_TRUE(eventually([&] {
                take();
                return received.size() == printed.size();
            }));
        }
        EXPECT_EQ(received.size(), printed.size());
        EXPECT_TRUE(received == printed);
    }
}

// The state letter of a process, or 0 when it is gone; a zombie ('Z') has ended too.
char process_state(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() ? 0 : line[paren + 2];
}

bool ended(const std::string& pid) {
    const char state = process_state(pid);
    return state == 0 || state == 'Z';
}

// At the end a command that reads nothing is not waited for: it and what it started in its
// process group are ended (SIGTERM, then SIGKILL for a part that ignores it) and reaped. One
// that has read everything is given the time to finish its work.
TEST(PipePrinter, TheEndStopsACommandThatDoesNotReadAndLetsAReaderFinish) {
    TempDir dir;
    {
        PipePrinter printer("echo $$ > '" + dir.file("sh.pid") +
                            "'; (trap '' TERM; exec sleep 100) & echo $! > '" +
                            dir.file("child.pid") + "'; wait");
        for (int i = 0; i < 1000 && printer.ready(); ++i)
            printer.put('z');
        ASSERT_TRUE(eventually([&] { return dir.exists("child.pid"); }));
        ASSERT_TRUE(eventually([&] { return !dir.read("child.pid").empty(); }));
    }
    for (const char* file : {"sh.pid", "child.pid"}) {
        std::string pid = dir.read(file);
        pid.erase(pid.find_last_not_of('\n') + 1);
        SCOPED_TRACE(file + (": " + pid));
        EXPECT_TRUE(eventually([&] { return ended(pid); }));
    }

    {
        PipePrinter printer("cat > '" + dir.file("out") + "'; sleep 0.2; echo finished >> '" +
                            dir.file("out") + "'");
        print(printer, "all of it\n");
    }
    EXPECT_EQ(dir.read("out"), "all of it\nfinished\n");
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
