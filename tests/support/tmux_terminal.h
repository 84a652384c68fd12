#pragma once
// A real terminal for the front end's tests: a private tmux server with one detached pane of a
// fixed size, running one command. The server and its socket end with the object.

#include <functional>
#include <string>
#include <vector>

namespace kestrel::testing {

class TmuxTerminal {
  public:
    static bool available();

    // Starts `command` (a shell command line) in a pane of cols x rows, in UTF-8.
    TmuxTerminal(int cols, int rows, const std::string& command);
    ~TmuxTerminal();
    TmuxTerminal(const TmuxTerminal&) = delete;
    TmuxTerminal& operator=(const TmuxTerminal&) = delete;

    // The pane's rows, trailing blanks trimmed; with escapes, including SGR attributes.
    std::vector<std::string> capture(bool escapes = false) const;
    // A tmux format (for example "#{cursor_x} #{cursor_y}") expanded for the pane.
    std::string display(const std::string& format) const;
    // Gives the pane a new size, as a user resizing the terminal does.
    void resize(int cols, int rows) const;
    // Keys in tmux's names ("S-F11", "Enter", "a").
    void send_keys(const std::vector<std::string>& keys) const;
    // Asks `done` every few milliseconds until it holds or `timeout_ms` has passed; returns
    // whether it held.
    bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000) const;

  private:
    std::string run(const std::string& arguments) const;

    std::string server_;
    std::string socket_;
};

}  // namespace kestrel::testing
