/*
 * Reads the device's settings, replaces only the speed and writes them back.
 */
#include "platform/backends/exact_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace kestrel {

bool set_exact_speed(int fd, uint32_t rate) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    // IBSHIFT moves the mask to the input speed's field, so both directions are cleared.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = rate;
    t.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &t) == 0;
}

uint32_t exact_speed(int fd) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}

}  // namespace kestrel
