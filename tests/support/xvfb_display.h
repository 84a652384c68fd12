#pragma once
// A private X server for the window's tests: Xvfb with one screen, on a display number it
// chooses itself, so that tests running side by side do not meet. It ends with the object.

#include <sys/types.h>

#include <string>

namespace kestrel::testing {

class XvfbDisplay {
  public:
    // Starts Xvfb with a screen of width x height in 24-bit colour; when it cannot start,
    // running() is false and error() says why.
    XvfbDisplay(int width, int height);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }  // ":N"

    // Runs a command line with DISPLAY set to this display; its standard output.
    std::string run(const std::string& command) const;

  private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

}  // namespace kestrel::testing
