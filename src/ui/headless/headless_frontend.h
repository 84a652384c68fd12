#pragma once
// The front end of a run with no screen (--ui none): key codes come from a descriptor, usually
// standard input, as the program reads them, with no decoding. End of input is not an end of
// the program: the keys simply stop. The screen can be read with dump_screen(); the row under
// the status line is nowhere to be seen.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/console.h"
#include "ui/front_end.h"
#include "ui/signal_catcher.h"

namespace kestrel {

class HeadlessFrontend final : public FrontEnd {
  public:
    // `signals`: the catcher whose stop signals end the run; nullptr for none.
    HeadlessFrontend(Console& console, int in_fd, std::unique_ptr<SignalCatcher> signals = nullptr)
        : FrontEnd(signals.get()), console_(console), in_fd_(in_fd), signals_(std::move(signals)) {}

    bool input_ended() const { return ended_; }

    void set_status(std::string_view) override {}
    void show_progress(const TransferProgress*) override {}

  private:
    int watch_own(pollfd* fds, int max) override;
    void serve(const pollfd* fds, int count, uint64_t now_us) override;

    Console& console_;
    int in_fd_;
    std::unique_ptr<SignalCatcher> signals_;
    bool ended_ = false;
};

}  // namespace kestrel
