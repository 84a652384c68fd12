/*
 * Starts an Xvfb server and waits a bounded time for the display number it reports through a pipe.
 * Only a complete number sets pid_ and name_; otherwise error_ is set and the destructor has
 * nothing to end.
 */
#include "support/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/backends/child_process.h"
#include "support/shell_command.h"

namespace kestrel::testing {

namespace {
constexpr int kStartTimeoutMs = 20000;
}

XvfbDisplay::XvfbDisplay(int width, int height) {
    int ready[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile; the child clears the
    // flag on the write end alone, for Xvfb.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(ready[1]);
    const pid_t pid = fork();
    if (pid < 0) {
        error_ = "cannot fork";
        close(ready[0]);
        close(ready[1]);
        return;
    }
    if (pid == 0) {
        // Xvfb writes the number of the display it took to the descriptor, once it serves it.
        fcntl(ready[1], F_SETFD, 0);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // An open write end here would hide the end of file that tells of Xvfb exiting early.
    close(ready[1]);
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (number.find('\n') == std::string::npos) {
        // The time left is worked out anew each round, so a number arriving in pieces shares one
        // limit of 20 seconds.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{ready[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) break;
        char buffer[16];
        const ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(ready[0]);
    // The newline proves the number complete; without it pid_ stays -1 and running() is false.
    if (number.find('\n') == std::string::npos) {
        error_ = "Xvfb did not start (is it installed?)";
        hang_up_child(pid, 1000);
        return;
    }
    number.erase(number.find('\n'));
    pid_ = pid;
    name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        if (!wait_for_child(pid_, 5000, status)) hang_up_child(pid_, 0);
    }
}

std::string XvfbDisplay::run(const std::string& command) const {
    // Exporting DISPLAY makes it reach each command of a list or pipeline, not just the first.
    return run_shell("export DISPLAY=" + name_ + "; " + command);
}

}  // namespace kestrel::testing
