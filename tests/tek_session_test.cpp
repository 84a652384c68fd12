// 4010 mode in a real run of kestrel: a program on the line asks for the crosshair and gets the
// typed key and the position back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace kestrel::testing {
namespace {

TEST(TekSession, TheCrosshairSendsTheKeyAndThePositionToTheProgram) {
    TempDir dir;
    const std::string fifo = dir.file("keys");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int keys = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(keys, 0);
    // Shift F9, then a "g" that tells the program kestrel is in 4010 mode; the program types
    // keypad 5 (the centre) and "1" once the crosshair waits.
    ASSERT_EQ(write(keys,
                    "\x1B"
                    "1Ig",
                    4),
              4);
    const HeadlessRun run =
        run_headless_on(dir,
                        {"--j2", "exec:python3 " + test_program("crosshair_host.py") + " " +
                                     dir.file("reply") + " " + fifo + " b531"},
                        keys);
    close(keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("reply"), "1\x2F\x3F\x2C\x25\r");  // "1", X 511, Y 389, CR
}

}  // namespace
}  // namespace kestrel::testing
