// kestrel's terminfo entry and the keys: the entry names exactly the keys that reach the host,
// with the codes the key table gives them, and each goes through the program to the host as it
// is, so that a program on the line that reads the entry knows every key it can get.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/backends/child_terminfo.h"
#include "support/program_fixture.h"
#include "ui/key_table.h"

namespace kestrel::testing {
namespace {

std::string output_of(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// The key capabilities of the compiled entry (names beginning with k) and their strings, as
// ncurses reads them.
std::map<std::string, std::string> entry_keys(const std::string& dir) {
    const std::string env = "TERMINFO='" + dir + "' ";
    std::map<std::string, std::string> keys;
    const std::string listing = output_of(env + "infocmp -x -1 z100bw");
    for (size_t at = 0; (at = listing.find("\n\tk", at)) != std::string::npos;) {
        const size_t name = at + 2;
        at = listing.find_first_of("=,", name);
        if (at == std::string::npos || listing[at] != '=') continue;
        const std::string cap = listing.substr(name, at - name);
        keys[cap] = output_of(env + "tput -T z100bw " + cap);
    }
    return keys;
}

struct NamedKey {
    const char* cap;
    PcKey key;
    int modifiers;
};

constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", PcKey::Up, 0},           {"kcud1", PcKey::Down, 0},
    {"kcuf1", PcKey::Right, 0},        {"kcub1", PcKey::Left, 0},
    {"kpp", PcKey::PageUp, 0},         {"knp", PcKey::PageDown, 0},
    {"kend", PcKey::End, 0},           {"kdch1", PcKey::Delete, 0},
    {"kUP5", PcKey::Up, kKeyCtrl},     {"kDN5", PcKey::Down, kKeyCtrl},
    {"kRIT5", PcKey::Right, kKeyCtrl}, {"kLFT5", PcKey::Left, kKeyCtrl},
    {"kUP3", PcKey::Up, kKeyAlt},      {"kDN3", PcKey::Down, kKeyAlt},
    {"kRIT3", PcKey::Right, kKeyAlt},  {"kLFT3", PcKey::Left, kKeyAlt},
};

class TerminfoKeys : public ProgramTest {
  protected:
    void SetUp() override {
        if (child_terminfo().empty()) GTEST_SKIP() << "tic is not installed";
        keys = entry_keys(child_terminfo());
        ASSERT_FALSE(keys.empty());
    }
    std::map<std::string, std::string> keys;
};

// The function keys, Home and Insert are the program's commands and key messages: the entry
// names none of them, nor any code that begins with ESC and a digit, which would take
// programs' ESC 1 ... ESC 0 for F1-F10 away.
TEST_F(TerminfoKeys, EntryNamesTheCodesOfTheKeyTable) {
    std::map<std::string, std::string> expected{{"kbs", "\x7f"}};
    for (const NamedKey& k : kNamedKeys) {
        std::string code;
        pc_key_codes(k.key, k.modifiers, KeyModes{}, code);
        expected[k.cap] = code;
    }
    EXPECT_EQ(keys, expected);
    for (const auto& [cap, code] : keys)
        EXPECT_FALSE(code.size() >= 2 && code[0] == '\x1b' && code[1] >= '0' && code[1] <= '9')
            << cap;
}

// Forwarded whole with line_out: not echoed in half duplex, no command started.
TEST_F(TerminfoKeys, EveryKeyOfTheEntryReachesTheHostAsItIs) {
    std::string all;
    for (const auto& [cap, code] : keys)
        all += code;
    then_clear_sent();
    tm.env.then([this, all] {
        program.record()[Field::echo_mode] = 1;
        program.apply_echo_display();
        program.print_text(
            "\x1B"
            "E");
        tm.type(all);
    });
    tm.env.then([this, all] {
        EXPECT_EQ(tm.sent(), all);
        EXPECT_EQ(tm.cursor_row(), 0);
        EXPECT_EQ(tm.cursor_col(), 0);
    });
    EXPECT_FALSE(run());
}

}  // namespace
}  // namespace kestrel::testing
