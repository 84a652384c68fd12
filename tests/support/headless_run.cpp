/*
 * Starts a KestrelProcess, supplies its keys or a descriptor to read them from, then waits for its
 * end and collects status, errors and screen dump in one shared helper.
 */
#include "support/headless_run.h"

#include <signal.h>

#include "support/kestrel_process.h"

namespace kestrel::testing {

namespace {
HeadlessRun finish(KestrelProcess& kestrel, int timeout_ms) {
    HeadlessRun run;
    if (kestrel.wait_for_end(timeout_ms)) {
        run.status = kestrel.status();
    } else {
        // The status stays -1 even if the process ends after this signal.
        kestrel.signal(SIGHUP);  // it writes its screen as it ends
        kestrel.wait_for_end(2000);
    }
    run.error = kestrel.standard_error();
    std::vector<std::string> lines = kestrel.dump();
    if (lines.size() > 25) run.cursor = lines[25];
    lines.resize(25);
    run.rows = lines;
    return run;
}
}  // namespace

HeadlessRun run_headless(const TempDir& dir, const std::vector<std::string>& args,
                         std::string_view keys, int timeout_ms) {
    KestrelProcess kestrel(dir, args);
    kestrel.type(keys);
    kestrel.end_input();
    return finish(kestrel, timeout_ms);
}

HeadlessRun run_headless_on(const TempDir& dir, const std::vector<std::string>& args, int keys_fd,
                            int timeout_ms) {
    KestrelProcess kestrel(dir, args, keys_fd);
    return finish(kestrel, timeout_ms);
}

std::string test_program(const std::string& name) {
    return std::string(KESTREL_SOURCE_DIR) + "/tests/programs/" + name;
}

}  // namespace kestrel::testing
