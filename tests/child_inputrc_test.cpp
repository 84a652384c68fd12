/*
 * Runs a real bash on a pty and searches its output to see which readline settings reached it, and
 * checks how the user's own inputrc is found. InputrcFile makes a temporary file that keeps the
 * user's settings but turns bracketed paste off, and removes it when it is destroyed. The bash
 * tests wait for the prompt before typing and then read until the shell hangs up.
 */
#include "platform/backends/child_inputrc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "platform/backends/pty_line.h"
#include "support/line_io.h"
#include "support/temp_dir.h"

namespace kestrel::testing {
namespace {

// Sets an environment variable (or unsets it, for nullopt) for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before the variable changes, since setenv may make the pointer
        // from getenv invalid.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // A variable that was not set before is unset again, which is not the same as leaving it
        // empty.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Not copied, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// An interactive bash on the pty, with a prompt to wait for and the variables `assignments`;
// it runs `command` and exits. Returns all it wrote.
std::string run_bash(const std::string& assignments, const std::string& command) {
    // --norc and --noprofile keep the machine's startup files from replacing the prompt that
    // read_until waits for.
    PtyLine line("exec env PS1='ready> ' " + assignments + " bash --norc --noprofile -i", "z100bw");
    std::string out = read_until(line, "ready> ");
    // The exit ends bash after the command; without it read_to_hangup would have no hangup to wait
    // for.
    EXPECT_TRUE(write_all(line, command + "; exit\r"));
    return out + read_to_hangup(line);
}

TEST(ChildInputrc, BashOnThePtySendsNoBracketedPasteSwitch) {
    std::string out = run_bash("", "bind -v | grep bracketed");
    EXPECT_NE(out.find("ready> "), std::string::npos) << out;
    // This prefix is common to the switch that turns bracketed paste on (h) and the one that turns
    // it off (l).
    EXPECT_EQ(out.find("\033[?2004"), std::string::npos) << out;
    EXPECT_NE(out.find("set enable-bracketed-paste off\r\n"), std::string::npos) << out;
}

TEST(ChildInputrc, TheUsersOwnSettingsStillApply) {
    TempDir dir;
    // The user's file asks for bracketed paste, so the "off" found below can only have come from
    // the override.
    dir.write("user-inputrc", "set editing-mode vi\nset enable-bracketed-paste on\n");
    // Kept outside the block, because the path is looked up again after the InputrcFile is gone.
    std::string path;
    {
        InputrcFile file(dir.file("user-inputrc"));
        path = file.path();
        ASSERT_FALSE(path.empty());
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        std::string out =
            run_bash("INPUTRC=" + path, "bind -v | grep -e editing-mode -e bracketed");
        EXPECT_NE(out.find("set editing-mode vi\r\n"), std::string::npos) << out;
        EXPECT_NE(out.find("set enable-bracketed-paste off\r\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("\033[?2004"), std::string::npos) << out;
    }
    struct stat st {};
    EXPECT_NE(stat(path.c_str(), &st), 0) << "removed with the object";
}

TEST(ChildInputrc, TheUsersFileIsInputrcElseTheHomeFileElseTheSystemFile) {
    TempDir home;
    TempDir bare_home;
    home.write(".inputrc", "");
    struct stat st {};
    // The last case depends on the machine: with no /etc/inputrc the expected answer is an empty
    // string.
    const std::string system = stat("/etc/inputrc", &st) == 0 ? "/etc/inputrc" : "";
    struct Case {
        std::optional<std::string> inputrc;
        std::string home;
        std::string expected;
    };
    // An empty INPUTRC counts as unset: the second case falls through to the home file just as the
    // third does.
    for (const Case& c : {
             Case{"/some/where/rc", home.path(), "/some/where/rc"},
             Case{"", home.path(), home.file(".inputrc")},
             Case{std::nullopt, home.path(), home.file(".inputrc")},
             Case{std::nullopt, bare_home.path(), system},
         }) {
        // Both variables are restored at the end of each pass, so no case sees the settings of the
        // one before.
        ScopedEnv inputrc("INPUTRC", c.inputrc);
        ScopedEnv home_var("HOME", c.home);
        EXPECT_EQ(user_inputrc(), c.expected) << c.inputrc.value_or("(unset)") << " " << c.home;
    }
}

}  // namespace
}  // namespace kestrel::testing
