#pragma once

#include <string>

namespace kestrel::testing {

// What the user types for a transfer command: its key (ESC 1 and a letter), then the answers
// to its dialogue.
inline std::string shift_f3_keys(const std::string& answers) {
    return "\0331C" + answers;
}
inline std::string shift_f4_keys(const std::string& answers) {
    return "\0331D" + answers;
}
inline std::string shift_f5_keys(const std::string& answers) {
    return "\0331E" + answers;
}
inline std::string shift_f8_keys(const std::string& answers) {
    return "\0331H" + answers;
}

}  // namespace kestrel::testing
