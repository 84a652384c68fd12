// The phone book in a real terminal (tmux): kestrel started by a profile's name switches, in
// one run, from a program on a pty to a TCP host and back, and the 26th row names the profile.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/loopback_listener.h"
#include "support/row_listing.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace kestrel::testing {
namespace {

using Rows = std::vector<std::string>;

// What the far end of a connection reads within `timeout_ms`, until `want` has come or the
// connection closes.
std::string read_from(int fd, const std::string& want, int timeout_ms = 10000) {
    std::string got;
    for (int waited = 0; waited < timeout_ms && got.find(want) == std::string::npos;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

bool closed_by_far_end(int fd, int timeout_ms = 10000) {
    pollfd p{fd, POLLIN, 0};
    char buf[256];
    for (int waited = 0; waited < timeout_ms; waited += 100) {
        if (poll(&p, 1, 100) <= 0) continue;
        if (read(fd, buf, sizeof buf) <= 0) return true;
    }
    return false;
}

TEST(PhoneBookTmux, SwitchesBetweenAProgramAndATcpHostInOneRun) {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
    LoopbackListener host;
    TempDir dir;
    const std::string tcp = "tcp:127.0.0.1:" + std::to_string(host.port());
    const std::string shell = "exec:/bin/sh -c 'echo ONE-IS-HERE; exec cat'";
    dir.write("config.toml",
              "[default]\n"
              "delay_unit = 5\n"
              "\n"
              "[profile.shell]\n"
              "j2 = \"" +
                  shell +
                  "\"\n"
                  "\n"
                  "[profile.host]\n"
                  "j2 = \"" +
                  tcp + "\"\n");
    TmuxTerminal tmux(80, 26,
                      "cd '" + dir.path() + "' && exec " + KESTREL_BINARY + " --config '" +
                          dir.file("config.toml") + "' shell --phone-book");
    auto shows = [&](const std::function<bool(const Rows&)>& done) {
        return tmux.wait_until([&] { return done(tmux.capture()); });
    };
    auto row_26 = [&](const std::string& text) {
        return shows([&](const Rows& r) { return r.size() >= 26 && r[25] == text; });
    };
    const std::string shell_row = "kestrel profile shell  J1 none  J2 " + shell;
    // Open from the start (--phone-book) over the profile's run, and closed with ESC.
    ASSERT_TRUE(row_26("Phone book (key, ESC closes):  1 shell*  2 host"))
        << listing(tmux.capture());
    ASSERT_TRUE(shows([](const Rows& r) { return has_row(r, "ONE-IS-HERE"); }))
        << listing(tmux.capture());
    tmux.send_keys({"Escape"});
    ASSERT_TRUE(row_26(shell_row)) << listing(tmux.capture());

    // 2: the host's profile, whose line is a connection to the listener.
    tmux.send_keys({"C-M-p"});
    ASSERT_TRUE(row_26("Phone book (key, ESC closes):  1 shell*  2 host"))
        << listing(tmux.capture());
    tmux.send_keys({"2"});
    const int peer = host.accept_one(10000);
    ASSERT_GE(peer, 0) << "kestrel did not connect to the host's profile\n"
                       << listing(tmux.capture());
    ASSERT_EQ(write(peer, "TWO-IS-HERE\r\n", 13), 13);
    EXPECT_TRUE(shows([](const Rows& r) {
        return has_row(r, "TWO-IS-HERE") && !has_row(r, "ONE-IS-HERE");
    })) << listing(tmux.capture());
    EXPECT_TRUE(row_26("kestrel profile host  J1 none  J2 " + tcp)) << listing(tmux.capture());
    tmux.send_keys({"-l", "typed"});
    EXPECT_EQ(read_from(peer, "typed"), "typed");

    // 1: back to the program; the connection closes.
    tmux.send_keys({"C-M-p"});
    ASSERT_TRUE(row_26("Phone book (key, ESC closes):  1 shell  2 host*"))
        << listing(tmux.capture());
    tmux.send_keys({"1"});
    EXPECT_TRUE(closed_by_far_end(peer));
    close(peer);
    EXPECT_TRUE(shows([](const Rows& r) {
        return has_row(r, "ONE-IS-HERE") && !has_row(r, "TWO-IS-HERE");
    })) << listing(tmux.capture());
    EXPECT_TRUE(row_26(shell_row)) << listing(tmux.capture());
    EXPECT_FALSE(dir.exists("KSTKEY.DAT"));
}

}  // namespace
}  // namespace kestrel::testing
