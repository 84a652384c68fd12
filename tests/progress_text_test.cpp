// The row a front end shows while a file moves: its name, the bytes (of the size, where known),
// the rate, the time left and the retries.
#include "ui/progress_text.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(ProgressText, SaysWhatIsKnownOfTheFileOnTheMove) {
    struct Case {
        const char* what;
        bool sending;
        bool total_known;
        uint64_t total;
        uint64_t bytes;
        uint32_t retries;
        uint64_t elapsed_us;
        const char* text;
    } cases[] = {
        {"a receive at its start", false, false, 0, 1, 0, 0, "Receiving IN.BIN  1 byte"},
        {"a receive without a size", false, false, 0, 20480, 0, 2000000,
         "Receiving IN.BIN  20,480 bytes  10.0 KB/s"},
        {"a send with its size and time left", true, true, 307200, 102400, 0, 10000000,
         "Sending IN.BIN  102,400 of 307,200 bytes  10.0 KB/s  0:20 left"},
        {"hours left", true, true, 50000000, 1000, 2, 10000000,
         "Sending IN.BIN  1,000 of 50,000,000 bytes  100 bytes/s  138:53:10 left  2 retries"},
        {"done, one retry", true, true, 128, 128, 1, 1000000,
         "Sending IN.BIN  128 of 128 bytes  128 bytes/s  1 retry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransferProgress p;
        p.start("IN.BIN", c.sending, 1000);
        if (c.total_known) p.set_total(c.total);
        p.bytes = c.bytes;
        p.retries = c.retries;
        EXPECT_EQ(progress_text(p, 1000 + c.elapsed_us), c.text);
    }
}

}  // namespace
}  // namespace kestrel
