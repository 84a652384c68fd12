#include "platform/backends/pipe_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/backends/child_process.h"

extern char** environ;

namespace kestrel {

PipePrinter::PipePrinter(std::string command) : command_(std::move(command)) {
    ignore_sigpipe();
    pending_.reserve(kBufferSize);
}

PipePrinter::~PipePrinter() {
    if (pid_ < 0) return;
    // Bounded: a command that stops reading loses the rest rather than holding kestrel's exit.
    for (int idle_ms = 0; !gone_ && !pending_.empty() && idle_ms < kFinishTimeoutMs;) {
        size_t before = pending_.size();
        write_out();
        if (pending_.size() != before) continue;
        pollfd p{pipe_.get(), POLLOUT, 0};
        if (poll(&p, 1, 100) == 0) idle_ms += 100;
    }
    pipe_.reset();
    int status = 0;
    wait_for_child(pid_, kFinishTimeoutMs, status);
}

bool PipePrinter::start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    UniqueFd read_end(fds[0]);
    UniqueFd write_end(fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, read_end.get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    std::string sh = "sh", dash_c = "-c";
    char* argv[] = {sh.data(), dash_c.data(), command_.data(), nullptr};
    pid_t pid = -1;
    int r = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (r != 0) return false;

    fcntl(write_end.get(), F_SETFL, O_NONBLOCK);
    pipe_ = std::move(write_end);
    pid_ = pid;
    return true;
}

void PipePrinter::command_gone() {
    gone_ = true;
    pipe_.reset();
    pending_.clear();
    int status = 0;
    if (pid_ > 0 && wait_for_child(pid_, 0, status)) pid_ = -1;
}

bool PipePrinter::ready() {
    if (gone_) return false;
    if (pid_ < 0 && !start()) {
        gone_ = true;
        return false;
    }
    if (pending_.size() >= kBufferSize) write_out();
    return !gone_ && pending_.size() < kBufferSize;
}

void PipePrinter::put(uint8_t ch) {
    pending_.push_back(ch);
    if (ch == '\n' || ch == '\f' || pending_.size() >= kBufferSize) write_out();
}

bool PipePrinter::failed() {
    if (!gone_ && pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            command_gone();
        }
    }
    return gone_;
}

void PipePrinter::write_out() {
    if (!pipe_) return;
    size_t done = 0;
    while (done < pending_.size()) {
        ssize_t w = ::write(pipe_.get(), pending_.data() + done, pending_.size() - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && (errno == EAGAIN || errno == EINTR)) break;
        command_gone();  // EPIPE: the command no longer reads
        return;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
}

}  // namespace kestrel
