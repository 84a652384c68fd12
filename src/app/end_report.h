#pragma once
// The line kestrel writes to standard error once the user's terminal is given back, when what
// ended the run is worth knowing: the program or host behind a line that ended it by hanging
// up (with the last rows it left on the screen first when it failed), a wait for a key that no
// key could end, or a setup file that could not be read.

#include <cstddef>
#include <string>

#include "core/program.h"
#include "platform/screen.h"

namespace kestrel {

constexpr size_t kShownRows = 4;

// "kestrel: exec:vim ended with status 0"; for a non-zero status the screen's last non-blank
// rows (at most kShownRows of rows 0-23) come first, one line each.
std::string hangup_report(const std::string& spec, const std::string& ending, int status,
                          const Screen& screen);

// "kestrel: standard input ended while kestrel waited for a key ...": a key wait that nothing
// else could end ended the run; `prompt` (the text of the cursor's row) says which.
std::string ended_key_wait_report(bool at_start_up, const std::string& prompt);

// "kestrel: the setup file NAME ...": why it could not be read, or empty when it could (or
// was not there at all).
std::string setup_file_report(const std::string& name, SetupOpen opened, DosError error,
                              bool read_failed);

}  // namespace kestrel
