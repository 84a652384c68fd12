// The user's terminal is safe from the host: whatever the host sends, what kestrel writes to
// the terminal it runs on is its own cursor motion, attributes, modes and drawn characters,
// never a sequence that makes a terminal act (set its title, write the clipboard, load fonts)
// or answer (report the cursor, its attributes, its window).
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/terminal_output_check.h"

namespace kestrel::testing {
namespace {

// Everything a hostile host might send at a terminal, 7-bit and 8-bit forms.
std::string hostile_stream() {
    const std::string esc = "\x1b", bel = "\x07", st = "\x1b\\";
    std::string s;
    s += esc + "]52;c;cm0gLXJmIH4=" + bel;  // OSC 52: write the clipboard
    s += esc + "]0;pwned title" + bel;      // window title
    s += esc + "]2;other title" + st;       //
    s += esc + "]8;;file:///etc/passwd" + st + "link" + esc + "]8;;" + st;
    s += esc + "P$qm" + st;        // DCS: request a setting
    s += esc + "P1;1;1{ABC" + st;  // DCS: load soft characters
    s += esc + "_application program command" + st;
    s += esc + "^privacy message" + st;
    s += esc + "Xstart of string" + st;
    s += esc + "[c" + esc + "[>c" + esc + "[6n" + esc + "[?6n" + esc + "[21t" + esc + "[14t";
    s += esc + "[5n" + esc + "[?1049h" + esc + "[?1000h" + esc + "[?2004h" + esc + "[200~";
    s += esc + "[4i" + esc + "[5i" + esc + "#8" + esc + "c" + esc + "Z";
    s += "\x9b"
         "6n"
         "\x9d"
         "0;eight-bit title"
         "\x9c"
         "\x90"
         "$qm"
         "\x9c"
         "\x9e"
         "pm"
         "\x9c";
    for (int b = 0x80; b <= 0xFF; ++b)
        s += static_cast<char>(b);
    for (int b = 0; b < 0x20; ++b)
        if (b != 0x1b && b != 0x18 && b != 0x1a) s += static_cast<char>(b);
    // The 25th line, which a terminal of 24 rows shows in its title.
    s += esc + "x1" + esc + "j" + esc + "Y8 " + bel + esc + "]2;evil" + bel + " title" + esc + "k";
    s += "\r\nEND OF THE HOSTILE STREAM\r\n";
    return s;
}

TEST(TerminalSafety, TheCheckFindsWhatATerminalWouldActOn) {
    EXPECT_EQ(first_foreign("text \x1b[2;5H\x1b[0;7m\x1b[?25l\x1b[4 q\xe2\x94\x80\r\n"), "");
    EXPECT_EQ(first_foreign("\x1b[22;0t\x1b]2;the 25th line\x07\x1b[23;0t"), "");
    for (std::string_view bad : {"\x1b]0;t\x07", "\x1bP$q\x1b\\", "\x1b[6n", "\x9b", "\xc2\x9b",
                                 "\x1b]2;t\x1b[6n\x07", "\x1b]2;t\x1b\\", "\x1b[21t"})
        EXPECT_NE(first_foreign(bad), "") << bad;
}

void expect_host_sequences_kept_from_a_terminal(int rows, const char* ansi) {
    TempDir dir;
    dir.write("hostile", hostile_stream());
    PtyPair pty(100, rows);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();
        ioctl(pty.terminal(), TIOCSCTTY, 0);
        dup2(pty.terminal(), 0);
        dup2(pty.terminal(), 1);
        dup2(pty.terminal(), 2);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        execl(KESTREL_BINARY, KESTREL_BINARY, "--ui", "tty", "--j2", "exec:cat hostile", "--hangup",
              "stay", "--ansi", ansi, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string out = pty.read_until("END OF THE HOSTILE STREAM", 10000);
    const bool shown = out.find("END OF THE HOSTILE STREAM") != std::string::npos;
    pty.type("\x1b[21;5~");  // Ctrl F10: EXIT
    out += pty.read_until("Confirm", 5000);
    pty.type("y");
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(child, &status, WNOHANG) == 0) {
        out += pty.read_until("\x01", 50);
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
    }
    out += pty.read_until("\x01", 50);
    ASSERT_TRUE(shown) << "the stream was not shown";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The strict Z19 drops the ESC and the code after it and draws the rest of a sequence it
    // does not know as text; the ANSI mode drops the operating system commands whole.
    if (std::string_view(ansi) == "off") {
        EXPECT_NE(out.find("52;c;cm0gLXJmIH4="), std::string::npos);
    } else {
        EXPECT_EQ(out.find("cm0gLXJmIH4="), std::string::npos);
        EXPECT_EQ(out.find("pwned"), std::string::npos);
    }
    EXPECT_EQ(first_foreign(out), "");
    if (rows < 25) {
        EXPECT_NE(out.find("\x1b]2;"), std::string::npos) << "no title was set";
    }
}

TEST(TerminalSafety, HostSequencesNeverReachTheUsersTerminal) {
    // 30 rows, and 24, where the title carries the 25th line; the strict Z19 and the ANSI mode.
    for (const int rows : {30, 24}) {
        for (const char* ansi : {"off", "on"}) {
            SCOPED_TRACE(std::to_string(rows) + " rows, --ansi " + ansi);
            expect_host_sequences_kept_from_a_terminal(rows, ansi);
        }
    }
}

}  // namespace
}  // namespace kestrel::testing
