#pragma once
// The whole program in 4010 mode on the test machine: the keys that enter and leave it, the
// host's address bytes, and the 4010 state and picture to check.

#include <string>

#include "support/program_fixture.h"
#include "support/tek_pixels.h"
#include "tek/tek.h"

namespace kestrel::testing {

inline constexpr const char kEnterTek[] =
    "\x1B"
    "1I";  // Shift F9
inline constexpr const char kLeaveTek[] =
    "\x1B"
    "0I";  // F9

// The four address bytes Hi Y, Lo Y, Hi X, Lo X of a point.
inline std::string tek_address(uint16_t x, uint16_t y) {
    return {static_cast<char>(0x20 | (y >> 5)), static_cast<char>(0x60 | (y & 0x1F)),
            static_cast<char>(0x20 | (x >> 5)), static_cast<char>(0x40 | (x & 0x1F))};
}

class TekTest : public ProgramTest {
  protected:
    TekState& state() { return program.tek().state(); }
    VideoMemory& video() { return tm.machine().video(); }
    // Steps: leave and enter 4010 mode (a fresh state and a clear screen), then forget what was
    // sent so far.
    void then_fresh_tek() {
        then_type(kLeaveTek);
        then_type(kEnterTek);
        then_clear_sent();
    }
};

}  // namespace kestrel::testing
