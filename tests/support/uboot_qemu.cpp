/*
 * Starts the emulator as a child process with its output in a log file, and polls that log until
 * it names the pty of the serial port. The constructor returns only once that name is known, so
 * console() can be opened at once. The checksum function is separate: it computes on the host what
 * a test can compare with the board's answer.
 */
#include "support/uboot_qemu.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <stdexcept>

namespace kestrel::testing {

namespace {
constexpr const char* kFirmware = "/usr/lib/u-boot/qemu_arm/u-boot.bin";

bool on_path(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}
}  // namespace

std::string UbootQemu::missing() {
    if (!std::filesystem::exists(kFirmware)) return "u-boot-qemu is not installed";
    if (!on_path("qemu-system-arm")) return "qemu-system-arm is not installed";
    return {};
}

UbootQemu::UbootQemu() {
    const std::string log = dir_.file("qemu.log");
    qemu_ = fork();
    if (qemu_ < 0) throw std::runtime_error("fork failed");
    if (qemu_ == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, STDIN_FILENO);
        execlp("qemu-system-arm", "qemu-system-arm", "-M", "virt", "-m", "128", "-display", "none",
               "-monitor", "none", "-nic", "none", "-serial", "pty", "-bios", kFirmware,
               static_cast<char*>(nullptr));
        // Reached only when execlp fails; _exit leaves without running the exit handlers and
        // stream flushes copied from the parent.
        _exit(127);
    }
    const std::regex redirected("char device redirected to (\\S+)");
    for (int waited = 0; console_.empty(); waited += 10) {
        std::smatch m;
        const std::string text = dir_.read("qemu.log");
        if (std::regex_search(text, m, redirected)) {
            console_ = m[1];
            break;
        }
        int status;
        // Gives up after about ten seconds, or at once when the child has already exited; the
        // log's text then goes into the error.
        if (waited > 10000 || waitpid(qemu_, &status, WNOHANG) == qemu_) {
            qemu_ = -1;
            throw std::runtime_error("qemu gave no console: " + text);
        }
        usleep(10000);
    }
}

UbootQemu::~UbootQemu() {
    if (qemu_ < 0) return;
    kill(qemu_, SIGKILL);
    int ignored;
    // Collects the killed child, which would otherwise stay as a zombie while the tests run.
    waitpid(qemu_, &ignored, 0);
}

std::string crc32_hex(const std::string& data) {
    // Starts from all ones, takes each byte lowest bit first and inverts the result at the end.
    // Empty data thus gives 00000000, and "123456789" gives cbf43926.
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : data) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", ~crc);
    return hex;
}

}  // namespace kestrel::testing
