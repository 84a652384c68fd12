#include "platform/backends/serial_termios.h"

namespace kestrel {

namespace {

struct RateSpeed {
    uint32_t rate;
    speed_t speed;
};

constexpr RateSpeed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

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

speed_t termios_speed(uint32_t rate) {
    for (const RateSpeed& r : kSpeeds)
        if (r.rate == rate) return r.speed;
    return B0;
}

void apply_serial_config(termios& t, const SerialConfig& config, uint32_t exact_rate) {
    const speed_t speed =
        termios_speed(exact_rate != 0 ? exact_rate : baud_rate_for_code(config.baud_code()));
    if (speed != B0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    apply_format(t, config.format());
}

void apply_device_flow(termios& t, DeviceFlow flow) {
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    switch (flow) {
        case DeviceFlow::Default:
            t.c_iflag |= IXOFF;
            break;
        case DeviceFlow::None:
            break;
        case DeviceFlow::XonXoff:
            t.c_iflag |= IXON | IXOFF;
            break;
        case DeviceFlow::RtsCts:
            t.c_cflag |= CRTSCTS;
            break;
    }
}

}  // namespace kestrel
