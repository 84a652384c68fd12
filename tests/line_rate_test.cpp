// The line settings of a run on the command line: they stand over the setup file's choices as if
// chosen on the setup screen; a rate the program does not offer is the serial device's own, shown
// on the setup screen in place of the choice that stands for it and used by the time estimate;
// a line without a rate gets no made-up figure.
#include <gtest/gtest.h>

#include "support/program_fixture.h"
#include "support/transfer_fixture.h"
#include "transfer/transfer.h"

namespace kestrel::testing {
namespace {

const char kSetupKey[] =
    "\x1B"
    "1K";

// A port's host in memory behind a serial device with a rate of its own, or behind a line
// without a rate (a program on a pty, a socket).
class RatedLine final : public LineBackend, public SerialDevice {
  public:
    RatedLine(MemoryLine& host, uint32_t exact_rate, bool has_rate)
        : host_(host), exact_rate_(exact_rate), has_rate_(has_rate) {}

    size_t read(uint8_t* buf, size_t n) override { return host_.read(buf, n); }
    size_t write(const uint8_t* buf, size_t n) override { return host_.write(buf, n); }
    void apply_config(const SerialConfig& c) override { host_.apply_config(c); }
    bool fills_like_interrupt() const override { return true; }
    bool has_rate() const override { return has_rate_; }
    SerialDevice* serial_device() override { return has_rate_ ? this : nullptr; }

    uint32_t exact_rate() const override { return exact_rate_; }
    void end_exact_rate() override { exact_rate_ = 0; }
    std::optional<ModemLines> modem_lines() const override { return std::nullopt; }
    bool set_modem_line(ModemLine, bool) override { return false; }
    bool pulse_modem_line(ModemLine, uint64_t) override { return false; }
    std::string awaited_name() const override { return {}; }
    uint32_t changes() const override { return 0; }

  private:
    MemoryLine& host_;
    uint32_t exact_rate_;
    bool has_rate_;
};

std::string bytes_of(const SetupRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.data()), SetupRecord::kSize);
}

