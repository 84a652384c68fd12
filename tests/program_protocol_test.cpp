// The protocol program on the line, for real over a pty: Zmodem through sz and rz (lrzsz) and
// Kermit through gkermit run by kestrel against the same tools on the far end of an exec: line,
// both ways, and over a telnet connection; a program that fails; EXIT and SIGTERM during a
// transfer.
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/eventually.h"
#include "support/headless_run.h"
#include "support/kestrel_process.h"
#include "support/loopback_listener.h"
#include "support/pty_machine.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/transfer_fixture.h"
#include "support/transfer_keys.h"
#include "support/user_script.h"

namespace kestrel::testing {
namespace {

bool on_path(const std::string& program) {
    return run_shell("command -v " + program + " >/dev/null && echo yes") == "yes\n";
}

// A process that has ended: gone, or a zombie that nobody has reaped yet.
bool process_ended(const std::string& pid_text) {
    const int pid = std::atoi(pid_text.c_str());
    if (pid <= 0) return false;
    if (kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_field, name, state;
    stat >> pid_field >> name >> state;
    return state == "Z";
}

struct ProgramCase {
    const char* name;
    const char* tool;  // the package's program, to skip without it
    const char* send_cmd;
    const char* receive_cmd;
    // The far end: receives into its directory, or sends the file named.
    const char* peer_receive;
    const char* peer_send;
};

const ProgramCase kPrograms[] = {
    {"Zmodem", "sz", "sz -b \"$@\"", "rz -b", "rz -b", "sz -b"},
    {"Kermit", "gkermit", "gkermit -i -s \"$@\"", "gkermit -i -r", "gkermit -i -r",
     "gkermit -i -s"},
};

constexpr size_t kSize = 300 * 1024;

TEST(ProgramProtocol, ZmodemAndKermitMoveExactBytesBothWays) {
    for (const ProgramCase& c : kPrograms)
        if (!on_path(c.tool)) GTEST_SKIP() << c.tool << " is not installed (scripts/install-deps)";
    for (const ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.name);
        for (bool send : {true, false}) {
            SCOPED_TRACE(send ? "kestrel sends" : "kestrel receives");
            TempDir host;
            const std::string file = pattern_bytes(kSize, send ? 3 : 4);
            // The far end stays up after its program has ended, as a host's line would. Its
            // program gets pipes: sz flushes its terminal's output as it ends, which on a pty
            // can throw away its last "OO", and rz would wait 10 seconds for it.
            const std::string peer = send ? std::string(c.peer_receive)
                                          : std::string(c.peer_send) + " " + host.file("file.bin");
            if (!send) host.write("file.bin", file);
            PtyMachine m("cd " + host.path() + " && python3 " + test_program("line_relay.py") +
                             " --pipes -- sh -c '" + peer + " 2>peer.log'; sleep 30",
                         60000, short_delay_unit());
            m.machine.set_line_programs({c.send_cmd, c.receive_cmd});
            m.program.set_start_protocol(Protocol::program);
            if (send) m.dir.write("file.bin", file);
            UserScript user(m);
            user.then(
                [] { return true; },
                [&] {
                    m.type(send ? shift_f3_keys("file.bin\r\r") : shift_f4_keys("file.bin\r\r"));
                });
            user.then([&] { return user.transfer_ended(); }, [&] { m.machine.request_exit(0); });
            m.run();
            EXPECT_TRUE(user.printed(send ? "Transmission completed."
                                          : "Transmission completed . . . File saved"))
                << m.machine.progress().note << "\n"
                << host.read("peer.log");
            const std::string arrived = send ? host.read("file.bin") : m.dir.read("file.bin");
            EXPECT_EQ(arrived.size(), file.size());
            EXPECT_TRUE(arrived == file);
            EXPECT_NE(m.machine.progress().note.find("ended with status 0"), std::string::npos)
                << m.machine.progress().note;
        }
    }
}

// A telnet host that runs one program on the connection, as a login would: binary both ways,
// its data relayed to the program's standard input and output (a socket pair) by a thread.
class TelnetProgramHost {
  public:
    TelnetProgramHost(int connection, const std::string& dir, const std::string& command)
        : fd_(connection) {
        static const telnet_telopt_t options[] = {
            {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
            {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
            {-1, 0, 0},
        };
        telnet_ = telnet_init(options, &TelnetProgramHost::on_event, 0, this);
        telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
        telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
        int pair[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pair[1], 0);
            dup2(pair[1], 1);
            close(pair[0]);
            close(pair[1]);
            if (chdir(dir.c_str()) != 0) _exit(126);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pair[1]);
        program_ = pair[0];
        thread_ = std::thread([this] { relay(); });
    }
    ~TelnetProgramHost() {
        stop_ = true;
        thread_.join();
        if (!ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        telnet_free(telnet_);
        close(program_);
        close(fd_);
    }
    bool ended() const { return ended_; }
    int status() const { return status_; }

  private:
    static void on_event(telnet_t*, telnet_event_t* ev, void* self) {
        auto* host = static_cast<TelnetProgramHost*>(self);
        if (ev->type == TELNET_EV_SEND) write_all(host->fd_, ev->data.buffer, ev->data.size);
        if (ev->type == TELNET_EV_DATA && !host->program_gone_)
            host->program_gone_ = !write_all(host->program_, ev->data.buffer, ev->data.size);
    }
    static bool write_all(int fd, const char* data, size_t n) {
        while (n > 0) {
            const ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
            if (w <= 0) return false;
            data += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }
    void relay() {
        char buf[4096];
        while (!stop_) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {program_, POLLIN, 0}};
            poll(p, program_gone_ ? 1 : 2, 20);
            if (p[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = recv(fd_, buf, sizeof buf, 0);
                if (n > 0) telnet_recv(telnet_, buf, static_cast<size_t>(n));
            }
            if (!program_gone_ && (p[1].revents & (POLLIN | POLLHUP))) {
                const ssize_t n = recv(program_, buf, sizeof buf, 0);
                if (n > 0)
                    telnet_send(telnet_, buf, static_cast<size_t>(n));
                else
                    program_gone_ = true;
            }
            int status = 0;
            if (!ended_ && waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                ended_ = true;
            }
        }
    }

    int fd_;
    int program_ = -1;
    pid_t pid_ = -1;
    telnet_t* telnet_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> status_{-1};
    bool program_gone_ = false;
};

// Zmodem over telnet: the data's 255 bytes are doubled on the way and single again on arrival,
// by the line's backend, around the relay.
TEST(ProgramProtocol, ZmodemOverATelnetConnection) {
    if (!on_path("sz")) GTEST_SKIP() << "sz is not installed (scripts/install-deps)";
    for (bool send : {true, false}) {
        SCOPED_TRACE(send ? "kestrel sends" : "kestrel receives");
        TempDir dir, host_dir;
        std::string file = pattern_bytes(kSize, 9);
        file.replace(1000, 600, 600, '\xFF');  // runs of IAC, escaped in both directions
        (send ? dir : host_dir).write("file.bin", file);
        LoopbackListener listener;
        const std::string mark = "; s=$?; echo $s > done; exit $s";
        KestrelProcess kestrel(
            dir, {"--j2", "telnet:127.0.0.1:" + std::to_string(listener.port()), "--send-cmd",
                  "sz -b \"$@\"" + mark, "--receive-cmd", "rz -b" + mark, "--delay-unit", "10"});
        const int connection = listener.accept_one();
        ASSERT_GE(connection, 0);
        TelnetProgramHost host(connection, host_dir.path(), send ? "rz -b" : "sz -b file.bin");
        kestrel.type(send ? shift_f3_keys("file.bin\r\r") : shift_f4_keys("file.bin\r\r"));
        ASSERT_TRUE(eventually([&] { return dir.exists("done") && host.ended(); }, 30000));
        usleep(300000);  // the end of the transfer, then EXIT
        kestrel.type("\033EY");
        ASSERT_TRUE(kestrel.wait_for_end(10000));
        EXPECT_EQ(dir.read("done"), "0\n");
        EXPECT_EQ(host.status(), 0);
        const std::string arrived = (send ? host_dir : dir).read("file.bin");
        EXPECT_EQ(arrived.size(), file.size());
        EXPECT_TRUE(arrived == file);
        const std::string option = send ? "--send-cmd" : "--receive-cmd";
        EXPECT_NE(kestrel.standard_error().find("kestrel: " + option + " ended with status 0"),
                  std::string::npos)
            << kestrel.standard_error();
    }
}

// The program runs in the current drive's directory, where received files arrive, and gets the
// file's name as "$1": the bare name of a file there, the whole host path of one elsewhere.
TEST(ProgramProtocol, TheProgramRunsInTheCurrentDrivesDirectoryWithTheNameAsItsArgument) {
    struct Case {
        bool send;
        const char* typed;
        bool elsewhere;  // the file lies on drive C, not on the current drive A
    };
    const Case cases[] = {
        {true, "file.bin\r", false}, {false, "in.bin\r", false}, {true, "C:FILE.BIN\r", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        PtyMachine m("sleep 30", 20000, short_delay_unit());
        TempDir drive_a;
        ASSERT_TRUE(m.files.add_drive('A', drive_a.path()));
        ASSERT_TRUE(m.files.select_drive(0));
        const std::string command = "printf '%s|' \"$#\" \"$@\" \"$(pwd)\" > got.txt";
        m.machine.set_line_programs({command, command});
        m.program.set_start_protocol(Protocol::program);
        drive_a.write("file.bin", "a");
        m.dir.write("file.bin", "c");
        UserScript user(m);
        user.then([] { return true; },
                  [&] {
                      m.type(c.send ? shift_f3_keys(std::string(c.typed) + "\r")
                                    : shift_f4_keys(std::string(c.typed) + "\r"));
                  });
        user.then([&] { return user.transfer_ended(); }, [&] { m.machine.request_exit(0); });
        m.run();
        const std::string name = c.elsewhere ? m.dir.file("file.bin")
                                 : c.send    ? "file.bin"
                                             : "in.bin";
        EXPECT_EQ(drive_a.read("got.txt"), "1|" + name + "|" + drive_a.path() + "|");
    }
}

// The program fails: its status and its last line of standard error are shown, the program's
// failure texts are printed and nothing is said to be saved; a receive leaves no file behind.
TEST(ProgramProtocol, AProgramThatFailsIsShownWithItsStatusAndError) {
    for (bool send : {true, false}) {
        SCOPED_TRACE(send ? "send" : "receive");
        PtyMachine m("sleep 30", 20000, short_delay_unit());
        const std::string fails = "echo \"progress\" >&2; echo \"cannot move $1\" >&2; exit 3";
        m.machine.set_line_programs({fails, fails});
        m.program.set_start_protocol(Protocol::program);
        m.dir.write("file.bin", "data");
        UserScript user(m);
        user.then(
            [] { return true; },
            [&] { m.type(send ? shift_f3_keys("file.bin\r\r") : shift_f4_keys("in.bin\r\r")); });
        user.then([&] { return user.transfer_ended(); }, [&] { m.machine.request_exit(0); });
        m.run();
        EXPECT_TRUE(
            user.printed("External Computer did not acknowledge data\r\nFile not "
                         "transfered"));
        EXPECT_TRUE(user.printed("Keyboard now in control."));
        EXPECT_FALSE(user.printed("Transmission completed"));
        EXPECT_FALSE(user.printed("saved"));
        const std::string option = send ? "--send-cmd" : "--receive-cmd";
        EXPECT_EQ(m.machine.progress().note,
                  option + " ended with status 3: cannot move " + (send ? "file.bin" : "in.bin"));
        EXPECT_FALSE(m.dir.exists("in.bin"));
    }
}

// The far end hangs up while the program waits for it: the program is ended, the transfer
// fails, and kestrel ends as the hangup says.
TEST(ProgramProtocol, TheLineGoingAwayEndsTheProgram) {
    PtyMachine m("sleep 1", 20000, short_delay_unit());
    const std::string command = "echo $$ > prog.pid; sleep 30";
    m.machine.set_line_programs({command, command});
    m.program.set_start_protocol(Protocol::program);
    m.dir.write("file.bin", "data");
    UserScript user(m);
    user.then([] { return true; }, [&] { m.type(shift_f3_keys("file.bin\r\r")); });
    EXPECT_EQ(m.run(), 0);
    EXPECT_TRUE(process_ended(m.dir.read("prog.pid")));
    EXPECT_EQ(m.machine.progress().note, "--send-cmd stopped: the line has gone");
    EXPECT_FALSE(user.printed("Transmission completed"));
}

// EXIT typed while the program waits for a host that never answers ends it within a second,
// one that leaves SIGTERM alone too (its group gets SIGKILL), whatever it started; then EXIT
// asks as always; a program that floods the line or its standard error leaves EXIT working.
// Ctrl C ends it the same way and leaves kestrel running.
TEST(ProgramProtocol, ExitDuringATransferEndsTheProgramWithinASecond) {
    struct Case {
        const char* name;
        const char* command;
        const char* key;
        const char* then;  // what the program shows once the transfer has ended
        const char* note;
    };
    const char* const sz = "echo $$ > prog.pid; echo $$ > child.pid; exec sz -b \"$@\"";
    const Case cases[] = {
        {"sz, EXIT", sz, "\033E", "EXIT to MS-DOS", "--send-cmd stopped by EXIT"},
        {"a program that leaves SIGTERM alone, EXIT",
         "trap '' TERM; echo $$ > prog.pid; sleep 30 & echo $! > child.pid; wait; wait", "\033E",
         "EXIT to MS-DOS", "--send-cmd stopped by EXIT"},
        {"sz, Ctrl C", sz, "\003", "Keyboard now in control.",
         "--send-cmd stopped from the keyboard"},
        {"a program that floods its standard error, EXIT",
         "echo $$ > prog.pid; echo $$ > child.pid; exec yes >&2", "\033E", "EXIT to MS-DOS",
         "--send-cmd stopped by EXIT"},
        {"a program that floods the line, EXIT",
         "echo $$ > prog.pid; echo $$ > child.pid; exec yes", "\033E", "EXIT to MS-DOS",
         "--send-cmd stopped by EXIT"},
    };
    if (!on_path("sz")) GTEST_SKIP() << "sz is not installed (scripts/install-deps)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyMachine m("cat >/dev/null", 20000, short_delay_unit());
        m.machine.set_line_programs({c.command, c.command});
        m.program.set_start_protocol(Protocol::program);
        m.dir.write("file.bin", pattern_bytes(kSize));
        UserScript user(m);
        std::chrono::steady_clock::time_point typed;
        long ended_ms = -1;
        user.then([] { return true; }, [&] { m.type(shift_f3_keys("file.bin\r\r")); });
        user.then([&] { return m.dir.exists("child.pid") && m.dir.read("child.pid").size() > 1; },
                  [&] {
                      typed = std::chrono::steady_clock::now();
                      m.type(c.key);
                  });
        user.then([&] { return user.printed(c.then); },
                  [&] {
                      ended_ms =
                          static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - typed)
                                                .count());
                      if (std::string(c.key) == "\033E")
                          m.type("Y");
                      else
                          m.machine.request_exit(0);
                  });
        EXPECT_EQ(m.run(), 0);
        EXPECT_GE(ended_ms, 0);
        EXPECT_LT(ended_ms, 1000);
        EXPECT_TRUE(process_ended(m.dir.read("prog.pid")));
        EXPECT_TRUE(process_ended(m.dir.read("child.pid")));
        EXPECT_TRUE(user.printed("File not transfered"));
        EXPECT_EQ(m.machine.progress().note.rfind(c.note, 0), 0u) << m.machine.progress().note;
    }
}

// kestrel itself, given the commands on its command line: SIGTERM during a transfer ends the
// program and kestrel within a second, and the parting line says what became of the program.
TEST(ProgramProtocol, SigtermDuringATransferEndsTheProgramAndKestrelWithinASecond) {
    if (!on_path("sz")) GTEST_SKIP() << "sz is not installed (scripts/install-deps)";
    TempDir dir;
    dir.write("file.bin", pattern_bytes(kSize));
    KestrelProcess kestrel(dir, {"--j2", "exec:cat >/dev/null", "--send-cmd",
                                 "echo $$ > prog.pid; exec sz -b \"$@\"", "--delay-unit", "10"});
    kestrel.type(shift_f3_keys("file.bin\r\r"));
    ASSERT_TRUE(eventually(
        [&] { return dir.exists("prog.pid") && dir.read("prog.pid").size() > 1; }, 10000));
    kestrel.signal(SIGTERM);
    const long ms = kestrel.ms_to_end(5000);
    EXPECT_GE(ms, 0) << "kestrel did not end";
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(kestrel.status(), 128 + SIGTERM);
    EXPECT_TRUE(process_ended(dir.read("prog.pid")));
    EXPECT_NE(kestrel.standard_error().find("kestrel: --send-cmd stopped: kestrel is ending"),
              std::string::npos)
        << kestrel.standard_error();
}

}  // namespace
}  // namespace kestrel::testing
