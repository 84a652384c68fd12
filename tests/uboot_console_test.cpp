// A board's console for real: U-Boot in QEMU on a pty that kestrel opens as its serial device,
// driven through kestrel in a terminal as a user would. Files go to the board with its loadx
// (Xmodem-CRC) and its loady (Ymodem), and U-Boot's own crc32 of what it loaded is the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_terminal.h"
#include "support/transfer_fixture.h"
#include "support/uboot_qemu.h"

namespace kestrel::testing {
namespace {

std::string pane_text(const TmuxTerminal& tmux) {
    std::string text;
    for (const std::string& row : tmux.capture())
        text += row + "\n";
    return text;
}

class UbootConsole : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = UbootQemu::missing(); !why.empty()) GTEST_SKIP() << why;
        if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
        board.emplace();
    }

    // kestrel on the board's console with `protocol` (and `options`), at U-Boot's prompt.
    void start_kestrel(const std::string& protocol, const std::string& options = "") {
        tmux.emplace(80, 26,
                     "cd '" + dir.path() + "' && exec " + KESTREL_BINARY + " --j2 " +
                         board->console() + " --protocol " + protocol + " " + options);
        // Any key stops the autoboot; the prompt then comes back for each RETURN.
        ASSERT_TRUE(tmux->wait_until(
            [&] {
                tmux->send_keys({"Enter"});
                const std::string text = pane_text(*tmux);
                return text.find("=>\n=>") != std::string::npos;
            },
            60000))
            << pane_text(*tmux);
    }

    // Starts a step: U-Boot echoes a mark of its own, and the step reads the pane after it.
    void mark() {
        mark_ = "step-" + std::to_string(++steps_);
        command("echo " + mark_);
        pane_shows("");
    }

    // Types a command at U-Boot's prompt.
    void command(const std::string& line) { tmux->send_keys({line, "Enter"}); }

    // The pane after the last line that is the mark alone (the echo's output).
    std::string since_mark() const {
        const std::string text = pane_text(*tmux);
        const size_t at = text.rfind("\n" + mark_ + "\n");
        return at == std::string::npos ? "" : text.substr(at + mark_.size() + 2);
    }

    bool pane_shows(const std::string& what, int timeout_ms = 60000) {
        return tmux->wait_until(
            [&] {
                const std::string text = pane_text(*tmux);
                return text.find("\n" + mark_ + "\n") != std::string::npos &&
                       since_mark().find(what) != std::string::npos;
            },
            timeout_ms);
    }

    // Types LOAD (loadx or loady) at U-Boot's prompt and, once the board is ready, sends the file
    // NAME from kestrel's send dialogue (Shift F3), as a user does; `sent` waits for what the
    // pane shows once the send is under way.
    void send_to_board(const std::string& load, const std::string& name,
                       const std::string& sent = "Transmission completed.") {
        mark();
        command(load + " " + UbootQemu::kLoadAddress);
        ASSERT_TRUE(pane_shows("Ready for binary")) << pane_text(*tmux);
        tmux->send_keys({"S-F3"});
        // The dialogue opens over the top rows.
        ASSERT_TRUE(tmux->wait_until([&] {
            return pane_text(*tmux).find("file to send:") != std::string::npos;
        })) << pane_text(*tmux);
        tmux->send_keys({name, "Enter", "Enter"});
        ASSERT_TRUE(pane_shows(sent, 120000)) << pane_text(*tmux);
        ASSERT_TRUE(pane_shows("## Total Size", 120000)) << pane_text(*tmux);
    }

    // U-Boot's crc32 of `size` bytes at the load address.
    std::string board_crc32(size_t size) {
        mark();
        char hex[16];
        std::snprintf(hex, sizeof hex, "%zx", size);
        command(std::string("crc32 ") + UbootQemu::kLoadAddress + " " + hex);
        const std::regex crc("==> ([0-9a-f]{8})");
        std::smatch m;
        std::string text;
        tmux->wait_until(
            [&] {
                text = since_mark();
                return std::regex_search(text, m, crc);
            },
            10000);
        return m.empty() ? "no crc32 answer: " + pane_text(*tmux) : m[1].str();
    }

    TempDir dir;
    std::optional<UbootQemu> board;
    std::optional<TmuxTerminal> tmux;
    std::string mark_;
    int steps_ = 0;
};

TEST_F(UbootConsole, LoadxTakesFilesSentWithXmodemCrc) {
    const size_t sizes[] = {0, 1, 128, 1024, 300 * 1024};
    start_kestrel("xmodem-crc");
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string name = "F" + std::to_string(size) + ".BIN";
        const std::string file = pattern_bytes(size, static_cast<unsigned>(size) + 7);
        dir.write(name, file);
        ASSERT_NO_FATAL_FAILURE(send_to_board("loadx", name));
        EXPECT_EQ(since_mark().find("Re-transmission required."), std::string::npos);
        EXPECT_EQ(board_crc32(size), crc32_hex(file));
    }
}

// The console at the rate a board's console has, 115200: the setup screen shows it, and the
// send's estimate is the time the file takes at that rate (ten bits a character), not the 300
// baud of the setup file's default.
TEST_F(UbootConsole, At115200TheSendsTimeEstimateIsTheRates) {
    start_kestrel("xmodem-crc", "--baud 115200");
    tmux->send_keys({"C-F1"});
    ASSERT_TRUE(tmux->wait_until([&] {
        return pane_text(*tmux).find(
                   "Baud Rate:                    110  115k   600  1200  2400  4800  9600  19.2") !=
               std::string::npos;
    })) << pane_text(*tmux);
    tmux->send_keys({"Enter"});

    const size_t size = 100 * 1024;
    const std::string file = pattern_bytes(size, 26);
    dir.write("F.BIN", file);
    ASSERT_NO_FATAL_FAILURE(
        send_to_board("loadx", "F.BIN", "Transmission time will be     8 seconds."));
    EXPECT_EQ(board_crc32(size), crc32_hex(file));
}

// Ymodem's block 0 gives the size: U-Boot loads exactly the file's bytes.
TEST_F(UbootConsole, LoadyTakesFilesSentWithYmodem) {
    const size_t sizes[] = {0, 1, 128, 1024, 300 * 1024};
    start_kestrel("ymodem");
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string name = "Y" + std::to_string(size) + ".BIN";
        const std::string file = pattern_bytes(size, static_cast<unsigned>(size) + 9);
        dir.write(name, file);
        ASSERT_NO_FATAL_FAILURE(send_to_board("loady", name));
        EXPECT_NE(since_mark().find(" = " + std::to_string(size) + " Bytes"), std::string::npos)
            << pane_text(*tmux);
        EXPECT_EQ(since_mark().find("Re-transmission required."), std::string::npos);
        EXPECT_EQ(board_crc32(size), crc32_hex(file));
    }
}

}  // namespace
}  // namespace kestrel::testing
