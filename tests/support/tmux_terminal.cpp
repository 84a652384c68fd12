#include "support/tmux_terminal.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kestrel::testing {

namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string run_shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

}  // namespace

bool TmuxTerminal::available() {
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

TmuxTerminal::TmuxTerminal(int cols, int rows, const std::string& command) {
    static std::atomic<int> count{0};
    server_ = "kestrel-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    run("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
        quote(command));
    socket_ = display("#{socket_path}");
}

TmuxTerminal::~TmuxTerminal() {
    run("kill-server");
    // tmux leaves its socket behind.
    if (!socket_.empty()) unlink(socket_.c_str());
}

std::string TmuxTerminal::run(const std::string& arguments) const {
    return run_shell("LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -f /dev/null -L " + server_ + " " +
                     arguments + " 2>/dev/null");
}

std::vector<std::string> TmuxTerminal::capture(bool escapes) const {
    std::vector<std::string> rows;
    std::istringstream lines(run(escapes ? "capture-pane -p -e" : "capture-pane -p"));
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    return rows;
}

std::string TmuxTerminal::display(const std::string& format) const {
    std::string out = run("display-message -p " + quote(format));
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

void TmuxTerminal::send_keys(const std::vector<std::string>& keys) const {
    std::string arguments = "send-keys";
    for (const std::string& key : keys) {
        arguments += ' ';
        arguments += quote(key);
    }
    run(arguments);
}

bool TmuxTerminal::wait_until(const std::function<bool()>& done, int timeout_ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

}  // namespace kestrel::testing
