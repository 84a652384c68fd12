// The row below the status line for the serial devices: their modem lines as they change, the
// name a vanished device is awaited under, and the notice of a modem-line key that the line
// cannot follow; and what those keys do to the line the program uses.
#include "app/line_status_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/line_keys.h"
#include "support/test_machine.h"

namespace kestrel::testing {
namespace {

// A serial device with modem lines that keeps what is asked of it.
class ModemDevice final : public LineBackend, public SerialDevice {
  public:
    size_t read(uint8_t*, size_t) override { return 0; }
    size_t write(const uint8_t*, size_t n) override { return n; }
    SerialDevice* serial_device() override { return this; }

    uint32_t exact_rate() const override { return 0; }
    void end_exact_rate() override {}
    std::optional<ModemLines> modem_lines() const override { return lines; }
    bool set_modem_line(ModemLine line, bool on) override {
        if (!lines) return false;
        (line == ModemLine::Dtr ? lines->dtr : lines->rts) = on;
        calls.push_back(std::string(on ? "+" : "-") + (line == ModemLine::Dtr ? "dtr" : "rts"));
        ++changes_;
        return true;
    }
    bool pulse_modem_line(ModemLine line, uint64_t now_us) override {
        if (!lines) return false;
        calls.push_back(std::string("pulse ") + (line == ModemLine::Dtr ? "dtr" : "rts") + " at " +
                        std::to_string(now_us));
        return true;
    }
    std::string awaited_name() const override { return awaited; }
    uint32_t changes() const override { return changes_; }
    void changed() { ++changes_; }

    std::optional<ModemLines> lines = ModemLines{.dtr = true, .rts = true, .dcd = true};
    std::string awaited;
    std::vector<std::string> calls;

  private:
    uint32_t changes_ = 0;
};

struct RowFixture : ::testing::Test {
    RowFixture() { tm.machine().port(PortId::J2).set_backend(&device); }
    LineStatusRow make_row() {
        return LineStatusRow(
            tm.machine(), [this](std::string_view t) { shown.emplace_back(t); }, "none",
            "/dev/ttyUSB0");
    }
    // What the environment does when the row is due.
    void serve(LineStatusRow& row, uint64_t now_us) {
        if (row.deadline_us() <= now_us) row.service(nullptr, 0, now_us);
    }
    TestMachine tm;
    ModemDevice device;
    std::vector<std::string> shown;
};

using LineStatusRowTest = RowFixture;

TEST_F(LineStatusRowTest, ShowsTheModemLinesAsTheKeysAndTheFarEndChangeThem) {
    LineStatusRow row = make_row();
    EXPECT_EQ(shown.back(), "kestrel  J1 none  J2 /dev/ttyUSB0 DTR+ RTS+ CTS- DSR- DCD+ RI-");

    act_on_line_key(tm.machine(), row, OwnKey::ToggleDtr, 10);
    act_on_line_key(tm.machine(), row, OwnKey::ToggleRts, 20);
    act_on_line_key(tm.machine(), row, OwnKey::ToggleRts, 30);
    act_on_line_key(tm.machine(), row, OwnKey::PulseDtr, 40);
    act_on_line_key(tm.machine(), row, OwnKey::PulseRts, 50);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"-dtr", "-rts", "+rts", "pulse dtr at 40",
                                                      "pulse rts at 50"}));
    EXPECT_EQ(row.deadline_us(), 0u) << "due at once after a change";
    serve(row, 60);
    EXPECT_EQ(shown.back(), "kestrel  J1 none  J2 /dev/ttyUSB0 DTR- RTS+ CTS- DSR- DCD+ RI-");

    device.lines->cts = device.lines->ri = true;  // the far end
    device.changed();
    serve(row, 70);
    EXPECT_EQ(shown.back(), "kestrel  J1 none  J2 /dev/ttyUSB0 DTR- RTS+ CTS+ DSR- DCD+ RI+");
    EXPECT_EQ(row.deadline_us(), kForever);
}

TEST_F(LineStatusRowTest, AVanishedDeviceIsAwaitedByName) {
    LineStatusRow row = make_row();
    device.lines.reset();
    device.awaited = "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
    device.changed();
    serve(row, 0);
    EXPECT_EQ(shown.back(),
              "kestrel  J1 none  J2 /dev/ttyUSB0: gone; waiting for "
              "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0 to come back");
}

// A line without modem lines (a program, a socket, a device that has none) says so first on the
// row, for a few seconds.
TEST_F(LineStatusRowTest, ALineWithoutModemLinesSaysSoForAFewSeconds) {
    struct Case {
        bool serial_device;
        OwnKey key;
    } cases[] = {{false, OwnKey::ToggleDtr}, {false, OwnKey::PulseRts}, {true, OwnKey::ToggleRts}};
    for (const Case& c : cases) {
        MemoryLine program_line;
        tm.machine()
            .port(PortId::J2)
            .set_backend(c.serial_device ? static_cast<LineBackend*>(&device) : &program_line);
        device.lines.reset();
        LineStatusRow row = make_row();
        const std::string plain = shown.back();
        act_on_line_key(tm.machine(), row, c.key, 1'000'000);
        EXPECT_EQ(shown.back(), "J2: the line has no modem lines  " + plain);
        EXPECT_EQ(row.deadline_us(), 1'000'000 + LineStatusRow::kNoticeUs);
        serve(row, 1'000'000 + LineStatusRow::kNoticeUs - 1);
        EXPECT_NE(shown.back(), plain);
        serve(row, 1'000'000 + LineStatusRow::kNoticeUs);
        EXPECT_EQ(shown.back(), plain);
        EXPECT_TRUE(device.calls.empty());
    }
}

}  // namespace
}  // namespace kestrel::testing
