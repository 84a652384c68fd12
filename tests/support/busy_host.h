#pragma once
// The bytes a busy VT52 host sends, from a seed: for long scripted inputs of the console and of
// the receive path.

#include <cstdint>
#include <string>

namespace kestrel::testing {

struct ScriptRandom {
    uint32_t seed;
    uint32_t next(uint32_t n) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % n;
    }
};

// What a busy host sends: scrolling text, short and long lines, editing sequences anywhere on
// the screen (lines inserted and deleted, reverse index at the top), the 25th line, modes; with
// `replies`, also the requests the console answers (ESC Z, ESC n). `pieces` steps of it.
std::string busy_host_script(uint32_t seed, int pieces, bool replies = false);

}  // namespace kestrel::testing
