#pragma once
// Command lines for the tests that drive real tools (tmux, Xvfb, xdotool, ImageMagick).

#include <functional>
#include <string>

namespace kestrel::testing {

// `s` as one word of a shell command line.
std::string shell_quote(const std::string& s);
// Runs `command` with /bin/sh; returns what it wrote to standard output.
std::string run_shell(const std::string& command);
// Asks `done` every few milliseconds until it holds or `timeout_ms` has passed; returns whether
// it held.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000);

}  // namespace kestrel::testing
