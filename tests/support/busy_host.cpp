/*
 * Builds one long string of VT52 output by drawing pieces from a single ScriptRandom, whose state
 * advances with each draw. A draw of 24 picks the kind of piece, and the number of case labels
 * sets its weight: line ends take four of 24. Cursor moves go through one helper.
 */
#include "support/busy_host.h"

namespace kestrel::testing {

namespace {
// Row and column count from 0 and are sent offset by 0x20: row 24, column 5 becomes the bytes 0x38
// 0x25, "8%".
std::string at(int row, int col) {
    return std::string{"\033Y"} + static_cast<char>(0x20 + row) + static_cast<char>(0x20 + col);
}
}  // namespace

std::string busy_host_script(uint32_t seed, int pieces, bool replies) {
    ScriptRandom rnd{seed};
    std::string out = "\033x1";
    for (int i = 0; i < pieces; ++i) {
        switch (rnd.next(24)) {
            case 0:
            case 1:
            case 2:
            case 3:
                out += "\r\n";
                break;
            case 4:
                out += '\n';
                break;
            case 5:
            case 6:
            case 7: {
                const uint32_t n = rnd.next(100);
                // 0x20 plus 0 to 94 stays within 0x20 to 0x7E, so this text never contains a
                // control byte.
                for (uint32_t k = 0; k < n; ++k)
                    out += static_cast<char>(0x20 + (rnd.next(95)));
                break;
            }
            case 8:
                // Rows reach 25 and columns 81, just past a 25 by 80 screen, so positions out of
                // range occur too.
                out += at(static_cast<int>(rnd.next(26)), static_cast<int>(rnd.next(82)));
                break;
            case 9:
                out += "\033L";
                break;
            case 10:
                out += "\033M";
                break;
            case 11:
                out += "\033H\033I";
                break;
            case 12:
                out += "\033I";
                break;
            case 13:
                out += rnd.next(2) ? "\033p" : "\033q";
                break;
            case 14:
                out += rnd.next(2) ? "\033F~^_`ab" : "\033G";
                break;
            case 15:
                out += rnd.next(2) ? "\033v" : "\033w";
                break;
            case 16:
                out += "\033N\033@xyz\033O";
                break;
            case 17: {
                static const char* const kErase[] = {"\033K", "\033l", "\033o", "\033J", "\033b"};
                out += kErase[rnd.next(5)];
                break;
            }
            case 18:
                out += "\033j" + at(24, static_cast<int>(rnd.next(80))) + "status\033k";
                break;
            case 19:
                out += rnd.next(40) == 0 ? "\033E" : "\t\b\a";
                break;
            case 20:
                out += rnd.next(8) == 0 ? "\033y1\033x1" : "\033x9\n\033y9\033x8\r\033y8";
                break;
            case 21:
                // With replies this piece takes one more draw, so the same seed gives a different
                // script from here on.
                if (replies)
                    out += rnd.next(2) ? "\033Z" : "\033n";
                else
                    out += "\xE1\xFF\x80";
                break;
            default:
                out += std::string(rnd.next(240), 'w') + "\r\n";
                break;
        }
    }
    return out;
}

}  // namespace kestrel::testing
