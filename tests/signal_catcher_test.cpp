#include "ui/signal_catcher.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>

namespace kestrel {
namespace {

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

void (*handler_of(int sig))(int) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

// Without a terminal to hold, a stop signal is noted and reported once, and nothing else is
// caught: no grace timer is armed that would end a run whose end takes its time, and the
// terminal's signals keep their handlers.
TEST(SignalCatcher, WithoutATerminalOnlyTheStopSignalsAreNoted) {
    {
        SignalCatcher catcher;
        EXPECT_THROW(SignalCatcher(), std::logic_error);
        EXPECT_EQ(handler_of(SIGWINCH), SIG_DFL);
        EXPECT_EQ(handler_of(SIGTSTP), SIG_DFL);

        raise(SIGTERM);
        EXPECT_TRUE(readable(catcher.fd()));
        EXPECT_EQ(catcher.take().stop, SIGTERM);
        EXPECT_FALSE(readable(catcher.fd()));
        EXPECT_EQ(alarm(0), 0u) << "a grace timer with no terminal to give back";

        raise(SIGINT);
        EXPECT_EQ(catcher.take().stop, 0);  // reported once
    }
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        EXPECT_EQ(handler_of(sig), SIG_DFL) << sig;
}

}  // namespace
}  // namespace kestrel
