/*
 * Tests a serial line built on Linux termios, with no hardware, from the mapping of configuration
 * bytes to flags up to unplugging and reopening a device. A test that opens a line creates its pty
 * pair first and reads the result back through its own slave descriptor. Scheduled work needs no
 * real waiting: the test hands chosen microsecond values to tick() and compares deadline_us() with
 * them. Modem lines, which a pty lacks, come from a fake set of calls given to the constructor.
 */
#include "platform/backends/termios_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/backends/backend_error.h"
#include "platform/backends/exact_speed.h"
#include "platform/backends/serial_termios.h"
#include "platform/serial_port.h"
#include "support/line_io.h"
#include "support/temp_dir.h"

namespace kestrel::testing {
namespace {

// A pty pair standing in for a serial device: the line opens the slave by its path, the test
// plays the far end on the master and inspects the slave's termios.
struct FakeSerialDevice {
    FakeSerialDevice() {
        char name[256];
        // openpty opens both ends and writes the slave's path into name. When it fails, throwing
        // from the constructor means the destructor does not run, and there is no descriptor to
        // close.
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
        path = name;
    }
    // A test that closes the slave itself must set it to -1, or this would close the same number a
    // second time, when it may already belong to another device.
    ~FakeSerialDevice() {
        close_master();
        if (slave >= 0) close(slave);
    }
    // Closing the master is how a test unplugs the device, since the slave side then sees a
    // hangup. The -1 lets the destructor call this again without effect.
    void close_master() {
        if (master >= 0) close(master);
        master = -1;
    }
    // Termios settings belong to the terminal and not to one descriptor, so what the line sets
    // through its own descriptor shows up here.
    termios slave_termios() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    // Returns what has come so far on a timeout, end of file or error, so a short result shows up
    // in the caller's comparison. The timeout starts afresh with each poll. The result can be
    // longer than want, as one read takes up to 512 bytes.
    std::string read_master(size_t want) const {
        std::string out;
        char buf[512];
        while (out.size() < want) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, kLineTimeoutMs) <= 0) break;
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    int master = -1;
    int slave = -1;
    std::string path;
};

// Sets just the two bytes that decide speed and character format; the others keep what
// SerialConfig starts with.
SerialConfig config(uint8_t baud_code, uint8_t format) {
    SerialConfig c;
    c.bytes[4] = baud_code;
    c.bytes[6] = format;
    return c;
}

// One row of the mapping, input bytes first and expected termios values after them. The parity
// sense is separate from parity itself because a pty keeps the first and drops the second.
struct FormatCase {
    uint8_t baud_code;
    uint8_t format;
    speed_t speed;
    tcflag_t size;
    bool parity;
    bool odd;
    bool two_stop_bits;
};

class TermiosFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TermiosFormat, BaudCodeAndModeByteBecomeSpeedAndCharacterFormat) {
    const FormatCase& c = GetParam();
    termios t{};
    // Raw mode starts at CS8 without parity. CS8 fills the whole CSIZE mask, so the cases with
    // fewer bits pass only if the old size is cleared before the new one is set.
    cfmakeraw(&t);
    apply_serial_config(t, config(c.baud_code, c.format));
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    // The character size is a field of several bits, so the masked value is compared as a whole
    // and not tested for being non-zero.
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop_bits);
}

// A pty keeps the speed, the stop bits and the parity sense; it forces eight bits without
// parity, so those two are seen only in the mapping above.
TEST_P(TermiosFormat, ReachesTheDevice) {
    const FormatCase& c = GetParam();
    FakeSerialDevice dev;
    TermiosLine line(dev.path);
    line.apply_config(config(c.baud_code, c.format));
    // The settings have to be read while the line is alive, because its destructor puts the old
    // ones back.
    termios t = dev.slave_termios();
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop_bits);
}

