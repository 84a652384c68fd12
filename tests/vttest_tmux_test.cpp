// vttest, the VT100 test program, on kestrel's line under a real terminal (tmux): its VT52
// screens read back from the pane, and its keypad test, which sees the keys that kestrel's
// keypad modes give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace kestrel::testing {
namespace {

constexpr int kCols = 80;
constexpr int kRows = 26;

bool vttest_installed() {
    return access("/usr/bin/vttest", X_OK) == 0;
}

class VttestInTmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxTerminal::available() || !vttest_installed())
            GTEST_SKIP() << "tmux or vttest is not installed";
        // The strict Z19: vttest asks the terminal what it is in ANSI terms (ESC [ 0 c), which
        // a Z19 shows as "0c" and does not answer, and RETURN lets it go on. (The ANSI mode
        // drops the question, unanswered, and leaves nothing to see that vttest waits.)
        tmux.emplace(
            kCols, kRows,
            "cd '" + dir.path() + "' && exec " + KESTREL_BINARY + " --ansi off --j2 exec:vttest");
        ASSERT_TRUE(shows("0c")) << listing();
        tmux->send_keys({"Enter"});
        ASSERT_TRUE(shows("Enter choice number (0 - 12):")) << listing();
    }

    std::vector<std::string> rows() const {
        std::vector<std::string> r = tmux->capture();
        r.resize(kRows);
        return r;
    }
    // The rows as one text, each padded to the width: text wrapped at the margin stays whole.
    std::string text() const {
        std::string all;
        for (const std::string& row : rows())
            all += row +
                   std::string(kCols > static_cast<int>(row.size()) ? kCols - row.size() : 0, ' ');
        return all;
    }
    bool shows(const std::string& wanted) const {
        return tmux->wait_until([&] { return text().find(wanted) != std::string::npos; });
    }
    std::string listing() const {
        std::string all;
        const std::vector<std::string> r = rows();
        for (size_t i = 0; i < r.size(); ++i)
            all += std::to_string(i) + ": " + r[i] + "\n";
        return all;
    }
    void choose(const std::string& number, const std::string& next_prompt) {
        tmux->send_keys({number, "Enter"});
        ASSERT_TRUE(shows(next_prompt)) << listing();
    }

    TempDir dir;
    std::optional<TmuxTerminal> tmux;
};

TEST_F(VttestInTmux, TheVt52ScreensReadBack) {
    choose("7", "*!    Push <RETURN>");
    const std::string margin(9, ' ');
    std::vector<std::string> box = rows();
    EXPECT_EQ(box[0], margin + std::string(61, '*'));
    EXPECT_EQ(box[23], margin + std::string(61, '*'));
    for (int r = 1; r <= 22; ++r) {
        EXPECT_EQ(box[r].substr(0, 11), margin + "*!") << r;
        EXPECT_EQ(box[r].size() > 2 ? box[r].substr(box[r].size() - 2) : "", "!*") << r;
        EXPECT_EQ(box[r].size(), 70u) << r;
    }
    EXPECT_EQ(box[9], margin + "*!    The screen should be cleared, and have a centered    !*");
    EXPECT_EQ(box[12], margin + "*!    Push <RETURN>                                        !*");

    choose("", "\u2595\u00B6");  // the end of the graphics characters' row
    const std::vector<std::string> sets = rows();
    const std::string printable_first =
        "                !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNO";
    EXPECT_EQ(sets[0], "This is the normal character set:");
    EXPECT_EQ(sets[2], printable_first);
    EXPECT_EQ(sets[3], "               PQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");
    EXPECT_EQ(sets[7], printable_first);
    // The console's graphics characters for 5Eh to 7Eh.
    EXPECT_EQ(sets[8],
              "               PQRSTUVWXYZ[\\]\u25C6\u2588\u2502\u2500\u253C\u2510\u2518\u2514"
              "\u250C\u00B1\u2192\u2592\u00F7\u2193\u2597\u2596\u2598\u259D\u2580\u2590\u25E5"
              "\u252C\u2524\u2534\u251C\u2573\u2571\u2572\u2594\u2581\u258F\u2595\u00B6");

    // ESC Z: the console identifies itself as ESC / K.
    choose("", "Test of terminal response to IDENTIFY command");
    EXPECT_TRUE(shows("<27> / K")) << listing();
    EXPECT_TRUE(shows("-- OK (means Standard VT52)")) << listing();
}

// The keypad test runs in each mode: ANSI numeric and application, then VT52 numeric and
// application. In the VT52 application mode (ESC =) the keypad gives ESC ? and a letter.
TEST_F(VttestInTmux, TheVt52KeypadModes) {
    choose("5", "Enter choice number (0 - 9):");
    choose("5", "<ANSI Numeric mode>");
    tmux->send_keys({"Tab"});
    ASSERT_TRUE(shows("<ANSI Application mode>")) << listing();
    tmux->send_keys({"Tab"});
    ASSERT_TRUE(shows("<VT52 Numeric mode>")) << listing();
    tmux->send_keys({"KP1"});
    EXPECT_TRUE(shows("1 m7m (Numeric 1 key)")) << listing();
    tmux->send_keys({"Tab"});
    ASSERT_TRUE(shows("<VT52 Application mode>")) << listing();
    const struct {
        const char* key;
        const char* read_back;
    } keys[] = {
        {"KP1", "<27> ? q m7m (Numeric 1 key)"},
        {"KP0", "<27> ? p m7m (Numeric 0 key)"},
        {"KP9", "<27> ? y m7m (Numeric 9 key)"},
        {"KPEnter", "<27> ? M m7m (ENTER key)"},
    };
    for (const auto& k : keys) {
        tmux->send_keys({k.key});
        EXPECT_TRUE(shows(k.read_back)) << k.key << "\n" << listing();
    }
}

}  // namespace
}  // namespace kestrel::testing
