// The transfer commands: the size and time report of a send, and what a command does while
// a file is in use.
#include <gtest/gtest.h>

#include "support/transfer_fixture.h"

namespace kestrel::testing {
namespace {

using TransferCommands = TransferTest;

TEST_F(TransferCommands, SizeReport) {
    struct Case {
        size_t size;
        uint8_t baud;  // the Baud Rate choice last applied
        uint8_t protocol;
        const char* text;
    } cases[] = {
        {1000, 1, kProtocolXmodem,
         "\r\nFile to be sent is    1000 bytes long. (   8 Xmodem blocks)"
         "\r\nTransmission time will be    33 seconds.\r\nFile transmission started . . . .\r\n\n"},
        {1024, 1, kProtocolXmodem,
         "\r\nFile to be sent is    1024 bytes long. (   9 Xmodem blocks)"
         "\r\nTransmission time will be    34 seconds.\r\nFile transmission started . . . .\r\n\n"},
        {0, 1, kProtocolXmodem,
         "\r\nFile to be sent is       0 bytes long. (   1 Xmodem blocks)"
         "\r\nTransmission time will be     0 seconds.\r\nFile transmission started . . . .\r\n\n"},
        {1000, 0, kProtocolAscii,
         "\r\nFile to be sent is    1000 bytes long."
         "\r\nTransmission time will be   100 seconds.\r\nFile transmission started . . . .\r\n\n"},
        {100000, 7, kProtocolIntelHex,
         "\r\nFile to be sent is  100000 bytes long."
         "\r\nTransmission time will be    52 seconds.\r\nFile transmission started . . . .\r\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TransferRun t;
        t.protocol(c.protocol);
        t.rec()[Field::baud_applied] = c.baud;
        t.tm.dir.write("F.BIN", std::string(c.size, 'x'));
        t.tm.env.then([&] {
            ASSERT_TRUE(t.program.open_read_file("F.BIN"));
            EXPECT_EQ(t.program.transfer().size_report(), c.text);
            t.program.close_file();
        });
        EXPECT_FALSE(t.run());
    }
}

}  // namespace
}  // namespace kestrel::testing
