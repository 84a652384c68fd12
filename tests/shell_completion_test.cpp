// kestrel's bash and zsh completions, typed into the real shells on a real terminal (tmux): the
// options and their values, the line kinds, programs after exec:, drives, setup files, the
// render command, serial devices under /dev/serial/by-id, and profile names once kestrel
// lists them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace kestrel::testing {
namespace {

enum class Shell { Bash, Zsh };

const std::string kCompletions = std::string(KESTREL_SOURCE_DIR) + "/packaging/completions";

bool shell_installed(Shell shell) {
    return run_shell(std::string("command -v ") + (shell == Shell::Bash ? "bash" : "zsh")) != "";
}

// A shell in tmux with kestrel's completion, in a folder with two setup files, a text and a
// directory, with `kestrel` on PATH the program `kestrel_path` names.
class CompletingShell {
  public:
    CompletingShell(Shell shell, const std::string& kestrel_path, const std::string& wrapper = "")
        : shell_(shell) {
        run_shell("mkdir -p " + shell_quote(dir_.file("work/sub")) + " " +
                  shell_quote(dir_.file("bin")) + " " + shell_quote(dir_.file("zsh")));
        for (const char* name : {"work/SETUP.DAT", "work/other.dat", "work/notes.txt"})
            dir_.write(name, "");
        std::filesystem::create_symlink(kestrel_path, dir_.file("bin/kestrel"));
        const std::string work = shell_quote(dir_.file("work"));
        std::string command = "env PATH=" + shell_quote(dir_.file("bin")) + ":\"$PATH\" ";
        if (shell == Shell::Bash) {
            dir_.write("bashrc", "PS1='$ '\nsource " + shell_quote(kCompletions + "/kestrel.bash") +
                                     "\ncd " + work + "\n");
            command += "INPUTRC=/dev/null bash --noprofile --rcfile " +
                       shell_quote(dir_.file("bashrc")) + " -i";
        } else {
            dir_.write("zsh/.zshrc", "PS1='$ '\nfpath=(" + shell_quote(kCompletions) +
                                         " $fpath)\nautoload -Uz compinit\ncompinit -u -d " +
                                         shell_quote(dir_.file("zsh/.zcompdump")) + "\ncd " + work +
                                         "\n");
            command += "ZDOTDIR=" + shell_quote(dir_.file("zsh")) + " zsh -d -i";
        }
        tmux_ = std::make_unique<TmuxTerminal>(120, 30, wrapper + command);
        ready_ = tmux_->wait_until([this] { return line() == ""; });
    }

    bool ready() const { return ready_; }
    Shell shell() const { return shell_; }

    // Types `text` and the keys, then a mark that shows when the shell has done with them;
    // returns the command line before the mark, and the screen in `screen`.
    std::string complete(const std::string& text, int tabs, std::string& screen) {
        tmux_->send_keys({"C-u", "C-l"});
        tmux_->wait_until([this] { return line() == ""; });
        std::vector<std::string> keys = {text};
        for (int i = 0; i < tabs; ++i)
            keys.push_back("Tab");
        keys.push_back("@");
        tmux_->send_keys(keys);
        std::string typed;
        tmux_->wait_until([&] {
            typed = line();
            return !typed.empty() && typed.back() == '@';
        });
        screen.clear();
        for (const std::string& row : tmux_->capture())
            screen += row + "\n";
        return typed.empty() ? typed : typed.substr(0, typed.size() - 1);
    }

  private:
    // The command line: the text after the prompt on the last row that has one.
    std::string line() const {
        const std::vector<std::string> rows = tmux_->capture();
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            if (*row == "$") return "";  // the capture trims the prompt's blank
            if (row->rfind("$ ", 0) == 0) return row->substr(2);
        }
        return "(no prompt)";
    }

    Shell shell_;
    TempDir dir_;
    std::unique_ptr<TmuxTerminal> tmux_;
    bool ready_ = false;
};

class ShellCompletionTest : public ::testing::TestWithParam<Shell> {
  protected:
    void SetUp() override {
        if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
        if (!shell_installed(GetParam()))
            GTEST_SKIP() << (GetParam() == Shell::Bash ? "bash" : "zsh") << " is not installed";
    }
    bool bash() const { return GetParam() == Shell::Bash; }
};

