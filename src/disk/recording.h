#pragma once
// The recording of received text: everything the host sends is kept in a 64 KB ring, which
// Shift F7 empties and Shift F8 saves to a file (or discards). A transfer pauses the keeping.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/flow.h"
#include "core/routine.h"

namespace kestrel {

class Program;

struct RecordingState {
    // The ring: an area of its own, or the transfer buffer on a machine with little memory.
    uint8_t* buffer = nullptr;
    uint16_t pos = 0;
    bool wrapped = false;
    bool shares_transfer_buffer = false;
};

class Recording {
  public:
    static constexpr size_t kSize = 65536;

    explicit Recording(Program& program);
    // The hook routines of this part, as a slot names them.
    Flow call(Routine r, uint8_t ch);
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    RecordingState& state() { return s_; }
    const RecordingState& state() const { return s_; }

    // Start-up: where the ring lies; `transfer_buffer` null gives it an area of its own.
    void place(uint8_t* transfer_buffer);

    uint8_t store(uint8_t ch) {
        if (s_.pos == 0xFFFF) s_.wrapped = true;
        s_.buffer[s_.pos++] = ch;
        return ch;
    }
    void store_run(const uint8_t* p, size_t n) {
        while (n > 0) {
            const size_t room = kSize - s_.pos;
            const size_t m = n < room ? n : room;
            std::memcpy(&s_.buffer[s_.pos], p, m);
            if (m == room) s_.wrapped = true;
            s_.pos = static_cast<uint16_t>(s_.pos + m);
            p += m;
            n -= m;
        }
    }
    void reset();
    // The end of a transfer's pause.
    void resume();

    // Shift F7 and Shift F8; each ends at an entry point of the main loop.
    Entry start_recording();
    Entry save_recording();
    // The save once the name is known.
    Entry save_to(std::string_view name);

  private:
    KESTREL_RUNS_ROUTINES;
    // The record_text routine: each received character kept, as store() keeps it.
    uint8_t recording_store(uint8_t ch) { return store(ch); }
    bool write_held();

    Program& p_;
    RecordingState s_;
    std::unique_ptr<std::array<uint8_t, kSize>> own_;
};

}  // namespace kestrel