// Both parameterised tests run over these rows. In the mode byte the top two bits give the stop
// bits (0x40 one, 0x80 one and a half, 0xC0 two), 0x0C the length (0x00 five up to 0x0C eight) and
// 0x30 the parity. So 0x40 | 0x38 is one stop bit, 0x08 for seven bits, 0x10 for parity on and
// 0x20 for even; without the 0x20, as in 0x18, parity is odd.
INSTANTIATE_TEST_SUITE_P(
    Codes, TermiosFormat,
    ::testing::Values(FormatCase{0x03, 0x4C, B110, CS8, false, false, false},         // 8N1
                      FormatCase{0x06, 0x4C, B300, CS8, false, false, false},         //
                      FormatCase{0x07, 0x40 | 0x08, B600, CS7, false, false, false},  // 7N1
                      FormatCase{0x08, 0xC0 | 0x0C, B1200, CS8, false, false, true},  // 8N2
                      FormatCase{0x0B, 0x80 | 0x0C, B2400, CS8, false, false, true},  // 1.5 -> 2
                      FormatCase{0x0C, 0x40 | 0x04, B4800, CS6, false, false, false},
                      FormatCase{0x0D, 0x40 | 0x38, B9600, CS7, true, false, false},  // 7E1
                      FormatCase{0x0E, 0x40 | 0x18, B19200, CS7, true, true, false},  // 7O1
                      FormatCase{0x0D, 0xC0 | 0x10, B9600, CS5, true, true, true}));  // 5O2

