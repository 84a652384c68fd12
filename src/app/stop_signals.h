#pragma once
// SIGTERM, SIGHUP and SIGINT for a run without the user's terminal: each asks the machine to
// end, as the EXIT command does, with the exit status 128 + the signal's number.

#include "platform/environment.h"
#include "ui/signal_catcher.h"

namespace kestrel {

class Machine;

class StopSignals final : public EventSource {
  public:
    explicit StopSignals(Machine& machine) : machine_(machine) {}

    int watch(pollfd* fds, int max) override;
    void service(const pollfd* fds, int count, uint64_t now_us) override;

  private:
    Machine& machine_;
    SignalCatcher signals_;
};

}  // namespace kestrel
