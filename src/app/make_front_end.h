#pragma once
// The front end that --ui names, on the machine's console: the user's terminal (tty), a window
// of its own (window), a page in a browser (web) or no screen at all (none). It shows the
// machine's transfers on the row under the status line, and what asks it to end (a stop signal,
// the terminal's hangup, the window closed) asks the machine to end, as EXIT answered with Y
// does.

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "app/options.h"
#include "platform/machine.h"
#include "ui/front_end.h"

namespace kestrel {

// Why the front end cannot be had, as the person is told it.
class FrontEndError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::unique_ptr<FrontEnd> make_front_end(const Options& options, Machine& machine, uint64_t now_us);

}  // namespace kestrel
