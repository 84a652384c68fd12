#pragma once
// One run of kestrel: the backends the command line names, the machine, the front end and the
// program, put together and run until the program ends.

#include "app/options.h"

namespace kestrel {

#include <string>

// Returns the exit status of the run. When the person chose a profile in the phone book, the
// run ends and `next_profile` (if given) is its name, for the caller to start.
int run_session(const Options& options, std::string* next_profile = nullptr);

}  // namespace kestrel
