/*
 * Starts kestrel as a child process, with its standard input fed from a pipe or from a descriptor
 * the caller supplies. Standard error and the screen dump go to files in the test's directory, and
 * the reading methods open those files afresh on each call. A status_ below zero means the child
 * has not been reaped yet. Signals, waiting and the destructor's kill all depend on that.
 */
#include "support/kestrel_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/backends/child_process.h"

namespace kestrel::testing {

namespace {
constexpr const char kDump[] = ".screen";
constexpr const char kErrors[] = ".stderr";
}  // namespace

KestrelProcess::KestrelProcess(const TempDir& dir, const std::vector<std::string>& args,
                               int keys_fd)
    : dir_(dir) {
    ignore_sigpipe();  // keys written after kestrel has ended are lost, not fatal
    std::vector<std::string> words = {KESTREL_BINARY, "--ui", "none", "--dump-screen",
                                      dir.file(kDump)};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers refer into the strings of words, so words must not change from here until
    // execv.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string errors = dir.file(kErrors);

    // With a keys_fd no pipe is made and input_ stays -1, so type() writes nothing and
    // keys_waiting() gives 0.
    int in[2] = {keys_fd, -1};
    if (keys_fd < 0 && pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (chdir(dir.path().c_str()) == 0 && dup2(in[0], STDIN_FILENO) >= 0 && err >= 0 &&
            dup2(err, STDERR_FILENO) >= 0)
            execv(argv[0], argv.data());
        // _exit leaves the child without running the parent's exit handlers or flushing its copied
        // stdio buffers; 127 is the shell's status for a command that could not be run.
        _exit(127);
    }
    if (keys_fd < 0) close(in[0]);
    input_ = in[1];
}

KestrelProcess::~KestrelProcess() {
    if (status_ < 0 && pid_ > 0) {
        kill(pid_, SIGKILL);
        int ignored;
        waitpid(pid_, &ignored, 0);
    }
    // The process is killed before this join, because a feeder blocked on a full pipe returns only
    // when its write fails for want of a reader.
    end_input();
    if (feeder_.joinable()) feeder_.join();
}

void KestrelProcess::type(std::string_view keys) {
    // Waiting for the previous block keeps the keys in order.
    if (feeder_.joinable()) feeder_.join();
    feeder_ = std::thread([fd = input_, text = std::string(keys)] {
        for (size_t done = 0; done < text.size();) {
            ssize_t w = write(fd, text.data() + done, text.size() - done);
            if (w <= 0) return;
            done += static_cast<size_t>(w);
        }
    });
    // A short block is in the pipe when type() returns; one of 5000 bytes may still be on its way.
    if (keys.size() <= 4096) feeder_.join();
}

void KestrelProcess::end_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

size_t KestrelProcess::keys_waiting() const {
    int n = 0;
    return input_ >= 0 && ioctl(input_, FIONREAD, &n) == 0 ? static_cast<size_t>(n) : 0;
}

void KestrelProcess::signal(int sig) const {
    // Once the child is reaped its pid may belong to another process, so nothing is sent.
    if (status_ < 0) kill(pid_, sig);
}

bool KestrelProcess::wait_for_end(int timeout_ms) {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (status_ >= 0) return true;
    int wait_status = 0;
    if (!wait_for_child(pid_, timeout_ms, wait_status)) return false;
    status_ = shell_exit_status(wait_status);
    return true;
}

long KestrelProcess::ms_to_end(int timeout_ms) {
    const auto start = std::chrono::steady_clock::now();
    if (!wait_for_end(timeout_ms)) return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

long KestrelProcess::rss_kb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    // Reached when the process is gone or has no VmRSS line, as with a zombie.
    return -1;
}

std::string KestrelProcess::standard_error() const {
    return dir_.read(kErrors);
}

std::vector<std::string> KestrelProcess::dump() const {
    std::vector<std::string> lines;
    std::istringstream text(dir_.read(kDump));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> KestrelProcess::screen() const {
    std::vector<std::string> rows = dump();
    // Drops the cursor's line after the rows, or pads a missing dump with empty rows.
    rows.resize(25);
    return rows;
}

}  // namespace kestrel::testing
