#pragma once
// A host on the test machine that sends the fuzzer's bytes in pieces while a key is typed now
// and then, so that holds and crosshair inputs go on; the program runs until the script is done.

#include <string>
#include <string_view>

#include "support/program_session.h"

namespace kestrel::fuzz {

// Sends `host` in pieces of `piece` bytes with `key` typed after every `key_every`-th piece
// and eight times more at the end, runs the program and returns what it sent meanwhile.
inline std::string run_host(testing::ProgramSession& s, std::string_view host, size_t piece,
                            int key_every, char key) {
    std::string sent;
    int pieces = 0;
    for (size_t at = 0; at < host.size(); at += piece) {
        const std::string bytes(host.substr(at, piece));
        const bool typed = ++pieces % key_every == 0;
        s.tm.env.then([&s, &sent, bytes, typed, key] {
            sent += s.tm.sent();
            s.tm.host(bytes);
            if (typed) s.tm.type(std::string(1, key));
        });
    }
    for (int i = 0; i < 8; ++i)
        s.tm.env.then([&s, &sent, key] {
            sent += s.tm.sent();
            s.tm.type(std::string(1, key));
        });
    s.run();
    return sent + s.tm.sent();
}

// The bytes without XON and XOFF, which flow control may send between any two others.
inline std::string without_flow_control(std::string_view bytes) {
    std::string rest;
    for (char c : bytes)
        if (c != 0x11 && c != 0x13) rest += c;
    return rest;
}

}  // namespace kestrel::fuzz
