#pragma once
// The built kestrel running headless (--ui none) beside the test, as a user at a keyboard has
// it: keys typed on its standard input whenever the test likes, signals sent to it, its end
// awaited for a bounded time, its memory use and standard error read.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace kestrel::testing {

class KestrelProcess {
  public:
    // Starts kestrel with `args` plus --ui none and --dump-screen in `dir`, which is its
    // working directory. Its standard input is a pipe that type() writes to, or `keys_fd` (a
    // pipe or FIFO that others write to).
    KestrelProcess(const TempDir& dir, const std::vector<std::string>& args, int keys_fd = -1);
    // Stops a kestrel that is still running (SIGKILL).
    ~KestrelProcess();
    KestrelProcess(const KestrelProcess&) = delete;
    KestrelProcess& operator=(const KestrelProcess&) = delete;

    // Writes keys to standard input; a block larger than the pipe holds is written by a thread
    // of its own, as far as kestrel takes it.
    void type(std::string_view keys);
    void end_input();
    // Bytes kestrel has not taken from its standard input yet.
    size_t keys_waiting() const;
    void signal(int sig) const;

    // Waits at most `timeout_ms` for kestrel to end; true when it has.
    bool wait_for_end(int timeout_ms);
    // Like wait_for_end, and the milliseconds it took: -1 when it did not end.
    long ms_to_end(int timeout_ms);
    int status() const { return status_; }  // exit status once ended

    pid_t pid() const { return pid_; }
    // The resident memory of the running kestrel, in kilobytes.
    long rss_kb() const;
    std::string standard_error() const;
    // The screen dump written at the end: its lines (the rows, then the cursor's line), and
    // just the 25 rows (blank rows without a dump).
    std::vector<std::string> dump() const;
    std::vector<std::string> screen() const;

  private:
    const TempDir& dir_;
    pid_t pid_ = -1;
    int input_ = -1;
    int status_ = -1;
    std::thread feeder_;
};

}  // namespace kestrel::testing