TEST(StartLine, StandsOverTheSetupFilesChoices) {
    struct Case {
        StartLine line;
        uint8_t baud_option;
        uint8_t baud_code;
        uint8_t parity_option;
        uint8_t stop_bits_option;
        uint8_t format;
    } cases[] = {
        // The file's choices: 9600, Odd parity (7 bits), 1 stop bit.
        {{}, 6, 0x0D, 2, 0, 0x58},
        {{.rate = 19200}, 7, 0x0E, 2, 0, 0x58},
        {{.rate = 115200}, 1, 0x06, 2, 0, 0x58},  // not offered: the default choice stands for it
        {{.parity = LineParity::None}, 6, 0x0D, 0, 0, 0x4C},
        {{.data_bits = 8, .parity = LineParity::Even}, 6, 0x0D, 1, 0, 0x7C},
        {{.data_bits = 7, .parity = LineParity::None}, 6, 0x0D, 0, 0, 0x48},
        {{.stop_bits = 2}, 6, 0x0D, 2, 2, 0xD8},
        {{.rate = 300, .data_bits = 8, .parity = LineParity::None, .stop_bits = 1},
         1,
         0x06,
         0,
         0,
         0x4C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        ProgramSession s;
        SetupRecord file;
        file[Field::baud_option] = file[Field::baud_applied] = 6;
        file.serial_config_byte(4) = 0x0D;
        file[Field::parity_option] = 2;
        file.serial_config_byte(6) = 0x58;
        s.tm.dir.write("KSTKEY.DAT", bytes_of(file));
        s.program.set_start_line(c.line);
        s.tm.env.then([] {});
        EXPECT_FALSE(s.run());
        const SetupRecord& r = s.program.record();
        EXPECT_EQ(r[Field::baud_option], c.baud_option);
        EXPECT_EQ(r[Field::baud_applied], c.baud_option);
        EXPECT_EQ(r.serial_config().baud_code(), c.baud_code);
        EXPECT_EQ(r[Field::parity_option], c.parity_option);
        EXPECT_EQ(r[Field::stop_bits_option], c.stop_bits_option);
        EXPECT_EQ(r.serial_config().format(), c.format);
        ASSERT_FALSE(s.tm.j2.applied.empty());
        EXPECT_EQ(s.tm.j2.applied.back(), r.serial_config()) << "the line has the configuration";
    }
}

// A save keeps the program's bytes: the rate's choice where the program offers it, the default
// where it does not; the rest of the file is as it would be without the rate.
TEST(StartLine, ASaveKeepsTheProgramsChoiceOfTheRate) {
    auto saved_with = [](std::optional<uint32_t> rate) {
        ProgramSession s;
        SetupRecord file;
        file[Field::baud_option] = file[Field::baud_applied] = 6;
        file.serial_config_byte(4) = 0x0D;
        s.tm.dir.write("KSTKEY.DAT", bytes_of(file));
        StartLine start;
        start.rate = rate;
        s.program.set_start_line(start);
        s.tm.env.then([&] {
            s.tm.type(
                "\x1B"
                "1Ay");
        });
        s.tm.env.then([] {});
        EXPECT_FALSE(s.run());
        return s.tm.dir.read("KSTKEY.DAT");
    };
    const std::string plain = saved_with(std::nullopt);
    ASSERT_EQ(plain.size(), SetupRecord::kSize);
    struct Case {
        uint32_t rate;
        uint8_t choice;
    } cases[] = {{115200, 1}, {2400, 4}, {9600, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        std::string expected = plain;
        expected[static_cast<size_t>(Field::baud_option)] = static_cast<char>(c.choice);
        expected[static_cast<size_t>(Field::baud_applied)] = static_cast<char>(c.choice);
        expected[SetupRecord::kSerialConfig + 4] = static_cast<char>(kBaudChoiceCodes[c.choice]);
        EXPECT_EQ(saved_with(c.rate), expected);
    }
}

class OwnRate : public ProgramTest {
  protected:
    explicit OwnRate(uint32_t rate = 115200, bool has_rate = true) : line(tm.j2, rate, has_rate) {
        tm.machine().port(PortId::J2).set_backend(&line);
        StartLine start;
        start.rate = rate;
        program.set_start_line(start);
    }
    RatedLine line;
};

TEST_F(OwnRate, TheSetupScreenShowsItInPlaceOfTheChoiceThatStandsForIt) {
    const std::string with_own =
        "Baud Rate:                    110  115k   600  1200  2400  4800  9600  19.2";
    const std::string program_rates =
        "Baud Rate:                    110   300   600  1200  2400  4800  9600  19.2";
    then_type(kSetupKey);
    tm.env.then([&] {
        EXPECT_EQ(tm.text(6), with_own);
        EXPECT_TRUE(tm.cell(6, 34).flags & kCellReverse) << "115k is the highlighted choice";
        tm.type(
            "\x1B"
            "C");  // 600; back on 300's place the rate would stand again
    });
    tm.env.then([&] {
        EXPECT_EQ(tm.text(6), with_own);
        EXPECT_TRUE(tm.cell(6, 40).flags & kCellReverse);
        EXPECT_EQ(line.exact_rate(), 115200u) << "nothing changes before the screen is left";
        tm.type(
            "\x1B"
            "D\r");  // leaving on the rate keeps it
    });
    tm.env.then([&] {
        EXPECT_EQ(line.exact_rate(), 115200u);
        tm.type(std::string(kSetupKey) + "\x1B" + "C\r");  // leaving on 600 ends it
    });
    tm.env.then([&] {
        EXPECT_EQ(line.exact_rate(), 0u);
        EXPECT_EQ(program.record().serial_config().baud_code(), 0x07);
        EXPECT_EQ(tm.j2.applied.back().baud_code(), 0x07);
        tm.type(kSetupKey);
    });
    tm.env.then([&] { EXPECT_EQ(tm.text(6), program_rates); });
    EXPECT_FALSE(run());
}

TEST(OwnRateLabels, FitTheWidthOfTheProgramsLabels) {
    struct Case {
        uint32_t rate;
        const char* label;
    } cases[] = {{200, "  200 "},    {1800, " 1800 "},   {38400, " 38.4 "},   {57600, " 57.6 "},
                 {115200, " 115k "}, {921600, " 921k "}, {1500000, " 1.5M "}, {4000000, " 4.0M "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        ProgramSession s;
        RatedLine line(s.tm.j2, c.rate, true);
        s.tm.machine().port(PortId::J2).set_backend(&line);
        StartLine start;
        start.rate = c.rate;
        s.program.set_start_line(start);
        s.tm.env.then([&] { s.tm.type(kSetupKey); });
        s.tm.env.then([&] { EXPECT_EQ(s.tm.row(6).substr(34, 6), c.label); });
        EXPECT_FALSE(s.run());
    }
}

// The send's time estimate: at the device's own rate, ten bits a character; on a line without a
// rate the text says so.
TEST(OwnRateEstimate, UsesTheRealRateOrSaysThereIsNone) {
    struct Case {
        uint32_t rate;
        bool has_rate;
        const char* time;
    } cases[] = {
        {115200, true, "\r\nTransmission time will be    86 seconds."},
        {1000000, true, "\r\nTransmission time will be    10 seconds."},
        {0, true, "\r\nTransmission time will be 33333 seconds."},  // the baud code's: 300
        {0, false, "\r\nTransmission time not known: the line has no baud rate."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        TransferRun t;
        RatedLine line(t.tm.j2, c.rate, c.has_rate);
        t.tm.machine().port(PortId::J2).set_backend(&line);
        t.tm.dir.write("F.BIN", std::string(1000000, 'x'));
        t.tm.env.then([&] {
            ASSERT_TRUE(t.program.files().open_read_file("F.BIN"));
            EXPECT_EQ(t.program.transfer().size_report(),
                      std::string("\r\nFile to be sent is 1000000 bytes long.") + c.time +
                          "\r\nFile transmission started . . . .\r\n\n");
            t.program.files().close_file();
        });
        EXPECT_FALSE(t.run());
    }
}

}  // namespace
}  // namespace kestrel::testing
