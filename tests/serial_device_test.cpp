// kestrel's own settings of a serial device for real: the built kestrel on one pty of a socat
// pair (standing in for a serial device), the rate and character format read back with stty as
// a user would, and the modem-line keys, which a pty refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/backends/exact_speed.h"
#include "support/kestrel_process.h"
#include "support/shell_command.h"
#include "support/socat_serial_pair.h"
#include "support/tmux_terminal.h"

namespace kestrel::testing {
namespace {

bool have(const char* tool) {
    return !run_shell(std::string("command -v ") + tool).empty();
}

std::string stty(const std::string& device) {
    return run_shell("stty -F " + shell_quote(device) + " -a 2>&1");
}

bool has_word(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool starts = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n';
        const size_t end = at + word.size();
        const bool ends =
            end == text.size() || text[end] == ' ' || text[end] == ';' || text[end] == '\n';
        if (starts && ends) return true;
    }
    return false;
}

TEST(SerialDevice, TheRateAndCharacterFormatOfTheRunReachTheDevice) {
    if (!have("socat")) GTEST_SKIP() << "socat is not installed";
    struct Case {
        std::vector<std::string> options;
        const char* speed;  // as stty says it
        std::vector<std::string> words;
    } cases[] = {
        {{}, "speed 300 baud", {"-cstopb", "-parodd", "ixoff", "-ixon", "-crtscts"}},
        {{"--baud", "115200", "--parity", "odd", "--stop", "2", "--data", "8"},
         "speed 115200 baud",
         {"cstopb", "parodd"}},
        {{"--baud", "9600", "--flow", "rtscts"}, "speed 9600 baud", {"crtscts", "-ixoff"}},
        {{"--baud", "4000000", "--flow", "xonxoff"}, "speed 4000000 baud", {"ixon", "ixoff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        SocatSerialPair serial;
        TempDir dir;
        std::vector<std::string> args = {"--j2", serial.device()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        KestrelProcess kestrel(dir, args);
        // The device is opened at the rate; the program gives it its format a moment later.
        auto all_there = [&](const std::string& settings) {
            if (settings.find(c.speed) == std::string::npos) return false;
            for (const std::string& w : c.words)
                if (!has_word(settings, w)) return false;
            return true;
        };
        std::string settings;
        EXPECT_TRUE(wait_until([&] { return all_there(settings = stty(serial.device())); }))
            << settings;
        kestrel.type("\033EY");
        EXPECT_TRUE(kestrel.wait_for_end(5000));
    }
}

// stty knows the speed constants only: a rate without one is read back through termios2.
TEST(SerialDevice, ARateWithoutASpeedConstantIsExact) {
    if (!have("socat")) GTEST_SKIP() << "socat is not installed";
    SocatSerialPair serial;
    TempDir dir;
    KestrelProcess kestrel(dir, {"--j2", serial.device(), "--baud", "250000"});
    const int fd = open(serial.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(wait_until([&] { return exact_speed(fd) == 250000; }));
    close(fd);
    kestrel.type("\033EY");
    EXPECT_TRUE(kestrel.wait_for_end(5000));
}

TEST(SerialDevice, SettingsForNoSerialDeviceAreRefused) {
    TempDir dir;
    KestrelProcess kestrel(dir, {"--j2", "exec:/bin/true", "--baud", "115200"});
    ASSERT_TRUE(kestrel.wait_for_end(5000));
    EXPECT_EQ(kestrel.status(), 2);
    EXPECT_NE(kestrel.standard_error().find("--baud: is for a serial device"), std::string::npos)
        << kestrel.standard_error();
}

// In a terminal: the setup screen shows the rate, and --dtr and the modem-line keys of kestrel's
// own (Ctrl Alt D here, which terminals send as ESC ^D) are refused on the row below the status
// line for a few seconds, since a pty has no modem lines. The keys reach no host.
TEST(SerialDevice, InATerminalTheRateShowsAndThePtyRefusesTheModemLines) {
    if (!have("socat")) GTEST_SKIP() << "socat is not installed";
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    SocatSerialPair serial;
    const std::string row_text = "J2: the line has no modem lines  kestrel";
    TmuxTerminal tmux(80, 26,
                      std::string(KESTREL_BINARY) + " --j2 " + shell_quote(serial.device()) +
                          " --baud 115200 --dtr on");
    auto status_row = [&] {
        const std::vector<std::string> rows = tmux.capture();
        return rows.size() > 25 ? rows[25] : std::string();
    };
    EXPECT_TRUE(tmux.wait_until([&] { return status_row().find(row_text) != std::string::npos; }))
        << status_row();
    EXPECT_TRUE(tmux.wait_until([&] { return status_row().find("modem") == std::string::npos; }))
        << "the notice goes after a few seconds: " << status_row();

    tmux.send_keys({"C-M-d"});
    EXPECT_TRUE(tmux.wait_until([&] { return status_row().find(row_text) != std::string::npos; }))
        << status_row();
    EXPECT_EQ(serial.host_receive(1, 300), "") << "the key reaches no host";

    tmux.send_keys({"C-F1"});
    std::vector<std::string> rows;
    EXPECT_TRUE(tmux.wait_until(
        [&] {
            rows = tmux.capture();
            return rows.size() > 6 &&
                   rows[6] ==
                       "Baud Rate:                    110  115k   600  1200  2400  4800  "
                       "9600  19.2";
        },
        30000))
        << (rows.size() > 6 ? rows[6] : "no row 6");
}

// A device that vanishes is awaited by its name on the row below the status line, and comes
// back with the rate of the run.
TEST(SerialDevice, AVanishedDeviceIsAwaitedAndComesBackWithItsRate) {
    if (!have("socat")) GTEST_SKIP() << "socat is not installed";
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    SocatSerialPair serial;
    TmuxTerminal tmux(
        120, 26,
        std::string(KESTREL_BINARY) + " --j2 " + shell_quote(serial.device()) + " --baud 230400");
    auto status_row = [&] {
        const std::vector<std::string> rows = tmux.capture();
        return rows.size() > 25 ? rows[25] : std::string();
    };
    const std::string awaited = ": gone; waiting for " + serial.device() + " to come back";
    ASSERT_TRUE(tmux.wait_until([&] { return status_row().find("kestrel") != std::string::npos; }));
    serial.vanish();
    EXPECT_TRUE(tmux.wait_until([&] { return status_row().find(awaited) != std::string::npos; }))
        << status_row();
    serial.come_back();
    EXPECT_TRUE(tmux.wait_until([&] { return status_row().find("gone") == std::string::npos; }))
        << status_row();
    EXPECT_NE(stty(serial.device()).find("speed 230400 baud"), std::string::npos);
    serial.host_send("back again");
    EXPECT_TRUE(tmux.wait_until([&] {
        for (const std::string& row : tmux.capture())
            if (row.find("back again") != std::string::npos) return true;
        return false;
    }));
}

}  // namespace
}  // namespace kestrel::testing
