/*
 * Feeds bytes through a real pipe into a headless front end and checks which keys reach the
 * console. Each turn asks the front end what to watch, polls without waiting and hands the result
 * back; the keys are then drained from the console. End of input and a stop signal go through the
 * same turn, so neither may lose keys already written.
 */
#include "ui/headless/headless_frontend.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "ui/signal_catcher.h"

namespace kestrel {
namespace {

// A test that closes the write end itself must set fds[1] to -1, or the destructor would close
// that descriptor again.
struct Pipe {
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        close(fds[0]);
        if (fds[1] >= 0) close(fds[1]);
    }
    int fds[2];
};

void serve_once(FrontEnd& frontend) {
    pollfd p[2];
    int n = frontend.watch(p, 2);
    poll(p, static_cast<nfds_t>(n), 0);
    frontend.service(p, n, 0);
}

class HeadlessFrontendTest : public ::testing::Test {
  protected:
    void pump() { serve_once(frontend); }
    std::string take_keys() {
        std::string keys;
        while (console.key_ready())
            keys += static_cast<char>(console.take_key());
        return keys;
    }

    // Members are built in this order and destroyed in reverse: the front end needs the console
    // and the pipe, so it stays last.
    Pipe input;
    int* fds = input.fds;
    VideoMemory video;
    Console console{video};
    HeadlessFrontend frontend{console, fds[0]};
};

TEST_F(HeadlessFrontendTest, KeyCodesGoInAsTheyStandAsRoomAllows) {
    std::string typed = "\033[A\0331K\x7f\xa5";
    for (int i = 0; i < 600; ++i)
        typed += static_cast<char>('0' + i % 10);
    ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::string received;
    for (int pass = 0; pass < 10 && received.size() < typed.size(); ++pass) {
        pump();
        received += take_keys();
    }
    EXPECT_EQ(received, typed);
}

TEST_F(HeadlessFrontendTest, EndOfInputStopsTheKeysOnly) {
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    close(fds[1]);
    fds[1] = -1;
    // Two turns leave one for the bytes and one for the end of file behind them.
    pump();
    pump();
    EXPECT_EQ(take_keys(), "ab");
    EXPECT_TRUE(frontend.input_ended());
    pollfd p[2];
    // An ended pipe must no longer be watched, since poll() would report it at once every time.
    EXPECT_EQ(frontend.watch(p, 2), 0);
}

// A stop signal asks to end in the wait it comes in, and the keys that came with it still go in.
TEST_F(HeadlessFrontendTest, AStopSignalAsksToEndAndTheKeysStillComeIn) {
    HeadlessFrontend caught{console, fds[0], std::make_unique<SignalCatcher>()};
    int asked = -1;
    caught.on_end_request([&asked](int signal) { asked = signal; });
    serve_once(caught);
    EXPECT_EQ(asked, -1);

    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    // raise() returns only after the handler has run, so the signal and the keys are both pending
    // for the next turn.
    raise(SIGTERM);
    serve_once(caught);
    EXPECT_EQ(asked, SIGTERM);
    EXPECT_EQ(take_keys(), "ab");
}

}  // namespace
}  // namespace kestrel
