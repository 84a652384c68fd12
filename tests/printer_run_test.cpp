// kestrel run headless with printer copy on and a printer that stops reading: a command that
// never reads its pipe, a FIFO whose reader never reads, a FIFO nobody opened. The printer
// never holds the display, its failure turns printer copy off, and EXIT ends kestrel at once
// with the printer command ended and reaped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "platform/backends/unique_fd.h"
#include "support/eventually.h"
#include "support/kestrel_process.h"

namespace kestrel::testing {
namespace {

constexpr int kLines = 300000;  // some 2 MB: more than the printer's backlog and pipe hold

// Gone, or a zombie that its new parent has not reaped: either way no longer running.
bool process_ended(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// The host waits for a key, floods the screen, then asks the console to identify itself: the
// answer comes once the display has shown everything before it, and the host notes it.
std::string flooding_host(const TempDir& dir) {
    return "exec:stty -echo -icanon; head -c 1 >/dev/null; seq 1 " + std::to_string(kLines) +
           "; printf 'END\\r\\n\\033Z'; head -c 3 > '" + dir.file("answered") + "'; exec sleep 100";
}

TEST(PrinterRun, APrinterThatStopsReadingCostsTheScreenNoLineAndExitNoTime) {
    for (const std::string kind : {"command", "fifo read by nobody", "fifo opened by nobody"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const std::string fifo = dir.file("printer.fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        UniqueFd reader;
        std::string printer = fifo;
        if (kind == "command") {
            printer = "|echo $$ > '" + dir.file("printer.pid") + "'; exec sleep 100";
        } else if (kind == "fifo read by nobody") {
            reader.reset(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            ASSERT_TRUE(reader);
        }
        KestrelProcess kestrel(dir, {"--printer", printer, "--j2", flooding_host(dir)});
        kestrel.type(
            "\x1B"
            "1J\r");  // Shift F10, printer copy on; then the host's go
        ASSERT_TRUE(eventually([&] { return dir.read("answered") == "\x1B/K"; }, 60000))
            << "the display did not reach the end of the text";
        kestrel.type(
            "\x1B"
            "EY");
        const long ms = kestrel.ms_to_end(5000);
        EXPECT_GE(ms, 0) << "kestrel did not end";
        EXPECT_LT(ms, 1000);
        EXPECT_EQ(kestrel.status(), 0);

        const std::vector<std::string> rows = kestrel.screen();
        ASSERT_EQ(rows.size(), 25u);
        int end = -1;
        for (int r = 0; r < 24; ++r) {
            if (rows[r] == "END") end = r;
        }
        ASSERT_GE(end, 20);
        for (int r = 0; r < end; ++r)
            EXPECT_EQ(rows[r], std::to_string(kLines - end + r + 1)) << "row " << r;
        EXPECT_EQ(rows[24].find("Printer"), std::string::npos) << "printer copy is off";
        if (reader) {
            char head[64];
            const ssize_t n = read(reader.get(), head, sizeof head);
            EXPECT_NE(std::string(head, static_cast<size_t>(std::max<ssize_t>(n, 0)))
                          .find("1\r\n2\r\n3\r\n4\r\n"),
                      std::string::npos)
                << "printed as received";
        }
        if (kind == "command") {
            std::string pid = dir.read("printer.pid");
            pid.erase(pid.find_last_not_of('\n') + 1);
            EXPECT_TRUE(eventually([&] { return process_ended(pid); }, 1000))
                << "the printer command " << pid << " is still running";
        }
    }
}

}  // namespace
}  // namespace kestrel::testing
