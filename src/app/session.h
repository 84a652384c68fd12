#pragma once
// One run of kestrel: the backends the command line names, the machine, the front end and the
// program, put together and run until the program ends.

#include "app/options.h"

namespace kestrel {

// Returns the exit status of the run.
int run_session(const Options& options);

}  // namespace kestrel
