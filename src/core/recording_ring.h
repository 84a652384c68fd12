#pragma once
// The recording of received text: everything the host sends is kept in a 64 KB ring, from the
// receive stage on, except while a transfer pauses the keeping. Shift F7 and Shift F8 (the
// recording commands) empty it and save it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kestrel {

class SetupRecord;

struct RecordingState {
    // The ring: an area of its own, or the transfer buffer on a machine with little memory.
    uint8_t* buffer = nullptr;
    uint16_t pos = 0;
    bool wrapped = false;
    bool shares_transfer_buffer = false;
};

class RecordingRing {
  public:
    static constexpr size_t kSize = 65536;
    // `record`'s record_text slot says whether characters are kept.
    explicit RecordingRing(SetupRecord& record);
    RecordingRing(const RecordingRing&) = delete;
    RecordingRing& operator=(const RecordingRing&) = delete;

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
    // Empty, keeping from now on.
    void reset();
    // The end of a transfer's pause.
    void resume();

  private:
    SetupRecord& record_;
    RecordingState s_;
    std::unique_ptr<std::array<uint8_t, kSize>> own_;
};

}  // namespace kestrel