TEST(TermiosLine, OpensRawWithReceiverFlowControlAndRestoresTheDeviceAtTheEnd) {
    FakeSerialDevice dev;
    termios before = dev.slave_termios();
    // The pty has to start in line mode, or the comparison at the end would hold even if nothing
    // were restored.
    ASSERT_TRUE(before.c_lflag & ICANON);
    {
        // The inner block ends the line's life, so its destructor has run before the settings are
        // read again.
        TermiosLine line(dev.path);
        termios t = dev.slave_termios();
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_FALSE(t.c_oflag & OPOST);
        EXPECT_FALSE(t.c_iflag & (IXON | ICRNL | ISTRIP));
        // IXOFF without IXON: the kernel may send XOFF to hold the far end when input piles up,
        // while XON and XOFF coming in pass through as data.
        EXPECT_TRUE(t.c_iflag & IXOFF);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    }
    termios after = dev.slave_termios();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// The 256 values include NUL, CR, ^C, XON and XOFF, which a terminal not fully raw would change or
// act on, so equal strings show that neither direction interprets anything.
TEST(TermiosLine, EveryByteValuePassesBothWays) {
    FakeSerialDevice dev;
    TermiosLine line(dev.path);
    const std::string bytes = all_byte_values();
    ASSERT_EQ(::write(dev.master, bytes.data(), bytes.size()), 256);
    EXPECT_EQ(read_bytes(line, 256), bytes);
    ASSERT_TRUE(write_all(line, bytes));
    EXPECT_EQ(dev.read_master(256), bytes);
}

// The first line must stay alive during the second attempt. The test's own open slave descriptor
// does not count as a holder, since the first line opens in spite of it.
TEST(TermiosLine, ADeviceHeldByAnotherLineIsRefused) {
    FakeSerialDevice dev;
    TermiosLine first(dev.path);
    try {
        TermiosLine second(dev.path);
        FAIL() << "opened twice";
    } catch (const BackendError& e) {
        EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
    }
}

TEST(TermiosLine, AVanishedDeviceIsReportedOnceAndReopenedWithItsConfiguration) {
    TempDir dir;
    const std::string path = dir.file("ttyUSB0");
    FakeSerialDevice first;
    // The link plays the device node: its name can disappear and later come back leading to a
    // different pty.
    std::filesystem::create_symlink(first.path, path);
    TermiosLine line(path);
    line.apply_config(config(0x0E, 0xC0 | 0x18));  // 19200 7O2

    close(first.slave);
    first.slave = -1;
    first.close_master();  // the adapter is pulled out, and its device node goes
    std::filesystem::remove(path);
    uint8_t buf[16];
    // The loss is noticed by reading, so the loop reads up to 100 times with 10 ms pauses, about a
    // second in all. The poll without descriptors is just a sleep.
    for (int i = 0; i < 100 && line.is_open(); ++i) {
        line.read(buf, sizeof buf);
        poll(nullptr, 0, 10);
    }
    ASSERT_FALSE(line.is_open());
    // Taking the error clears it, hence true and then false. A lost device is not reported as a
    // hangup.
    EXPECT_TRUE(line.take_error());
    EXPECT_FALSE(line.take_error());
    EXPECT_FALSE(line.hung_up());
    // The full count is returned although nothing is sent, so a caller does not see a short write
    // and keep the bytes for a retry.
    EXPECT_EQ(line.write(buf, 4), 4u) << "output while away goes nowhere";

    const uint64_t t0 = 5'000'000;
    EXPECT_LE(line.deadline_us(), t0) << "the reopening is scheduled at once";
    // The line has no clock of its own here: this tick tells it the time, and the next attempt is
    // set one interval later.
    line.tick(t0);
    EXPECT_EQ(line.deadline_us(), t0 + TermiosLine::kReopenIntervalUs);
    line.tick(t0 + TermiosLine::kReopenIntervalUs);
    EXPECT_FALSE(line.is_open()) << "nothing there yet";

    FakeSerialDevice second;  // plugged in again
    std::filesystem::create_symlink(second.path, path);
    // The device is back, but the failed attempt moved the deadline on by a whole interval, so a
    // tick 500 ms later must not open it.
    line.tick(t0 + TermiosLine::kReopenIntervalUs + 500'000);
    EXPECT_FALSE(line.is_open()) << "tried again only a second after the last try";
    line.tick(t0 + 2 * TermiosLine::kReopenIntervalUs);
    ASSERT_TRUE(line.is_open());
    // UINT64_MAX stands for nothing scheduled, so the retries have stopped.
    EXPECT_EQ(line.deadline_us(), UINT64_MAX);
    // The second pty is new and has had no settings applied by the test, so 19200, odd sense and
    // two stop bits can come only from the configuration the line kept.
    termios t = second.slave_termios();
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_TRUE(t.c_cflag & CSTOPB);

    ASSERT_EQ(::write(second.master, "ok", 2), 2);
    EXPECT_EQ(read_bytes(line, 2), "ok");
    EXPECT_FALSE(line.take_error());
}

// The port strips parity and maps to upper case in both directions as byte 1 of the
// configuration asks, on a real device.
TEST(TermiosLine, PortAppliesStripAndUpperCaseOnTheDevice) {
    // Stripping comes before the change to upper case: 0xE3 & 0x7F is 0x63, 'c', which then
    // becomes 'C'. The last row shows upper case alone: 0xF9 is no ASCII letter and stays, whereas
    // stripped it would be 'y' and go out as 'Y'.
    struct Case {
        uint8_t translations;
        const char* from_host;
        const char* received;
        const char* typed;
        const char* sent;
    } cases[] = {
        {0x00, "ab\xE3", "ab\xE3", "x\xF9", "x\xF9"},
        {SerialConfig::kStripInput | SerialConfig::kUpperInput, "ab\xE3", "ABC", "x\xF9", "x\xF9"},
        {SerialConfig::kStripOutput | SerialConfig::kUpperOutput, "ab\xE3", "ab\xE3", "x\xF9",
         "XY"},
        {SerialConfig::kStripInput, "a\xE2", "ab", "x", "x"},
        {SerialConfig::kUpperOutput, "", "", "x\xF9", "X\xF9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.translations));
        FakeSerialDevice device;
        TermiosLine line(device.path);
        SerialPort port(0xEC, &line);
        SerialConfig cfg = config(0x0D, 0x4C);
        cfg.bytes[1] = c.translations;
        port.set_config(cfg);
        const std::string from_host = c.from_host;
        ASSERT_EQ(::write(device.master, from_host.data(), from_host.size()),
                  static_cast<ssize_t>(from_host.size()));
        std::string received;
        // Bytes may come in pieces, so each round waits up to 10 ms, pumps the device into the
        // port and drains the port while its status reports input. The 500 rounds bound the wait
        // if bytes go missing, and with no host text the loop is skipped.
        for (int tries = 0; tries < 500 && received.size() < from_host.size(); ++tries) {
            pollfd p{line.fd(), POLLIN, 0};
            if (!from_host.empty()) poll(&p, 1, 10);
            port.pump();
            while (port.status() & kStatusInputWaiting)
                received.push_back(static_cast<char>(port.get()));
        }
        EXPECT_EQ(received, c.received);
        for (const char* t = c.typed; *t; ++t)
            port.put(static_cast<uint8_t>(*t));
        // The typed bytes are flushed before the master is read, so that none is still held back
        // in the port.
        port.flush();
        EXPECT_EQ(device.read_master(std::strlen(c.sent)), c.sent);
    }
}

}  // namespace
}  // namespace kestrel::testing

namespace kestrel::testing {
namespace {

// kestrel's own rate reaches the device: as a termios speed where one exists, exactly through
// termios2 where none does; once ended, the baud code's speed rules again.
TEST(TermiosLineOwnRate, ReachesTheDeviceUntilTheProgramChoosesARate) {
    struct Case {
        uint32_t rate;
        speed_t speed;  // B0: none, the rate is read back through termios2
    } cases[] = {{115200, B115200}, {4000000, B4000000}, {250000, B0}, {31250, B0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        FakeSerialDevice dev;
        TermiosLine line(dev.path, DeviceSettings{.rate = c.rate});
        // exact_speed is compared for every rate, the termios constant only where there is one,
        // because B0 in the table marks a rate without a constant.
        auto check = [&] {
            termios t = dev.slave_termios();
            if (c.speed != B0) {
                EXPECT_EQ(cfgetospeed(&t), c.speed);
            }
            EXPECT_EQ(exact_speed(dev.slave), c.rate);
        };
        check();  // at open, before the program applies its configuration
        // Baud code 0x06 asks for 300, which must not displace the line's own rate, while the two
        // stop bits from 0xC0 must still get through.
        line.apply_config(config(0x06, 0xC0 | 0x18));
        check();
        termios t = dev.slave_termios();
        EXPECT_TRUE(t.c_cflag & CSTOPB) << "the character format is the program's";
        EXPECT_EQ(line.exact_rate(), c.rate);
        // No new configuration follows: the 300 of the one applied earlier has been remembered and
        // takes effect at once.
        line.end_exact_rate();
        EXPECT_EQ(line.exact_rate(), 0u);
        t = dev.slave_termios();
        EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B300));
    }
}

TEST(TermiosLineFlow, EachChoiceSetsItsFlags) {
    // Each row states all three flags, so a choice that sets its own flag but leaves another one
    // on fails too.
    struct Case {
        DeviceFlow flow;
        bool ixon, ixoff, crtscts;
    } cases[] = {{DeviceFlow::Default, false, true, false},
                 {DeviceFlow::None, false, false, false},
                 {DeviceFlow::XonXoff, true, true, false},
                 {DeviceFlow::RtsCts, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flow));
        FakeSerialDevice dev;
        TermiosLine line(dev.path, DeviceSettings{.flow = c.flow});
        // Applying a configuration rewrites the termios settings, and the chosen flow control has
        // to survive that.
        line.apply_config(config(0x0D, 0x4C));
        const termios t = dev.slave_termios();
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.ixon);
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.ixoff);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts);
    }
}

