/*
 * Turns a one-byte code into a baud rate through a fixed table of 01h to 0Fh; 0Dh gives 9600, for
 * example.
 */
#include "platform/serial_config.h"

namespace kestrel {

uint32_t baud_rate_for_code(uint8_t code) {
    switch (code) {
        case 0x01:
            return 50;
        case 0x02:
            return 75;
        case 0x03:
            return 110;
        case 0x04:
            return 134;
        case 0x05:
            return 150;
        case 0x06:
            return 300;
        case 0x07:
            return 600;
        case 0x08:
            return 1200;
        case 0x09:
            return 1800;
        case 0x0A:
            return 2000;
        case 0x0B:
            return 2400;
        case 0x0C:
            return 4800;
        case 0x0D:
            return 9600;
        case 0x0E:
            return 19200;
        case 0x0F:
            return 38400;
        default:
            // Zero means the code has no rate, as for 00h and 10h upwards, so a caller must check
            // for it before dividing by the result.
            return 0;
    }
}

}  // namespace kestrel
