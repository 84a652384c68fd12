#pragma once
// The environment of a real run: one poll() over the descriptors of every event source (the
// user's terminal, the line backends, the printer pipe), bounded by their deadlines.

#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"

namespace kestrel {

class PollEnvironment final : public Environment {
  public:
    explicit PollEnvironment(Clock& clock) : clock_(clock) {}
    void add(EventSource* source) { sources_.push_back(source); }
    void remove(EventSource* source);
    void wait(WaitKind kind, uint64_t max_us) override;

  private:
    Clock& clock_;
    std::vector<EventSource*> sources_;
};

}  // namespace kestrel
