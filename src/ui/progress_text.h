#pragma once
// The line that shows a file on the move: its name, the bytes so far (of its size, where known),
// the rate, the time left and the retries.

#include <cstdint>
#include <string>

#include "platform/transfer_progress.h"

namespace kestrel {

// "Receiving NAME  123,456 bytes  1.9 KB/s" or "Sending NAME  1,024 of 4,096 bytes  1.9 KB/s
// 0:02 left  1 retry", the rate over the time since the transfer started.
std::string progress_text(const TransferProgress& p, uint64_t now_us);

}  // namespace kestrel