TEST_P(ShellCompletionTest, CompletesOptionsValuesLinesAndFiles) {
    CompletingShell shell(GetParam(), KESTREL_BINARY);
    ASSERT_TRUE(shell.ready()) << "the shell shows no prompt";
    struct Case {
        std::string typed;
        std::string bash_line;  // the command line after one Tab
        std::string zsh_line;
    } cases[] = {
        {"kestrel --hang", "kestrel --hangup ", "kestrel --hangup="},
        {"kestrel --colour=a", "kestrel --colour=amber ", "kestrel --colour=amber "},
        {"kestrel --ui wi", "kestrel --ui window ", "kestrel --ui window "},
        {"kestrel --j2 tel", "kestrel --j2 telnet:", "kestrel --j2 telnet:"},
        {"kestrel --j2 exec:tmu", "kestrel --j2 exec:tmux ", "kestrel --j2 exec:tmux "},
        {"kestrel --drive Q=su", "kestrel --drive Q=sub/", "kestrel --drive Q=sub/"},
        {"kestrel --dump-screen no", "kestrel --dump-screen notes.txt ",
         "kestrel --dump-screen notes.txt "},
        {"kestrel SET", "kestrel SETUP.DAT ", "kestrel SETUP.DAT "},
        {"kestrel ren", "kestrel render ", "kestrel render "},
        {"kestrel render --t", "kestrel render --tek ", "kestrel render --tek "},
        {"kestrel render -o no", "kestrel render -o notes.txt ", "kestrel render -o notes.txt "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string screen;
        EXPECT_EQ(shell.complete(c.typed, 1, screen), bash() ? c.bash_line : c.zsh_line) << screen;
    }
    // Several candidates are listed: the values of an option, the line kinds.
    struct Listing {
        std::string typed;
        std::vector<std::string> shown;
    } listings[] = {
        {"kestrel --ui ", {"tty", "window", "none"}},
        {"kestrel --j1 ", {"none", "exec:", "tcp:", "telnet:"}},
        {"kestrel render --", {"--output", "--tek", "--machine", "--drive", "--help"}},
        {"kestrel ", {"SETUP.DAT", "other.dat", "sub/", "render"}},
    };
    for (const Listing& l : listings) {
        SCOPED_TRACE(l.typed);
        std::string screen;
        shell.complete(l.typed, 2, screen);
        for (const std::string& word : l.shown)
            EXPECT_NE(screen.find(word), std::string::npos) << word << " is not shown:\n" << screen;
        EXPECT_EQ(screen.find("notes.txt"), std::string::npos) << screen;
    }
}

// Profile names come from `kestrel --list` once kestrel has that option, and not before.
TEST_P(ShellCompletionTest, CompletesProfilesFromTheListOnceKestrelHasIt) {
    TempDir fake;
    fake.write("kestrel",
               "#!/bin/sh\n"
               "case $1 in\n"
               "--help) printf 'Options:\\n  --list    List the profiles\\n' ;;\n"
               "--list) printf 'board  /dev/ttyUSB0\\nbbs  telnet:bbs.example:23\\n' ;;\n"
               "esac\n");
    chmod(fake.file("kestrel").c_str(), 0755);
    struct Case {
        std::string kestrel;
        std::string line;  // after "kestrel boa" and Tab
    } cases[] = {{fake.file("kestrel"), "kestrel board "}, {KESTREL_BINARY, "kestrel boa"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kestrel);
        CompletingShell shell(GetParam(), c.kestrel);
        ASSERT_TRUE(shell.ready()) << "the shell shows no prompt";
        std::string screen;
        EXPECT_EQ(shell.complete("kestrel boa", 1, screen), c.line) << screen;
    }
}

// Devices: a /dev of the test's own (a private mount namespace, so root only) with a USB serial
// adapter and its link under /dev/serial/by-id.
TEST_P(ShellCompletionTest, CompletesSerialDevices) {
    if (geteuid() != 0) GTEST_SKIP() << "a /dev of the test's own needs root";
    if (run_shell("command -v unshare") == "") GTEST_SKIP() << "unshare is not installed";
    TempDir dev;
    dev.write("fake-dev.sh",
              "set -e\n"
              "old=$1; shift\n"
              "mount --rbind /dev \"$old\"\n"
              "mount -t tmpfs kestrel-test-dev /dev\n"
              "for f in \"$old\"/* \"$old\"/.[!.]*; do\n"
              "    [ -e \"$f\" ] || [ -L \"$f\" ] || continue\n"
              "    n=/dev/${f##*/}\n"
              "    case ${f##*/} in serial | ttyUSB* | ttyACM*) continue ;; esac\n"
              "    if [ -L \"$f\" ]; then cp -P \"$f\" \"$n\"\n"
              "    elif [ -d \"$f\" ]; then mkdir \"$n\"; mount --rbind \"$f\" \"$n\"\n"
              "    else : > \"$n\"; mount --bind \"$f\" \"$n\"; fi\n"
              "done\n"
              "mkdir -p /dev/serial/by-id\n"
              ": > /dev/ttyUSB3\n"
              "ln -s ../../ttyUSB3 /dev/serial/by-id/usb-Kestrel_Test_Board-if00-port0\n"
              "exec \"$@\"\n");
    run_shell("mkdir " + shell_quote(dev.file("old")));
    CompletingShell shell(GetParam(), KESTREL_BINARY,
                          "unshare -m --propagation private sh " +
                              shell_quote(dev.file("fake-dev.sh")) + " " +
                              shell_quote(dev.file("old")) + " ");
    ASSERT_TRUE(shell.ready()) << "the shell in a /dev of its own shows no prompt";
    std::string screen;
    EXPECT_EQ(shell.complete("kestrel --j2 /dev/serial/by-id/", 1, screen),
              "kestrel --j2 /dev/serial/by-id/usb-Kestrel_Test_Board-if00-port0 ")
        << screen;
    shell.complete("kestrel --j2 ", 2, screen);
    for (const char* shown : {"/dev/ttyUSB3", "usb-Kestrel_Test_Board-if00-port0", "telnet:"})
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << " is not shown:\n" << screen;
    EXPECT_EQ(shell.complete("kestrel --j2 /dev/ttyU", 1, screen), "kestrel --j2 /dev/ttyUSB3 ")
        << screen;
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellCompletionTest, ::testing::Values(Shell::Bash, Shell::Zsh),
                         [](const ::testing::TestParamInfo<Shell>& info) {
                             return info.param == Shell::Bash ? "Bash" : "Zsh";
                         });

}  // namespace
}  // namespace kestrel::testing
