/*
 * Prepares a child's environment and signals, and brings a child to its end. The timed waits poll
 * in steps of about a millisecond; the two functions that end a child try a milder signal first,
 * then SIGKILL, then a blocking waitpid. A pid that has been reaped must not be passed in again,
 * since the system may have given it to another process.
 */
#include "platform/backends/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kestrel {

ChildEnvironment::ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& overrides,
    const std::vector<std::string>& removed) {
    // The '=' must follow the name directly: TERM drops TERM=xterm but leaves TERMINFO=/x.
    auto names = [](const std::string& entry, const std::string& name) {
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
               entry[name.size()] == '=';
    };
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        bool dropped = false;
        for (const auto& [name, value] : overrides)
            dropped = dropped || names(entry, name);
        for (const std::string& name : removed)
            dropped = dropped || names(entry, name);
        if (!dropped) strings_.push_back(std::move(entry));
    }
    for (const auto& [name, value] : overrides)
        strings_.push_back(name + "=" + value);
    // Pointers are taken once strings_ has stopped growing; a reallocation would move the strings
    // and leave them dangling.
    for (std::string& s : strings_)
        pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
}

void reset_signals_for_exec() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // SIGKILL and SIGSTOP refuse a new action, but theirs is the default already.
    for (int s = 1; s < NSIG; ++s)
        sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

int shell_exit_status(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    // An exit code of 3 gives 3; death by SIGTERM, 15, gives 143.
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return 0;
}

bool wait_for_child(pid_t pid, int timeout_ms, int& wait_status) {
    for (int waited = 0;; ++waited) {
        pid_t r = waitpid(pid, &wait_status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) {
            wait_status = 0;
            return true;  // not our child any more: nothing to wait for
        }
        // Tested after waitpid, so a timeout of 0 still looks once.
        if (waited >= timeout_ms) return false;
        poll(nullptr, 0, 1);
    }
}

int hang_up_child(pid_t pid, int grace_ms) {
    int status = 0;
    kill(pid, SIGHUP);
    if (wait_for_child(pid, grace_ms, status)) return status;
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The child is reaped only after the last signal: until then its number, which is the group's,
// cannot be given to another process.
int end_child_group(pid_t pid, int finish_ms, int term_ms) {
    int status = 0;
    if (wait_for_child(pid, finish_ms, status)) return status;
    kill(-pid, SIGTERM);
    for (int waited = 0; waited < term_ms; ++waited) {
        siginfo_t info{};
        // WNOWAIT leaves the ended child unreaped; si_pid stays 0 while it still runs.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            break;
        poll(nullptr, 0, 1);
    }
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

void ignore_sigpipe() {
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace kestrel
