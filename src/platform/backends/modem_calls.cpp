/*
 * Answers the modem-line interface with ioctls; a change touches just the lines in the mask and
 * leaves the others as they are.
 */
#include "platform/backends/modem_calls.h"

#include <sys/ioctl.h>

namespace kestrel {

namespace {

class SystemModemCalls final : public ModemCalls {
  public:
    bool get(int fd, int& bits) override { return ioctl(fd, TIOCMGET, &bits) == 0; }
    bool change(int fd, int bits, bool on) override {
        return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
    }
};

}  // namespace

ModemCalls& system_modem_calls() {
    static SystemModemCalls calls;
    return calls;
}

}  // namespace kestrel
