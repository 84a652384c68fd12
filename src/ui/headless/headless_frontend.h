#pragma once
// The front end of a run with no screen (--ui none): key codes come from a descriptor, usually
// standard input, as the program reads them, with no decoding. End of input is not an end of
// the program: the keys simply stop. The screen can be read with dump_screen().

#include <cstdint>

#include "platform/console.h"
#include "platform/environment.h"

namespace kestrel {

class HeadlessFrontend final : public EventSource {
  public:
    HeadlessFrontend(Console& console, int in_fd) : console_(console), in_fd_(in_fd) {}

    bool input_ended() const { return ended_; }

    int watch(pollfd* fds, int max) override;
    void service(const pollfd* fds, int count, uint64_t now_us) override;

  private:
    Console& console_;
    int in_fd_;
    bool ended_ = false;
};

}  // namespace kestrel
