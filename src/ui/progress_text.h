#pragma once
// The line that shows a file on the move: its name, the bytes so far and the rate.

#include <cstdint>
#include <string>

#include "platform/transfer_progress.h"

namespace kestrel {

// "Receiving NAME  123,456 bytes  1.9 KB/s" (or "Sending ..."), the rate over the time since
// the transfer started.
std::string progress_text(const TransferProgress& p, uint64_t now_us);

}  // namespace kestrel
