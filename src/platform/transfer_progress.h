#pragma once
// What a front end can show of a file on the move: the program sets it when a transfer starts
// and counts the bytes; the front end reads it when it draws a frame.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kestrel {

struct TransferProgress {
    bool active = false;
    bool sending = false;
    char name[64] = {};
    uint64_t bytes = 0;
    uint64_t start_us = 0;

    void start(std::string_view file, bool send, uint64_t now_us) {
        const size_t n = file.size() < sizeof name - 1 ? file.size() : sizeof name - 1;
        std::memcpy(name, file.data(), n);
        name[n] = '\0';
        sending = send;
        bytes = 0;
        start_us = now_us;
        active = true;
    }
    void stop() { active = false; }
};

}  // namespace kestrel
