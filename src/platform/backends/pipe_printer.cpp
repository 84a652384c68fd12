/*
 * Bytes from put() gather in the backlog and go to the command's pipe at a line end, a form feed,
 * a full backlog or a flush. ready() starts the command, so it has to come first: without a pipe
 * write_out() does nothing and the bytes wait. Nothing clears gone_, so a command that has ended
 * is not started again.
 */
#include "platform/backends/pipe_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/backends/child_process.h"

extern char** environ;

namespace kestrel {

PipePrinter::PipePrinter(std::string command) : command_(std::move(command)) {
    ignore_sigpipe();
}

PipePrinter::~PipePrinter() {
    if (pid_ < 0) return;
    const bool all_read = pipe_ && backlog_.drain(pipe_.get(), kDrainIdleMs, kDrainMs);
    // Closing the write end gives the command its end of input, without which it could wait for
    // more and not finish.
    pipe_.reset();
    end_child_group(pid_, all_read ? kFinishMs : 0, kTermGraceMs);
}

bool PipePrinter::start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    UniqueFd read_end(fds[0]);
    UniqueFd write_end(fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves the copy without close-on-exec, so the command keeps its standard input while
    // the original pipe ends close.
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
    // The new session makes the pid a group id too, which end_child_group() needs to signal -pid.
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
    backlog_.clear();
    int status = 0;
    // A timeout of 0 looks once; a command still running keeps its pid_ for the destructor to end.
    if (pid_ > 0 && wait_for_child(pid_, 0, status)) pid_ = -1;
}

bool PipePrinter::ready() {
    if (gone_) return false;
    if (pid_ < 0 && !start()) {
        gone_ = true;
        return false;
    }
    if (backlog_.full()) write_out();
    return !gone_ && !backlog_.full();
}

void PipePrinter::put(uint8_t ch) {
    backlog_.push(ch);
    if (ch == '\n' || ch == '\f' || backlog_.full()) write_out();
}

// A command that has ended has failed the printer, even when a process it left behind still
// holds the pipe open.
void PipePrinter::write_out() {
    if (!pipe_) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Already reaped: -1 keeps command_gone() and the destructor from waiting on or signalling
        // that number.
        pid_ = -1;
        command_gone();
    } else if (!backlog_.write_to(pipe_.get())) {
        command_gone();  // EPIPE: it reads no more
    }
}

}  // namespace kestrel
