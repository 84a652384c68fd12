#pragma once
// The line kestrel writes to standard error once the user's terminal is given back, when what
// ended the run is worth knowing: the program or host behind a line that ended it by hanging
// up (with the last rows it left on the screen first when it failed), a wait for a key that no
// key could end, a setup file that could not be read or was not taken as it stands, or the
// note the program left on how a transfer or file dialogue ended.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/program.h"
#include "platform/screen.h"
#include "setup/setup.h"

namespace kestrel {

constexpr size_t kShownRows = 4;

// "kestrel: exec:vim ended with status 0"; for a non-zero status the screen's last non-blank
// rows (at most kShownRows of rows 0-23) come first, one line each.
std::string hangup_report(const std::string& spec, const std::string& ending, int status,
                          const Screen& screen);

// "kestrel: the setup file NAME ...": why it could not be read, that it held no setup record,
// or that it had an older layout; empty when it was loaded as it stands (or was not there).
std::string setup_file_report(const SetupFileState& setup);

// "kestrel: cannot create R:OUT.TXT: read-only directory /srv/in", the note the row under the
// status line showed last (transfer_progress.h), or empty when there is none.
std::string note_report(std::string_view note);

// "kestrel: standard input ended while kestrel waited for a key ...": a key wait that nothing
// else could end ended the run; `prompt` (the text of the cursor's row) says which.
std::string ended_key_wait_report(bool at_start_up, const std::string& prompt);

}  // namespace kestrel
