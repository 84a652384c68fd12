/*
 * Writes the built-in terminfo source into a fresh temporary directory, has a forked tic compile
 * it there, and keeps the directory only if the entry turns up. A failure to create, write or
 * compile leaves path_ empty, which callers test for. child_terminfo() holds one directory in a
 * static, so the first call waits for tic and later ones return at once.
 */
#include "platform/backends/child_terminfo.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/backends/child_process.h"
#include "terminfo_source.h"

namespace kestrel {

namespace {

constexpr std::string_view kNames[] = {"kestrel", "z100bw", "h19", "vt52"};

// Runs tic on `source` with its output in `dir`; true when it succeeded.
bool run_tic(const std::string& source, const std::string& dir) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        reset_signals_for_exec();
        execlp("tic", "tic", "-x", "-o", dir.c_str(), source.c_str(), static_cast<char*>(nullptr));
        // Reached only when tic could not be executed; run_tic then sees 127 and returns false.
        // _exit skips the exit handlers copied from the parent.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool console_entry_name(std::string_view term) {
    for (std::string_view name : kNames)
        if (term == name) return true;
    return false;
}

TerminfoDir::TerminfoDir() {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    std::string dir =
        ((ec ? std::filesystem::path("/tmp") : tmp) / "kestrel-terminfo-XXXXXX").string();
    // mkdtemp replaces the X's in place, so dir names the real directory from here on.
    if (!mkdtemp(dir.data())) return;
    const std::string source = dir + "/kestrel.terminfo";
    bool written = false;
    {
        std::ofstream out(source, std::ios::binary);
        out << kTerminfoSource;
        written = static_cast<bool>(out);
    }
    const bool compiled = written && run_tic(source, dir);
    std::filesystem::remove(source, ec);
    // Success from tic is not enough: the entry must also lie under the directory of its first
    // letter.
    if (compiled && std::filesystem::is_regular_file(dir + "/z/z100bw", ec))
        path_ = dir;
    else
        std::filesystem::remove_all(dir, ec);
}

TerminfoDir::~TerminfoDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

const std::string& child_terminfo() {
    static const TerminfoDir dir;
    return dir.path();
}

}  // namespace kestrel
