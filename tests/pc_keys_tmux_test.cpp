// kestrel's own keys from a real terminal (tmux) to bash on its line, which knows them from
// kestrel's terminfo entry: End goes to the end of the line, and Delete deletes the character
// under the cursor where the terminal's Backspace already gives DELETE, and is DELETE where it
// gives ^H (stty erase as the terminal had it when kestrel started).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace kestrel::testing {
namespace {

bool shows_row(const TmuxTerminal& tmux, const std::string& row) {
    return tmux.wait_until([&] {
        const std::vector<std::string> rows = tmux.capture();
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    });
}

std::string listing(const TmuxTerminal& tmux) {
    std::string text;
    for (const std::string& row : tmux.capture())
        text += row + "\n";
    return text;
}

TEST(PcKeysInTmux, EndAndDeleteReachBashAsItsKeys) {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    const struct {
        const char* erase;
        const char* output;  // of "echo 12", Left, Left, End, "3", Delete
    } cases[] = {
        {"^?", "123"},  // Delete at the end of the line deletes nothing
        {"^H", "12"},   // Delete is DELETE, which rubs out the 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.erase);
        TempDir dir;
        TmuxTerminal tmux(80, 26,
                          "cd '" + dir.path() + "' && stty erase '" + c.erase +
                              "' && exec env HOME='" + dir.path() + "' PS1='$ ' " + KESTREL_BINARY +
                              " --j2 'exec:bash --norc --noprofile'");
        ASSERT_TRUE(shows_row(tmux, "$")) << listing(tmux);
        tmux.send_keys({"echo 12", "Left", "Left", "End", "3", "DC", "Enter"});
        EXPECT_TRUE(shows_row(tmux, c.output)) << listing(tmux);
    }
}

}  // namespace
}  // namespace kestrel::testing
