#pragma once
// What a front end can show of a file on the move: the program sets it when a transfer starts
// and counts the bytes; the front end reads it when it draws a frame. With it goes the note:
// a line of kestrel's own on how the last transfer or file dialogue ended that the program's
// texts cannot say (the host's cause of a failed create or write, ...). The row under the status
// line shows the note while no file moves, from the moment it is set until the next transfer
// starts or the next note takes its place; kestrel's parting line on standard error repeats it.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

struct TransferProgress {
    bool active = false;
    bool sending = false;
    char name[64] = {};
    uint64_t bytes = 0;
    // The file's size where it is known (a send, a receive whose sender told it), for the
    // share done and the time left.
    std::optional<uint64_t> total;
    uint32_t retries = 0;  // blocks or records asked for again, and sent again
    uint64_t start_us = 0;
    std::string note;
    uint32_t notes = 0;  // counts the changes of the note

    void start(std::string_view file, bool send, uint64_t now_us) {
        const size_t n = file.size() < sizeof name - 1 ? file.size() : sizeof name - 1;
        std::memcpy(name, file.data(), n);
        name[n] = '\0';
        sending = send;
        bytes = 0;
        total.reset();
        retries = 0;
        start_us = now_us;
        active = true;
        set_note({});
    }
    void set_total(uint64_t size) { total = size; }
    void stop() { active = false; }
    void set_note(std::string_view text) {
        if (text == note) return;
        note = text;
        ++notes;
    }
};

}  // namespace kestrel
