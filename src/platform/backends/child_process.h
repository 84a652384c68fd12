#pragma once
// What the backends that start programs (a program on a pty, a printer command) share: the
// child's environment, its signal state at exec, and waiting for it to end.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrel {

// The environment of this process with some variables set anew and some removed, ready for
// execve. Built before fork, since the child may only make async-signal-safe calls.
class ChildEnvironment {
  public:
    explicit ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& overrides,
                              const std::vector<std::string>& removed = {});
    char* const* envp() { return pointers_.data(); }

  private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// In a child before exec: every signal at its default action and none blocked, so a program
// does not inherit kestrel's ignored SIGPIPE. Async-signal-safe.
void reset_signals_for_exec();

// The status as a shell reports it: the exit code, or 128 plus the number of the signal.
int shell_exit_status(int wait_status);

// Waits at most `timeout_ms` for the child to end; true, with its wait status, once reaped.
bool wait_for_child(pid_t pid, int timeout_ms, int& wait_status);

// Ends a child that is still running: SIGHUP, as a closed terminal gives it, then SIGKILL when
// it has not ended within `grace_ms`. Returns its wait status.
int hang_up_child(pid_t pid, int grace_ms);

// Ends a child that leads a process group of its own (a session started for it): it has
// `finish_ms` to end by itself; then the group gets SIGTERM and, once the child has ended or
// `term_ms` have passed, SIGKILL for whatever of it is left. Returns the child's wait status.
int end_child_group(pid_t pid, int finish_ms, int term_ms);

// Writing to a pipe or socket whose reader has gone must fail with EPIPE, not end kestrel.
void ignore_sigpipe();

}  // namespace kestrel
