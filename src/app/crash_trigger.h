#pragma once
// A hook for the tests of the terminal's restore after a crash: with
// KESTREL_TEST_CRASH_AFTER_MS=N in the environment the program raises SIGSEGV N milliseconds
// after the trigger is made, from inside its event loop, as a real fault would strike.

#include <cstdint>
#include <memory>

#include "platform/environment.h"

namespace kestrel {

class CrashTrigger final : public EventSource {
  public:
    static constexpr const char* kVariable = "KESTREL_TEST_CRASH_AFTER_MS";

    // The trigger the environment asks for, or none.
    static std::unique_ptr<CrashTrigger> from_environment(uint64_t now_us);
    explicit CrashTrigger(uint64_t at_us) : at_us_(at_us) {}

    int watch(pollfd*, int) override { return 0; }
    uint64_t deadline_us() const override { return at_us_; }
    void service(const pollfd* fds, int count, uint64_t now_us) override;

  private:
    uint64_t at_us_;
};

}  // namespace kestrel
