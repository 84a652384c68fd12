#include "platform/backends/serial_termios.h"

namespace kestrel {

namespace {

// The termios speed for a rate of baud_rate_for_code; B0 for a rate termios cannot express.
speed_t speed_for_rate(uint32_t rate) {
    switch (rate) {
        case 50:
            return B50;
        case 75:
            return B75;
        case 110:
            return B110;
        case 134:
            return B134;
        case 150:
            return B150;
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 1800:
            return B1800;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        default:
            return B0;
    }
}

// Byte 6 is the serial controller's mode byte: bits 7-6 stop bits (01 one, 10 one and a half,
// 11 two), bit 5 even parity, bit 4 parity enable, bits 3-2 character length (00 five bits up
// to 11 eight). One and a half stop bits become two, the nearest termios has.
void apply_format(termios& t, uint8_t format) {
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= kSizes[(format >> 2) & 0x03];
    if (format & 0x10) {
        t.c_cflag |= PARENB;
        if (!(format & 0x20)) t.c_cflag |= PARODD;
    }
    if ((format >> 6) >= 2) t.c_cflag |= CSTOPB;
}

}  // namespace

void apply_serial_config(termios& t, const SerialConfig& config) {
    speed_t speed = speed_for_rate(baud_rate_for_code(config.baud_code()));
    if (speed != B0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    apply_format(t, config.format());
}

}  // namespace kestrel
