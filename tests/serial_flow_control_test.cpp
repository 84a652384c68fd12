// The receive flow control on a real serial line: kestrel headless on one pty of a socat pair,
// the host on the other. A serial device gets XOFF and XON as bytes (on a program's pty the
// reading is held instead: see the hold screen test of pty_program_test.cpp), and its receive
// area fills as the Z-100's did while the program is busy in a dialogue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/kestrel_process.h"
#include "support/setup_image.h"
#include "support/socat_serial_pair.h"

namespace kestrel::testing {
namespace {

TEST(SerialFlowControl, TheHostGetsXoffAndXonAtTheHoldScreenAndAfterADialogue) {
    SocatSerialPair serial;
    TempDir dir;
    dir.write("hold.dat", setup_image([](SetupRecord& r) { r[Field::hold_vt52] = 1; }));
    KestrelProcess kestrel(dir, {"--j2", serial.device(), "hold.dat"});

    // Line 23 ends on the bottom row: XOFF, and the screen waits for a key; ^Q goes on, and
    // once the rest is shown and 10 or fewer wait, XON.
    std::string lines = "\033E";
    for (int i = 1; i <= 30; ++i)
        lines += std::to_string(i) + "\r\n";
    serial.host_send(lines);
    EXPECT_EQ(serial.host_receive(1, 5000), "\x13");
    EXPECT_EQ(serial.host_receive(1, 200), "") << "held until a key";
    kestrel.type("\x11");
    EXPECT_EQ(serial.host_receive(1, 5000), "\x11");

    // While EXIT's question waits, what the host sends fills the receive area; once the
    // question is answered, the main loop finds 1000 waiting: XOFF, again at every poll while
    // more than 512 wait, then XON once 10 or fewer do.
    kestrel.type("\033E");
    usleep(200000);  // kestrel opens the dialogue
    serial.host_send(std::string(1000, 'x'));
    usleep(200000);  // the bytes reach the receive area
    kestrel.type("n");
    const std::string flow = serial.host_receive(1000, 500);
    EXPECT_EQ(flow, std::string(1000 - 512, '\x13') + '\x11');

    kestrel.type("\033EY");
    EXPECT_TRUE(kestrel.wait_for_end(5000));
}

}  // namespace
}  // namespace kestrel::testing
