#pragma once
// Looking for text on the test machine's screen.

#include <string>
#include <string_view>

#include "support/test_machine.h"

namespace kestrel::testing {

// The rows 0 to 24 joined by newlines, each without its trailing blanks.
inline std::string screen_text(const TestMachine& tm) {
    std::string s;
    for (int r = 0; r < 25; ++r)
        s += tm.text(r) + "\n";
    return s;
}

inline bool screen_shows(const TestMachine& tm, std::string_view text) {
    return screen_text(tm).find(text) != std::string::npos;
}

// The program wrote `text` to the console at some time.
inline bool printed(const TestMachine& tm, std::string_view text) {
    return tm.transcript.find(text) != std::string::npos;
}

}  // namespace kestrel::testing