// A device with modem lines, in place of the kernel's calls: the levels of the six lines, and
// every call made.
struct FakeModemCalls final : ModemCalls {
    // The descriptor is ignored. With present off, the call fails with ENOTTY, the usual error of
    // a device that does not know the request.
    bool get(int, int& out) override {
        ++gets;
        if (!present) {
            errno = ENOTTY;
            return false;
        }
        out = bits;
        return true;
    }
    bool change(int, int which, bool on) override {
        if (!present) {
            errno = ENOTTY;
            return false;
        }
        // The level is changed in bits, so a later get() reads back what was set. The log names
        // any line other than DTR as rts, so it is meaningful for one line at a time.
        bits = on ? bits | which : bits & ~which;
        changes.push_back((on ? "+" : "-") + std::string(which == TIOCM_DTR ? "dtr" : "rts"));
        return true;
    }
    bool present = true;
    // Both outputs start raised, so an RTS that nobody touched reads as true.
    int bits = TIOCM_DTR | TIOCM_RTS;
    int gets = 0;
    std::vector<std::string> changes;
};

TEST(TermiosLineModemLines, ToggledPulsedAndReadAsTheyChange) {
    FakeSerialDevice dev;
    FakeModemCalls modem;
    TermiosLine line(dev.path, DeviceSettings{.dtr = false, .pulse_ms = 100}, modem);
    EXPECT_EQ(modem.changes, (std::vector<std::string>{"-dtr"})) << "--dtr off at open";
    ASSERT_TRUE(line.modem_lines());
    EXPECT_EQ(*line.modem_lines(), (ModemLines{.dtr = false, .rts = true}));

    // The far end raises CTS and DCD: seen at the next poll.
    uint64_t now = 1'000'000;
    line.tick(now);  // schedules the first poll
    // Taken after the first tick, so that a difference later can come only from the inputs raised
    // next.
    const uint32_t before = line.changes();
    // The levels change behind the line's back, so it can learn of them only by polling.
    modem.bits |= TIOCM_CTS | TIOCM_CAR;
    EXPECT_EQ(line.deadline_us(), now + TermiosLine::kModemPollUs);
    line.tick(now + TermiosLine::kModemPollUs);
    EXPECT_TRUE(line.modem_lines()->cts);
    EXPECT_TRUE(line.modem_lines()->dcd);
    EXPECT_FALSE(line.modem_lines()->dsr);
    EXPECT_NE(line.changes(), before);

    EXPECT_TRUE(line.set_modem_line(ModemLine::Rts, false));
    EXPECT_FALSE(line.modem_lines()->rts);
    EXPECT_TRUE(line.set_modem_line(ModemLine::Dtr, true));
    EXPECT_TRUE(line.modem_lines()->dtr);

    // A pulse turns DTR over for the pulse time, and a second one meanwhile changes nothing.
    modem.changes.clear();
    now += 200'000;
    // DTR is on at this point, so the pulse turns it off until now + 100,000. The second request,
    // 50,000 later, is accepted but does not move the end to now + 150,000.
    EXPECT_TRUE(line.pulse_modem_line(ModemLine::Dtr, now));
    EXPECT_FALSE(line.modem_lines()->dtr);
    EXPECT_TRUE(line.pulse_modem_line(ModemLine::Dtr, now + 50'000));
    // At most, not equal: a poll of the modem lines may be due before the pulse ends.
    EXPECT_LE(line.deadline_us(), now + 100'000);
    line.tick(now + 99'000);
    EXPECT_FALSE(line.modem_lines()->dtr);
    line.tick(now + 100'000);
    EXPECT_TRUE(line.modem_lines()->dtr);
    // Two entries prove that the second pulse neither switched the line again nor left a second
    // ending behind.
    EXPECT_EQ(modem.changes, (std::vector<std::string>{"-dtr", "+dtr"}));
}

TEST(TermiosLineModemLines, APtyHasNoneAndRefusesThem) {
    FakeSerialDevice dev;
    // Asking for DTR on a device without modem lines does not make the opening fail.
    TermiosLine line(dev.path, DeviceSettings{.dtr = true});  // the kernel's own calls
    EXPECT_FALSE(line.modem_lines());
    EXPECT_FALSE(line.set_modem_line(ModemLine::Dtr, false));
    EXPECT_FALSE(line.pulse_modem_line(ModemLine::Rts, 0));
    EXPECT_EQ(line.deadline_us(), UINT64_MAX) << "nothing to poll";
}

// A device given by its usual name comes back through its /dev/serial/by-id name, under
// whatever name the kernel gives it then; the line says meanwhile which name it waits for.
TEST(TermiosLineReconnect, FollowsTheByIdNameOfTheDevice) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("by-id"));
    const std::string usual = dir.file("ttyUSB0");
    const std::string by_id = dir.file("by-id") + "/usb-FTDI_FT232R_A50285BI-if00-port0";
    FakeSerialDevice first;
    // Both links exist before the line opens and lead to the same pty; that shared target is what
    // ties the usual name to the by-id name.
    std::filesystem::create_symlink(first.path, usual);
    std::filesystem::create_symlink(first.path, by_id);
    TermiosLine line(usual, DeviceSettings{.rate = 250000}, system_modem_calls(),
                     dir.file("by-id"));
    EXPECT_EQ(line.by_id_name(), by_id);
    EXPECT_EQ(line.awaited_name(), "");

    close(first.slave);
    first.slave = -1;
    first.close_master();
    std::filesystem::remove(usual);
    std::filesystem::remove(by_id);
    uint8_t buf[16];
    for (int i = 0; i < 100 && line.is_open(); ++i) {
        line.read(buf, sizeof buf);
        poll(nullptr, 0, 10);
    }
    ASSERT_FALSE(line.is_open());
    EXPECT_EQ(line.awaited_name(), by_id);

    FakeSerialDevice second;  // back as ttyUSB1: only the by-id name leads to it
    std::filesystem::create_symlink(second.path, by_id);
    // The first tick gives the line the time, and the tick one interval later is sure to find an
    // attempt due.
    line.tick(1'000'000);
    line.tick(1'000'000 + TermiosLine::kReopenIntervalUs);
    ASSERT_TRUE(line.is_open());
    EXPECT_EQ(line.awaited_name(), "");
    EXPECT_EQ(exact_speed(second.slave), 250000u) << "with the rate it had";
    ASSERT_EQ(::write(second.master, "ok", 2), 2);
    EXPECT_EQ(read_bytes(line, 2), "ok");
}

}  // namespace
}  // namespace kestrel::testing
