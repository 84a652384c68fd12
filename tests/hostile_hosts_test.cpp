// kestrel run headless against lines that misbehave: a program that neither reads nor stops
// writing, a host that asks for replies it never reads, an echo loop, a program that ends while
// the program waits for a key, a host that locks the keyboard. Each wait must take EXIT,
// signals and hangups, and the user must keep a way out.
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "support/eventually.h"
#include "support/flood_host.h"
#include "support/headless_run.h"
#include "support/kestrel_process.h"
#include "support/key_area_text.h"
#include "support/loopback_listener.h"
#include "support/setup_image.h"

namespace kestrel::testing {
namespace {

constexpr int kSigtermStatus = 128 + SIGTERM;

// Ends a stuck kestrel by SIGTERM, or by EXIT and Y typed, and expects it gone within a second.
void expect_ended_within_a_second(KestrelProcess& kestrel, bool by_exit_key) {
    if (by_exit_key)
        kestrel.type("\033EY");
    else
        kestrel.signal(SIGTERM);
    const long ms = kestrel.ms_to_end(5000);
    EXPECT_GE(ms, 0) << "kestrel did not end";
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(kestrel.status(), by_exit_key ? 0 : kSigtermStatus);
}

// The program in raw mode reads none of the keys typed and writes without end: the pty takes
// no more keys, the program waits to send the next one, and the line is read only as far as
// its staging area holds.
TEST(HostileHosts, AProgramThatNeitherReadsNorStopsWritingLeavesSigtermWorking) {
    TempDir dir;
    KestrelProcess kestrel(dir, {"--j2", "exec:stty raw -echo; yes"});
    kestrel.type(std::string(200000, 'a'));
    // Stuck once it takes no more keys for a while.
    size_t waiting = 0;
    auto last_change = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (std::exchange(waiting, kestrel.keys_waiting()) != waiting) last_change = now;
            return waiting > 0 && now - last_change > std::chrono::milliseconds(200);
        },
        10000))
        << "kestrel took every key";
    expect_ended_within_a_second(kestrel, false);
}

// A host sends ESC Z without end and never reads the replies: they fill what the connection
// takes, and the program waits to send the next one.
TEST(HostileHosts, AHostThatNeverReadsItsRepliesLeavesExitAndSigtermWorking) {
    for (bool by_exit_key : {true, false}) {
        SCOPED_TRACE(by_exit_key ? "EXIT" : "SIGTERM");
        FloodHost host("\033Z");
        TempDir dir;
        KestrelProcess kestrel(dir, {"--j2", host.line("tcp")});
        ASSERT_TRUE(host.wait_until_held(200, SIZE_MAX, 10000));
        expect_ended_within_a_second(kestrel, by_exit_key);
    }
}

// Special Echo sends every received character back; a shell on a pty echoes it again, and a
// CR comes back as CR LF with the shell's complaint: the loop grows until neither side can
// send. EXIT and SIGTERM still end kestrel.
TEST(HostileHosts, AnEchoLoopThatGrowsLeavesExitAndSigtermWorking) {
    for (bool by_exit_key : {true, false}) {
        SCOPED_TRACE(by_exit_key ? "EXIT" : "SIGTERM");
        TempDir dir;
        dir.write("echo.dat", setup_image([](SetupRecord& r) {
                      r[Field::echo_option] = 2;
                      r[Field::echo_mode] = 2;  // Special Echo
                  }));
        KestrelProcess kestrel(dir, {"--j2", "exec:sh", "echo.dat"});
        kestrel.type("x\r");
        usleep(300000);  // the loop grows and blocks both sides within a few milliseconds
        expect_ended_within_a_second(kestrel, by_exit_key);
    }
}

