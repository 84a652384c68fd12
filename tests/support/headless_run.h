#pragma once
// The built kestrel run headless (--ui none) as a user would script it: in a directory of its
// own as the working directory, keys on standard input, the screen dumped when it ends.

#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace kestrel::testing {

struct HeadlessRun {
    int status = -1;                // exit status; -1 when it had to be stopped
    std::vector<std::string> rows;  // the 25 rows of the screen dump (blank without one)
    std::string cursor;             // its cursor line, "cursor ROW COL"
    std::string error;              // all it wrote to standard error
};

// Runs kestrel with `args` plus --ui none and --dump-screen in `dir`, `keys` being all of
// standard input. A run that has not ended within `timeout_ms` is hung up.
HeadlessRun run_headless(const TempDir& dir, const std::vector<std::string>& args,
                         std::string_view keys = {}, int timeout_ms = 20000);
// The same with standard input read from `keys_fd` (a pipe or FIFO that others write to).
HeadlessRun run_headless_on(const TempDir& dir, const std::vector<std::string>& args, int keys_fd,
                            int timeout_ms = 20000);

// A file of the source tree's tests/programs.
std::string test_program(const std::string& name);

}  // namespace kestrel::testing
