#include "support/headless_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "platform/backends/child_process.h"

namespace kestrel::testing {

HeadlessRun run_headless(const TempDir& dir, const std::vector<std::string>& args,
                         std::string_view keys, int timeout_ms) {
    // Keys fit the pipe's buffer: they are all written, and the end of input follows.
    int in[2];
    if (pipe(in) != 0) throw std::runtime_error("pipe failed");
    if (write(in[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("keys do not fit the pipe");
    close(in[1]);
    HeadlessRun run = run_headless_on(dir, args, in[0], timeout_ms);
    close(in[0]);
    return run;
}

HeadlessRun run_headless_on(const TempDir& dir, const std::vector<std::string>& args, int keys_fd,
                            int timeout_ms) {
    const std::string dump = dir.file(".screen");
    const std::string error = dir.file(".stderr");
    std::vector<std::string> words = {KESTREL_BINARY, "--ui", "none", "--dump-screen", dump};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int err = open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (chdir(dir.path().c_str()) == 0 && dup2(keys_fd, STDIN_FILENO) >= 0 && err >= 0 &&
            dup2(err, STDERR_FILENO) >= 0) {
            close(keys_fd);
            close(err);
            execv(argv[0], argv.data());
        }
        _exit(127);
    }

    HeadlessRun run;
    int wait_status = 0;
    if (wait_for_child(pid, timeout_ms, wait_status))
        run.status = shell_exit_status(wait_status);
    else
        hang_up_child(pid, 2000);

    run.error = dir.read(".stderr");
    std::istringstream lines(dir.read(".screen"));
    for (std::string line; std::getline(lines, line);) {
        if (run.rows.size() < 25)
            run.rows.push_back(line);
        else
            run.cursor = line;
    }
    run.rows.resize(25);
    return run;
}

std::string test_program(const std::string& name) {
    return std::string(KESTREL_SOURCE_DIR) + "/tests/programs/" + name;
}

}  // namespace kestrel::testing
