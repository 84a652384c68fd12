/*
 * Drives a tmux server through one shell command per call, with run() adding the private server's
 * name to each. The constructor starts the session and then asks for the socket's path, which the
 * destructor needs once the server is gone. Errors of tmux are discarded, so a failed command
 * shows only as missing output.
 */
#include "support/tmux_terminal.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/shell_command.h"

namespace kestrel::testing {

bool TmuxTerminal::available() {
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

TmuxTerminal::TmuxTerminal(int cols, int rows, const std::string& command) {
    static std::atomic<int> count{0};
    // The process id separates test programs running at once, the counter separates terminals
    // within one program.
    server_ = "kestrel-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    run("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
        shell_quote(command));
    socket_ = display("#{socket_path}");
}

TmuxTerminal::~TmuxTerminal() {
    run("kill-server");
    // tmux leaves its socket behind.
    if (!socket_.empty()) unlink(socket_.c_str());
}

std::string TmuxTerminal::run(const std::string& arguments) const {
    // /dev/null as the configuration keeps the user's own tmux settings out of the tests.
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
    std::string out = run("display-message -p " + shell_quote(format));
    // The newline that ends tmux's output must go, or the socket path would name no file for
    // unlink.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

void TmuxTerminal::resize(int cols, int rows) const {
    run("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

void TmuxTerminal::send_keys(const std::vector<std::string>& keys) const {
    std::string arguments = "send-keys";
    for (const std::string& key : keys) {
        arguments += ' ';
        arguments += shell_quote(key);
    }
    run(arguments);
}

bool TmuxTerminal::wait_until(const std::function<bool()>& done, int timeout_ms) const {
    // Qualified, because the plain name would find this member again and recurse.
    return testing::wait_until(done, timeout_ms);
}

}  // namespace kestrel::testing
