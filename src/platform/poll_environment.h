#pragma once
// The environment of a real run: one poll() over the descriptors of every event source (the
// user's terminal, the line backends, the printer pipe), bounded by their deadlines.

#include <ctime>
#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"

namespace kestrel {

// How a wait blocks once its descriptors and timeout are known, for a front end whose own events
// do not come through a descriptor (a window): as ppoll() with no signal mask, it fills in the
// descriptors' revents and returns how many are ready, 0 when the time ran out; a null timeout
// waits until something happens.
class DescriptorWait {
  public:
    virtual ~DescriptorWait() = default;
    virtual int wait(pollfd* fds, int count, const timespec* timeout) = 0;
};

class PollEnvironment final : public Environment {
  public:
    explicit PollEnvironment(Clock& clock) : clock_(clock) {}
    void add(EventSource* source) override { sources_.push_back(source); }
    void remove(EventSource* source) override;
    // Blocks through `wait` instead of ppoll(); nullptr goes back to ppoll().
    void set_descriptor_wait(DescriptorWait* wait) { descriptor_wait_ = wait; }
    void wait(WaitKind kind, uint64_t max_us) override;

  private:
    Clock& clock_;
    std::vector<EventSource*> sources_;
    DescriptorWait* descriptor_wait_ = nullptr;
};

}  // namespace kestrel
