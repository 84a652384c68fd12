// Keys typed into a real terminal (tmux), as it sends them to the program, decoded.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "support/tmux_terminal.h"
#include "ui/tty/key_decoder.h"

namespace kestrel::testing {
namespace {

// Types named keys into a tmux pane, records the raw bytes that arrive there and checks what
// KeyDecoder makes of them. A table pairs each key with its expected code, and the codes are
// joined, so the whole recording is decoded in one feed and compared once. The recorder must run
// before the keys are sent, and a final "!" shows that the recording is complete.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(KeyDecoderWithTmux, KeysOfARealTerminalBecomeZ100Codes) {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    // S-NPage has an empty code: its sequence must vanish whole, with no part left in the output.
    const std::pair<const char*, const char*> keys[] = {
        {"F1", "\033S"},     {"F5", "\033W"},    {"F8", "\033R"},     {"F10", "\0330J"},
        {"F12", "\0330L"},   {"S-F1", "\0331A"}, {"S-F11", "\0331K"}, {"M-F10", "\033J"},
        {"C-F10", "\033E"},  {"M-F1", "\0330K"}, {"C-F1", "\0331K"},  {"Up", "\033A"},
        {"Left", "\033D"},   {"Home", "\033H"},  {"IC", "\033@"},     {"DC", "\033X"},
        {"M-b", "\033|"},    {"M-?", "\033~"},   {"BSpace", "\x7f"},  {"Enter", "\r"},
        {"C-a", "\x01"},     {"End", "\033`"},   {"PPage", "\033;"},  {"NPage", "\033'"},
        {"C-Left", "\033b"}, {"M-Up", "\033-"},  {"S-NPage", ""},     {"Tab", "\t"},
    };
    std::vector<std::string> names;
    std::string expected;
    for (const auto& [name, code] : keys) {
        names.push_back(name);
        expected += code;
    }
    names.push_back("!");  // the end of the keys
    expected += "!";

    TempDir dir;
    const std::string file = dir.file("typed");
    // Raw mode passes each byte on at once and keeps CR from becoming LF; bs=1 makes dd write byte
    // by byte, so the file can be read while dd still runs.
    TmuxTerminal tmux(80, 26, "stty raw -echo; exec dd bs=1 of=" + file + " 2>/dev/null");
    ASSERT_TRUE(
        tmux.wait_until([&tmux] { return tmux.display("#{pane_current_command}") == "dd"; }));
    tmux.send_keys(names);
    ASSERT_TRUE(tmux.wait_until([&file] {
        std::string typed = read_file(file);
        return !typed.empty() && typed.back() == '!';
    }));

    const std::string typed = read_file(file);
    KeyDecoder decoder;
    std::string decoded;
    decoder.feed(reinterpret_cast<const uint8_t*>(typed.data()), typed.size(), 0, decoded);
    EXPECT_EQ(decoded, expected) << "tmux sent " << ::testing::PrintToString(typed);
}

}  // namespace
}  // namespace kestrel::testing
