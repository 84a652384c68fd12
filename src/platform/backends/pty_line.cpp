#include "platform/backends/pty_line.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backends/backend_error.h"
#include "platform/backends/child_inputrc.h"
#include "platform/backends/child_locale.h"
#include "platform/backends/child_process.h"
#include "platform/backends/child_terminfo.h"
#include "platform/backends/login_shell.h"

namespace kestrel {

namespace {
// How long a program that has closed its terminal gets to finish exiting before it is hung up.
constexpr int kExitGraceMs = 1000;
constexpr int kHangupGraceMs = 500;
// The status of a program that could not be run, as a shell gives it.
constexpr int kCannotRun = 127;

std::string base_name(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

PtyLine::PtyLine(std::string command, std::string term, Start when, ConsoleGrammar console)
    : command_(std::move(command)), term_(std::move(term)), console_(console) {
    if (when == Start::Later) return;
    std::string error;
    if (!spawn(error)) throw BackendError(error);
}

void PtyLine::start() {
    if (started_) return;
    if (!spawn(start_error_)) {
        started_ = true;
        ended_ = true;
        exit_status_ = kCannotRun;
    }
}

std::string PtyLine::ending() const {
    if (!start_error_.empty()) return "could not be started: " + start_error_;
    return "ended with status " + std::to_string(exit_status_);
}

PtyLine::~PtyLine() {
    master_.reset();
    if (!ended_ && pid_ > 0) hang_up_child(pid_, kHangupGraceMs);
}

bool PtyLine::spawn(std::string& error) {
    std::string program = "/bin/sh";
    std::vector<std::string> args = {"sh", "-c", command_};
    if (command_ == login_shell()) {
        program = command_;
        args = {std::string("-").append(base_name(command_))};
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    EnvironmentChange change = single_byte_locale(std::getenv("LC_ALL"));
    std::vector<std::pair<std::string, std::string>>& vars = change.set;
    vars.emplace_back("TERM", term_);
    vars.emplace_back("LINES", std::to_string(kRows));
    vars.emplace_back("COLUMNS", std::to_string(kColumns));
    if (const std::string& inputrc = child_inputrc(); !inputrc.empty())
        vars.emplace_back("INPUTRC", inputrc);
    if (const std::string& terminfo = child_terminfo(); !terminfo.empty()) {
        // The user's own TERMINFO directory is still searched, after kestrel's.
        if (const char* own = std::getenv("TERMINFO"); own && *own) {
            const char* dirs = std::getenv("TERMINFO_DIRS");
            vars.emplace_back("TERMINFO_DIRS",
                              std::string(own) + (dirs && *dirs ? ":" + std::string(dirs) : ""));
        }
        vars.emplace_back("TERMINFO", terminfo);
    }
    if (console_ == ConsoleGrammar::z19) {
        vars.emplace_back("NO_COLOR", "1");
        vars.emplace_back("GROFF_NO_SGR", "1");
        change.unset.push_back("COLORTERM");
    }
    ChildEnvironment env(vars, change.unset);

    winsize size{};
    size.ws_col = kColumns;
    size.ws_row = kRows;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        error = std::string("cannot start a program on a pty: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        reset_signals_for_exec();
        execve(program.c_str(), argv.data(), env.envp());
        static const char msg[] = "kestrel: cannot run the program\r\n";
        [[maybe_unused]] ssize_t w = ::write(STDERR_FILENO, msg, sizeof msg - 1);
        _exit(kCannotRun);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    master_.reset(master);
    pid_ = pid;
    started_ = true;
    ended_ = false;
    exit_status_ = 0;
    return true;
}

// The slave side has closed: the program has ended, or is ending now. Collect its status; one
// that has merely closed its terminal and lingers is hung up.
void PtyLine::program_ended() {
    master_.reset();
    ended_ = true;
    int status = 0;
    if (!wait_for_child(pid_, kExitGraceMs, status)) status = hang_up_child(pid_, kHangupGraceMs);
    exit_status_ = shell_exit_status(status);
    pid_ = -1;
}

size_t PtyLine::read(uint8_t* buf, size_t n) {
    if (!master_) return 0;
    ssize_t r = ::read(master_.get(), buf, n);
    if (r > 0) return static_cast<size_t>(r);
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    program_ended();
    return 0;
}

// Output for a program that has gone is dropped; the read side sees the end and reports it.
// Output before the program has started waits for it.
size_t PtyLine::write(const uint8_t* buf, size_t n) {
    if (!started_) return 0;
    if (!master_) return n;
    ssize_t w = ::write(master_.get(), buf, n);
    if (w >= 0) return static_cast<size_t>(w);
    if (errno == EAGAIN || errno == EINTR) return 0;
    return n;
}

bool PtyLine::reconnect() {
    if (!ended_) return true;
    start_error_.clear();
    return spawn(start_error_);
}

}  // namespace kestrel
