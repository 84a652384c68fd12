// The failures of the file dialogues and of the writes of a file: the program's text stays on
// the screen until a key is typed, no key typed meanwhile reaches the host, nothing is created,
// and the machine's note, which the row under the status line shows, gives the host's cause.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/kestrel_process.h"
#include "support/loopback_listener.h"
#include "support/pty_pair.h"
#include "support/read_only_directory.h"
#include "support/tmux_terminal.h"
#include "support/transfer_fixture.h"
#include "ui/status_row.h"

namespace kestrel::testing {
namespace {

constexpr const char kIncorrectFileName[] = "Incorrect file name";
constexpr const char kNotCreated[] = "Disk is full . . . File not transfered";
constexpr const char kPartial[] = "Disk is full . . . Partial file saved";
constexpr const char kPressAnyKey[] = "Press any key to continue";
// What a user who has not seen the failure types next: the command string and the End-of-File
// string of the receive.
constexpr const char kTypedAhead[] = "y\rEOFMARK\r";

// Every path under `dir`.
std::set<std::string> files_under(const std::string& dir) {
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        paths.insert(entry.path().string());
    return paths;
}

// The row under the status line as the front end makes it from the machine.
std::string row_below_status(Machine& machine) {
    StatusRow row;
    row.set_lines("kestrel  J2 test");
    row.show_progress(&machine.progress());
    row.update(machine.console(), machine.clock().now_us());
    return row.text();
}

struct BadName {
    const char* what;
    std::string name;
    const char* text;
    std::string cause;  // in the note "cannot use NAME: CAUSE"; empty for the read-only drive
};

// The names that no file can be made of, in a directory that holds SUBDIR, the FIFO PIPE, and
// the drive R: that is read-only.
std::vector<BadName> bad_names() {
    return {
        {"a directory", "SUBDIR", kIncorrectFileName, "a directory, not a file"},
        {"a FIFO", "PIPE", kIncorrectFileName, "a FIFO, not a file"},
        {"a name with a blank", "A B.TXT", kIncorrectFileName, "MS-DOS names hold no blank"},
        {"a 300-character name", std::string(300, 'n'), kIncorrectFileName, "name too long"},
        {"a wildcard", "*.TXT", kIncorrectFileName, "a wildcard names no single file"},
        {"..", "..", kIncorrectFileName, "a directory, not a file"},
        {"a missing drive", "Q:OUT.TXT", kIncorrectFileName, "drive Q: does not exist"},
        {"a read-only drive", "R:OUT.TXT", kNotCreated, ""},
    };
}

std::string expected_note(const BadName& c, const ReadOnlyDirectory& drive) {
    if (c.cause.empty()) return "cannot create " + c.name + ": " + drive.create_cause();
    return "cannot use " + c.name + ": " + c.cause;
}

struct Dialogue {
    const char* what;
    std::string (*keys)(const std::string&);
};

TEST(FileDialogueErrors, StayUntilAKeyThatIsNotSentAndTheNoteGivesTheCause) {
    const Dialogue dialogues[] = {{"Shift F4", shift_f4_keys}, {"Shift F8", shift_f8_keys}};
    std::string no_read_only_drive;
    for (const Dialogue& dialogue : dialogues) {
        for (const BadName& c : bad_names()) {
            SCOPED_TRACE(std::string(dialogue.what) + ", " + c.what);
            TransferRun t;
            ASSERT_EQ(mkdir(t.tm.dir.file("SUBDIR").c_str(), 0755), 0);
            ASSERT_EQ(mkfifo(t.tm.dir.file("PIPE").c_str(), 0644), 0);
            ReadOnlyDirectory drive(t.tm.dir.file("R"));
            if (drive.ready()) {
                ASSERT_TRUE(t.tm.files.add_drive('R', drive.path()));
            } else {
                no_read_only_drive = drive.why_not();
                if (c.cause.empty()) continue;
            }
            const std::string note = expected_note(c, drive);
            const std::set<std::string> before = files_under(t.tm.dir.path());

            // Typed as a keyboard queue of 256 keys takes them, the end all at once.
            const std::string keys = dialogue.keys(c.name + "\r" + kTypedAhead);
            for (size_t at = 0; at < keys.size(); at += 200)
                t.then_type(keys.substr(at, 200));
            t.tm.env.then([&] {
                EXPECT_TRUE(screen_shows(t.tm, std::string(c.text) + "  " + kPressAnyKey));
                EXPECT_EQ(t.tm.sent(), "");
                t.tm.host("host text");
            });
            // Still there after a wait in which the host sent text; then the key that ends it.
            t.tm.env.then([&] {
                EXPECT_TRUE(screen_shows(t.tm, c.text));
                EXPECT_NE(t.program.popup().saved_rows, 0);
                EXPECT_EQ(t.tm.machine().progress().note, note);
                EXPECT_EQ(row_below_status(t.tm.machine()), note + "  kestrel  J2 test");
                t.tm.type("q");
            });
            t.then_wait();
            EXPECT_FALSE(t.run());
            EXPECT_EQ(t.program.popup().saved_rows, 0);
            EXPECT_FALSE(screen_shows(t.tm, kPressAnyKey));
            EXPECT_TRUE(screen_shows(t.tm, "host text"));
            EXPECT_EQ(t.tm.sent(), "");
            EXPECT_EQ(files_under(t.tm.dir.path()), before);
            EXPECT_EQ(t.program.files().in_use(), FileUse::none);
        }
    }
    if (!no_read_only_drive.empty()) GTEST_SKIP() << "no read-only drive: " << no_read_only_drive;
}

// Every wait takes EXIT: typed ahead of the failure or as the key that ends its pause, it ends
// kestrel, and no key typed ahead reaches the host.
TEST(FileDialogueErrors, ExitTypedAheadOrAsTheKeyEndsKestrel) {
    const std::string exit_key =
        "\x1B"
        "E";
    struct Case {
        const char* what;
        std::string ahead;  // typed with the dialogue's keys
        std::string after;  // typed once the failure shows
    } cases[] = {
        {"typed ahead", kTypedAhead + exit_key + "y", ""},
        {"as the key", kTypedAhead, exit_key + "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransferRun t;
        t.then_type(shift_f4_keys("A B.TXT\r" + c.ahead));
        t.then_type(c.after);
        EXPECT_TRUE(t.run());
        EXPECT_EQ(t.status, 0);
        EXPECT_EQ(t.tm.sent(), "");
    }
}

// The open descriptor of `path` in this process, or -1.
int descriptor_of(const std::string& path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec).string() == path)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// The file open at `path` turns into a device that has gone: every write to it fails with an
// input/output error, as on a disk that was pulled out (a terminal whose far side has closed).
void pull_out(const std::string& path) {
    const int fd = descriptor_of(path);
    ASSERT_GE(fd, 0) << path << " is not open";
    auto gone = std::make_unique<PtyPair>();
    const int slave = dup(gone->terminal());
    ASSERT_GE(slave, 0);
    gone.reset();
    ASSERT_GE(dup2(slave, fd), 0);
    close(slave);
}

TEST(FileWriteErrors, AReceiveWhoseWriteFailsSaysPartialAndTheNoteGivesTheCause) {
    TransferRun t;
    t.then_receive("OUT.TXT");
    t.then_host("the text that arrived");
    t.tm.env.then([&] {
        pull_out(t.tm.dir.file("OUT.TXT"));
        t.tm.type("\x1A");  // CTRL-Z: the file is saved
    });
    t.then_wait();
    EXPECT_FALSE(t.run());
    EXPECT_TRUE(screen_shows(t.tm, kPartial));
    EXPECT_FALSE(screen_shows(t.tm, "File saved"));
    EXPECT_EQ(t.tm.machine().progress().note, "cannot write OUT.TXT: input/output error");
    EXPECT_EQ(row_below_status(t.tm.machine()),
              "cannot write OUT.TXT: input/output error  kestrel  J2 test");
}

TEST(FileWriteErrors, ASaveOfTheRecordingThatStoresLessGivesTheCause) {
    TransferRun t;
    t.then_host(std::string(1000, 'r'));
    t.then_type(shift_f8_keys("REC.TXT\r"));
    t.then_wait();
    {
        FileSizeLimit limit(500);
        EXPECT_FALSE(t.run());
    }
    EXPECT_TRUE(screen_shows(t.tm, kPartial));
    EXPECT_EQ(t.tm.machine().progress().note, "cannot write REC.TXT: file too large");
}

// What a connection brings until its far end closes it, waiting at most `timeout_ms` for more.
std::string received_until_closed(int fd, int timeout_ms = 5000) {
    std::string got;
    char buf[256];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, timeout_ms) == 1) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// The built kestrel, with the keys typed ahead of the failure and EXIT typed all at once: no
// key reaches the host, nothing is made, a FIFO holds nothing up, and the parting line on
// standard error gives the cause.
TEST(FileDialogueErrorsRun, NoKeyReachesTheHostAndThePartingLineGivesTheCause) {
    const Dialogue dialogues[] = {{"Shift F4", shift_f4_keys}, {"Shift F8", shift_f8_keys}};
    std::string no_read_only_drive;
    for (const Dialogue& dialogue : dialogues) {
        for (const BadName& c : bad_names()) {
            SCOPED_TRACE(std::string(dialogue.what) + ", " + c.what);
            TempDir dir;
            ASSERT_EQ(mkdir(dir.file("SUBDIR").c_str(), 0755), 0);
            ASSERT_EQ(mkfifo(dir.file("PIPE").c_str(), 0644), 0);
            ReadOnlyDirectory drive(dir.file("R"));
            if (!drive.ready()) {
                no_read_only_drive = drive.why_not();
                if (c.cause.empty()) continue;
            }
            std::set<std::string> before = files_under(dir.path());
            LoopbackListener listener;
            std::vector<std::string> args = {"--j2",
                                             "tcp:127.0.0.1:" + std::to_string(listener.port())};
            if (drive.ready()) args.insert(args.end(), {"--drive", "R=" + drive.path()});
            KestrelProcess kestrel(dir, args);
            const int host = listener.accept_one();
            ASSERT_GE(host, 0);
            kestrel.type(dialogue.keys(c.name + "\r" + kTypedAhead) +
                         "\x1B"
                         "Ey");
            ASSERT_TRUE(kestrel.wait_for_end(10000));
            EXPECT_EQ(kestrel.status(), 0);
            EXPECT_EQ(kestrel.standard_error(), "kestrel: " + expected_note(c, drive) + "\n");
            EXPECT_EQ(received_until_closed(host), "");
            close(host);
            std::set<std::string> after = files_under(dir.path());
            after.erase(dir.file(".screen"));
            after.erase(dir.file(".stderr"));
            EXPECT_EQ(after, before);
        }
    }
    if (!no_read_only_drive.empty()) GTEST_SKIP() << "no read-only drive: " << no_read_only_drive;
}

// On a real terminal: the failure stays on the screen until a key, and the 26th row gives the
// cause.
TEST(FileDialogueErrorsTmux, TheRowBelowTheStatusLineGivesTheCause) {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("SUBDIR").c_str(), 0755), 0);
    ReadOnlyDirectory drive(dir.file("R"));
    const std::string drive_option = drive.ready() ? " --drive R=" + drive.path() : "";
    TmuxTerminal tmux(80, 26,
                      "cd '" + dir.path() + "' && exec env -u ENV PS1='$ ' " + KESTREL_BINARY +
                          drive_option + " --j2 exec:/bin/sh");
    auto rows = [&tmux] {
        std::vector<std::string> r = tmux.capture();
        r.resize(26);
        return r;
    };
    auto listing = [&rows] {
        std::string text;
        for (const std::string& row : rows())
            text += row + "\n";
        return text;
    };
    auto shows = [&rows](const std::string& text) {
        for (const std::string& row : rows())
            if (row.find(text) != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(tmux.wait_until([&] { return rows()[23] == "$"; })) << listing();
    const std::string lines = "kestrel  J1 none  J2 exec:/bin/sh";
    struct Case {
        const char* key;
        std::string name;
        const char* text;
        std::string note;
    } cases[] = {
        {"S-F4", "SUBDIR", kIncorrectFileName, "cannot use SUBDIR: a directory, not a file"},
        {"S-F8", "R:OUT.TXT", kNotCreated, "cannot create R:OUT.TXT: " + drive.create_cause()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.name[0] == 'R' && !drive.ready()) GTEST_SKIP() << drive.why_not();
        tmux.send_keys({c.key});
        ASSERT_TRUE(tmux.wait_until([&] { return shows("RETURN"); })) << listing();
        tmux.send_keys({c.name, "Enter", "y", "Enter"});
        // The note whole, then as much of the lines as the pane's width leaves room for.
        const std::string row = c.note + "  " + lines;
        ASSERT_TRUE(tmux.wait_until([&] {
            const std::string shown = rows()[25];
            return shows(std::string(c.text) + "  " + kPressAnyKey) &&
                   shown.size() >= c.note.size() && row.rfind(shown, 0) == 0;
        })) << listing();
        tmux.send_keys({"q"});
        ASSERT_TRUE(tmux.wait_until([&] { return !shows(kPressAnyKey); })) << listing();
    }
}

}  // namespace
}  // namespace kestrel::testing
