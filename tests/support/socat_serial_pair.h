#pragma once
// A serial line for tests: socat joins two ptys, so that kestrel opens one as its serial device
// and the test plays the host on the other, in raw mode.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace kestrel::testing {

class SocatSerialPair {
  public:
    SocatSerialPair();
    ~SocatSerialPair();
    SocatSerialPair(const SocatSerialPair&) = delete;
    SocatSerialPair& operator=(const SocatSerialPair&) = delete;

    // The device path to give kestrel.
    std::string device() const { return dir_.file("serial"); }
    // The device goes (socat ends, and its ptys with it), as an adapter pulled out does, and
    // comes back under the same name with new ptys.
    void vanish();
    void come_back() { start(); }
    void host_send(std::string_view bytes) const;
    // What the host receives within `timeout_ms` of the last byte, at most `want` bytes.
    std::string host_receive(size_t want, int timeout_ms) const;

  private:
    void start();

    TempDir dir_;
    pid_t socat_ = -1;
    int host_ = -1;
};

}  // namespace kestrel::testing
