#pragma once
// The world outside the machine: the user's terminal, the processes and sockets behind the serial
// ports, the printer pipe. The machine hands control to its environment whenever the program
// waits, so that a single thread serves every device without spinning a core.

#include <cstdint>

struct pollfd;

namespace kestrel {

enum class WaitKind : uint8_t {
    Idle,       // a pass of the main loop moved nothing and nothing is armed
    IdleArmed,  // a pass moved nothing while a wait, a playback or a transfer is armed
    Poll,       // the program polls a device in a loop (a key, the transmitter, the printer)
    Key,        // the program waits for a key with the keyboard queue empty
    Output,     // the program waits for the line or the printer to take the next byte
    Sleep,      // a timed delay
    Service,    // the program is busy; serve the devices without waiting
};

constexpr uint64_t kForever = UINT64_MAX;

// Something with descriptors to watch and work to do when they are ready.
class EventSource {
  public:
    virtual ~EventSource() = default;
    // Writes up to `max` descriptors to watch into `fds`; returns how many.
    virtual int watch(pollfd* fds, int max) = 0;
    // Monotonic time in microseconds by which service() must run even if no descriptor is ready.
    virtual uint64_t deadline_us() const { return kForever; }
    // Serves the descriptors of the last watch() (with their revents) and any deadline due.
    virtual void service(const pollfd* fds, int count, uint64_t now_us) = 0;
};

class Environment {
  public:
    virtual ~Environment() = default;
    // Lets time pass outside the program: waits at most `max_us` microseconds (kForever: until
    // something happens) for device or user activity, then serves what is ready.
    virtual void wait(WaitKind kind, uint64_t max_us) = 0;
    // A source that comes and goes while the program runs (a protocol program on the line)
    // joins the waits from add() until remove(); an environment that watches no descriptors
    // leaves it to be served by its owner.
    virtual void add(EventSource*) {}
    virtual void remove(EventSource*) {}
};

}  // namespace kestrel
