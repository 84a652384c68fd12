#pragma once
// A board's boot loader on a serial console: U-Boot for QEMU's "virt" ARM machine, its first
// serial port a pty that kestrel opens as a termios device. The machine is stopped when the
// object ends.

#include <sys/types.h>

#include <string>

#include "support/temp_dir.h"

namespace kestrel::testing {

class UbootQemu {
  public:
    // Why U-Boot cannot run here (a missing package), or empty.
    static std::string missing();

    UbootQemu();
    ~UbootQemu();
    UbootQemu(const UbootQemu&) = delete;
    UbootQemu& operator=(const UbootQemu&) = delete;

    // The console's device, for kestrel's --j2.
    const std::string& console() const { return console_; }
    // The address of the board's RAM that loads go to.
    static constexpr const char* kLoadAddress = "0x40200000";

  private:
    TempDir dir_;
    pid_t qemu_ = -1;
    std::string console_;
};

// The CRC-32 that U-Boot's crc32 command prints (that of zlib), as 8 hex digits.
std::string crc32_hex(const std::string& data);

}  // namespace kestrel::testing