// A key wait takes the hangup of a far end that has gone while what it sent is still unread:
// the hold screen, the key after ESC, and the start-up's message about an older setup file
// (a host is there from the start, where a program starts only at the main loop).
TEST(HostileHosts, AKeyWaitTakesTheHangupWhileReceivedBytesAreUnread) {
    struct Case {
        const char* name;
        std::string setup;
        std::string keys;
        std::string command;  // the program on the line, or a host that says "x" and goes
        int status;
    };
    const Case cases[] = {
        {"hold screen", setup_image([](SetupRecord& r) { r[Field::hold_vt52] = 1; }), "",
         "seq 1 60; exit 5", 5},
        {"key after ESC", "", "a\033", "sleep 0.2", 0},
        {"older setup file", std::string("\x00\x01", 2), "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LoopbackListener listener;
        std::thread host;
        std::vector<std::string> args = {"--j2", "exec:" + c.command};
        if (c.command.empty()) {
            args[1] = "tcp:127.0.0.1:" + std::to_string(listener.port());
            host = std::thread([&] {
                const int fd = listener.accept_one();
                send(fd, "x", 1, MSG_NOSIGNAL);
                close(fd);
            });
        }
        if (!c.setup.empty()) {
            dir.write("setup.dat", c.setup);
            args.push_back("setup.dat");
        }
        EXPECT_EQ(run_headless(dir, args, c.keys, 5000).status, c.status);
        if (host.joinable()) host.join();
    }
}

TEST(HostileHosts, TheHoldScreenEndsKestrelAtTheHangupWithTheHeldScreenShown) {
    TempDir dir;
    dir.write("hold.dat", setup_image([](SetupRecord& r) { r[Field::hold_vt52] = 1; }));
    HeadlessRun run =
        run_headless(dir, {"--j2", "exec:printf '\\033E'; seq 1 60; exit 5", "hold.dat"}, "", 5000);
    ASSERT_EQ(run.status, 5);
    EXPECT_EQ(run.rows[0], "1");
    EXPECT_EQ(run.rows[22], "23");
    EXPECT_EQ(run.rows[23], "");
}

// Sends `text` as a telnet host that has started compression (COMPRESS2) on its own.
void send_compressed(int fd, const std::string& text) {
    static const telnet_telopt_t kNone[] = {{-1, 0, 0}};
    auto send_out = [](telnet_t*, telnet_event_t* ev, void* fd) {
        if (ev->type != TELNET_EV_SEND) return;
        for (size_t done = 0; done < ev->data.size;) {
            ssize_t w = send(*static_cast<int*>(fd), ev->data.buffer + done, ev->data.size - done,
                             MSG_NOSIGNAL);
            if (w <= 0) return;
            done += static_cast<size_t>(w);
        }
    };
    telnet_t* telnet = telnet_init(kNone, send_out, 0, &fd);
    telnet_begin_compress2(telnet);
    // In pieces: libtelnet's compression leaves what one large piece makes partly unsent.
    for (size_t at = 0; at < text.size(); at += 512)
        telnet_send(telnet, text.data() + at, std::min<size_t>(512, text.size() - at));
    telnet_free(telnet);
}

// What a connection brings within `timeout_ms`, until `needle` has come.
std::string receive_until(int fd, std::string_view needle, int timeout_ms) {
    std::string got;
    char buf[256];
    pollfd p{fd, POLLIN, 0};
    while (got.find(needle) == std::string::npos && poll(&p, 1, timeout_ms) == 1) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// A telnet host asks for the terminal type without end and never reads the answers: kestrel
// stops reading while its answers back up, instead of piling them up, and stays responsive.
TEST(HostileHosts, ATelnetHostSendingOnlyProtocolKeepsKestrelSmallAndExitWorking) {
    FloodHost host("\xFF\xFA\x18\x01\xFF\xF0");  // IAC SB TTYPE SEND IAC SE
    TempDir dir;
    KestrelProcess kestrel(dir, {"--j2", host.line("telnet")});
    const size_t kEnough = 64u << 20;
    host.wait_until_held(200, kEnough, 10000);
    EXPECT_LT(host.sent(), kEnough) << "kestrel read on";
    EXPECT_LT(kestrel.rss_kb(), 64 * 1024);
    expect_ended_within_a_second(kestrel, true);
}

// A telnet host compresses what it sends although it was never agreed: all of it arrives,
// printed (printer copy on, to a file) as it was sent, before the hangup ends kestrel.
TEST(HostileHosts, ATelnetHostCompressingUnaskedLosesNoData) {
    std::string text;
    for (int i = 0; text.size() < 1000007; ++i)
        text += "line " + std::to_string(i) + " of the compressed text\n";
    text.resize(1000007);
    LoopbackListener listener;
    TempDir dir;
    dir.write("copy.dat", setup_image([](SetupRecord& r) {
                  r.set_hook(Slot::printer_copy, Routine::printer_copy_out);
              }));
    KestrelProcess kestrel(dir, {"--j2", "telnet:127.0.0.1:" + std::to_string(listener.port()),
                                 "--printer", dir.file("printed"), "copy.dat"});
    const int host = listener.accept_one();
    ASSERT_GE(host, 0);
    send_compressed(host, text);
    // The end of what the host sends; what kestrel sent is read, or closing would reset the
    // connection and drop what has not yet been read at kestrel's end.
    shutdown(host, SHUT_WR);
    receive_until(host, std::string(1, '\0') + "never", 20000);
    close(host);
    ASSERT_TRUE(kestrel.wait_for_end(5000));
    const std::string printed = dir.read("printed");
    EXPECT_EQ(printed.size(), text.size());
    EXPECT_TRUE(printed == text);
}

std::string printer_copy_setup() {
    return setup_image(
        [](SetupRecord& r) { r.set_hook(Slot::printer_copy, Routine::printer_copy_out); });
}

// A printer that cannot be written, with printer copy on: the first character is still shown,
// the error is reported once, and printer copy is off for the rest.
TEST(HostileHosts, AFailingPrinterTakesNoReceivedTextAway) {
    TempDir dir;
    dir.write("copy.dat", printer_copy_setup());
    HeadlessRun run = run_headless(dir,
                                   {"--printer", dir.file("no/such/dir/printer.prn"), "--j2",
                                    "exec:printf 'one\\r\\ntwo\\r\\n'", "copy.dat"},
                                   "", 5000);
    ASSERT_EQ(run.status, 0);
    const auto error = std::find(run.rows.begin(), run.rows.end(), "I/O ERROR OCCURED");
    ASSERT_NE(error, run.rows.end());
    EXPECT_EQ(std::count(run.rows.begin(), run.rows.end(), "I/O ERROR OCCURED"), 1);
    const std::vector<std::string> around(error - 1, error + 5);
    EXPECT_EQ(around, (std::vector<std::string>{"o", "I/O ERROR OCCURED", "",
                                                "Keyboard now in control.", "ne", "two"}));
}

// What is printed reaches the file or the pipe at once, not at the next line end.
TEST(HostileHosts, PrintedTextReachesTheFileOrPipeAtOnce) {
    for (const std::string printer : {"file", "pipe"}) {
        SCOPED_TRACE(printer);
        TempDir dir;
        dir.write("copy.dat", printer_copy_setup());
        const std::string out = dir.file("printed");
        KestrelProcess kestrel(dir, {"--printer", printer == "file" ? out : "|cat >" + out, "--j2",
                                     "exec:printf 'no line end'; exec sleep 10", "copy.dat"});
        EXPECT_TRUE(eventually([&] { return dir.read("printed") == "no line end"; }, 1000));
        kestrel.signal(SIGTERM);
        EXPECT_TRUE(kestrel.wait_for_end(5000));
    }
}

// The port is not taken modulo 65,536 (99999 would be 34463): kestrel refuses it and connects
// nowhere.
TEST(HostileHosts, APortOutsideItsRangeIsRefused) {
    TempDir dir;
    HeadlessRun run = run_headless(dir, {"--j2", "tcp:127.0.0.1:99999"}, "", 5000);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error,
              "kestrel: --j2: tcp:127.0.0.1:99999: bad port 99999 (a port is a number from 1 to "
              "65535)\n");
}

// ESC } disables the keyboard: typed keys are lost, the console's own replies still go out,
// and EXIT still ends kestrel.
TEST(HostileHosts, AHostThatLocksTheKeyboardLeavesExitWorking) {
    LoopbackListener listener;
    TempDir dir;
    KestrelProcess kestrel(dir, {"--j2", "tcp:127.0.0.1:" + std::to_string(listener.port())});
    const int host = listener.accept_one();
    ASSERT_GE(host, 0);
    ASSERT_EQ(send(host, "\033}\033Z", 4, MSG_NOSIGNAL), 4);
    ASSERT_EQ(receive_until(host, "\033/K", 5000), "\033/K") << "the lock is in place";
    kestrel.type("abc\033H");
    expect_ended_within_a_second(kestrel, true);
    EXPECT_EQ(receive_until(host, "-", 1000), "") << "no typed key reached the host";
    close(host);
}

// A locked keyboard takes nothing from the host's end: the program that locked it ends the run
// with its status when it ends, while standard input is still open and the keys typed are lost.
TEST(HostileHosts, AHostThatLocksTheKeyboardStillEndsTheRunWithItsStatus) {
    TempDir dir;
    const std::string spec = "exec:printf '\\033}'; sleep 1; exit 3";
    KestrelProcess kestrel(dir, {"--j2", spec});
    kestrel.type("abc");
    ASSERT_TRUE(kestrel.wait_for_end(10000));
    EXPECT_EQ(kestrel.status(), 3);
    EXPECT_NE(kestrel.standard_error().find("kestrel: " + spec + " ended with status 3\n"),
              std::string::npos)
        << kestrel.standard_error();
}

// A key message of fifty pauses of nine seconds each (a delay unit of a second) takes EXIT in
// the first of them, not 450 seconds later.
TEST(HostileHosts, ExitDuringARunOfPausesEndsKestrelAtOnce) {
    TempDir dir;
    std::string pauses;
    for (int i = 0; i < 50; ++i)
        pauses += "~d9";
    dir.write("pauses.dat", setup_image([&](SetupRecord& r) {
                  set_key_area(r, {"ab\r" + pauses + "cd"}, {{10, ""}});
              }));
    KestrelProcess kestrel(dir, {"--delay-unit", "1000", "--j2",
                                 "exec:head -c 2 > got; exec sleep 600", "pauses.dat"});
    kestrel.type("\033S");  // F1
    ASSERT_TRUE(eventually([&] { return dir.read("got") == "ab"; }, 10000)) << "F1 was not played";
    expect_ended_within_a_second(kestrel, true);
}

}  // namespace
}  // namespace kestrel::testing
