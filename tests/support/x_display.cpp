/*
 * Runs an Xvfb server and its client programs as child processes, and turns xwd dumps of the
 * screen into grey levels. The constructor waits for the display number, which start and run then
 * pass on as DISPLAY. Process ids are kept so that the destructor can end and reap the children.
 */
#include "support/x_display.h"

#include "support/shell_command.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kestrel::testing {

namespace {

// The header fields are read high byte first on any host; the casts to uint8_t keep bytes of 0x80
// and above from being sign-extended.
uint32_t be32(const std::string& d, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 8 |
           static_cast<uint8_t>(d[at + 3]);
}

int shift_of(uint32_t mask) {
    int s = 0;
    // The test for zero ends the loop for an empty mask; 0xFF0000 gives 16.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

void end_process(pid_t pid) {
    // kill takes 0 and negative ids as process groups or every process it may signal, so a failed
    // fork must not get that far.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Polls 100 times at 20 ms, about two seconds, before SIGKILL; the last waitpid then blocks
    // until the child is reaped.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

bool XDisplay::available() {
    return std::system(
               "{ command -v Xvfb && command -v xterm && command -v xdotool &&"
               " command -v xwd; } >/dev/null 2>&1") == 0;
}

XDisplay::XDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = fork();
    if (server_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, the read below meets end of file if Xvfb exits without
    // writing, and name_ stays empty.
    close(fds[1]);
    // Xvfb writes its display number once it takes connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

XDisplay::~XDisplay() {
    // Clients end first, while their server is still up.
    for (pid_t p : programs_)
        end_process(p);
    end_process(server_);
}

void XDisplay::start(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", name_.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execvp needs the closing null pointer, and argv must hold at least the program name. A
        // failed exec shows only as exit status 127 in the child.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid > 0) programs_.push_back(pid);
}

std::string XDisplay::run(const std::string& command) const {
    return run_shell("DISPLAY=" + name_ + " " + command);
}

bool XDisplay::screenshot(GrayShot& shot) const {
    return read_xwd(run("xwd -root -silent"), shot);
}

bool read_xwd(const std::string& d, GrayShot& shot) {
    if (d.size() < 100) return false;
    const uint32_t header_size = be32(d, 0), format = be32(d, 8);
    const uint32_t width = be32(d, 16), height = be32(d, 20), byte_order = be32(d, 28);
    const uint32_t bits_per_pixel = be32(d, 44), bytes_per_line = be32(d, 48);
    const uint32_t red = be32(d, 60), green = be32(d, 64), blue = be32(d, 68);
    const uint32_t colors = be32(d, 76);
    // The pixels follow the header and 12 bytes for each colour entry: a header of 104 bytes with
    // 256 colours puts them at 3176.
    const size_t data_at = header_size + static_cast<size_t>(colors) * 12;
    if (format != 2 || bits_per_pixel != 32 || d.size() < data_at + size_t{bytes_per_line} * height)
        return false;
    shot.width = static_cast<int>(width);
    shot.height = static_cast<int>(height);
    shot.pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are stepped by bytes_per_line, which may be more than width * 4.
            const size_t at = data_at + size_t{y} * bytes_per_line + size_t{x} * 4;
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                const uint32_t byte = static_cast<uint8_t>(d[at + i]);
                v |= byte_order == 0 ? byte << (8 * i) : byte << (8 * (3 - i));
            }
            const uint32_t r = (v & red) >> shift_of(red), g = (v & green) >> shift_of(green),
                           b = (v & blue) >> shift_of(blue);
            // The weights add up to 100, so 8-bit channels stay within a byte: white gives 255,
            // pure green 150.
            shot.pixels[size_t{y} * width + x] =
                static_cast<uint8_t>((r * 30 + g * 59 + b * 11) / 100);
        }
    }
    return true;
}

}  // namespace kestrel::testing
