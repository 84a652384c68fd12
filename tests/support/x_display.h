#pragma once
// A private X server for the front end's tests: Xvfb on a display number it picks itself, with
// programs started on it (an xterm) and screenshots of its screen. Everything started ends with
// the object.

#include <sys/types.h>

#include <string>
#include <vector>

namespace kestrel::testing {

// A screenshot as grey levels, rows from the top.
struct GrayShot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class XDisplay {
  public:
    // True when Xvfb, xterm, xdotool and xwd are installed.
    static bool available();

    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }
    // Starts a program on the display (argv[0] looked up in PATH); it is ended with the display.
    void start(const std::vector<std::string>& argv);
    // A shell command run with DISPLAY set; returns its standard output.
    std::string run(const std::string& command) const;
    // The whole screen; false when it could not be taken.
    bool screenshot(GrayShot& shot) const;

  private:
    pid_t server_ = -1;
    std::vector<pid_t> programs_;
    std::string name_;
};

// Reads an XWD file of a ZPixmap true-colour screen as xwd writes it.
bool read_xwd(const std::string& data, GrayShot& shot);

}  // namespace kestrel::testing
