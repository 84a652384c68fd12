#pragma once
// The script of a session (script_run.h): started by --script or a profile at the start, by
// Ctrl Alt L from the scripts folder, or by a key message's ~[NAME]; one at a time, a new one
// ending the one before. It shows its texts and errors on the row below the status line; with
// no screen they go to standard error.

#include <memory>
#include <string>
#include <vector>

#include "app/line_log.h"
#include "app/line_status_row.h"
#include "app/script_run.h"
#include "core/program.h"
#include "platform/line_tap.h"
#include "platform/machine.h"

namespace kestrel {

// An event source and a tap of the line for the whole session, which hand their turns to the
// script that runs.
class SessionScripts final : public EventSource, public LineTap {
  public:
    // `log`: the log of the line that the scripts' log() writes to too; nullptr for none.
    SessionScripts(Machine& machine, Program& program, LineStatusRow& row, LineLog* log,
                   bool headless);
    SessionScripts(const SessionScripts&) = delete;
    SessionScripts& operator=(const SessionScripts&) = delete;

    // Starts `file` in place of the script that runs; `ends_run`: its end ends the run, with
    // its status (a run with no screen that --script or a profile started it for).
    void start(const std::string& file, std::vector<std::string> args, bool ends_run);
    bool running() const { return run_ && !run_->ended(); }
    // The errors of the session's scripts, for standard error once the screen is given back
    // (with a screen; without one they were written at once).
    const std::string& errors() const { return errors_; }

    int watch(pollfd*, int) override { return 0; }
    uint64_t deadline_us() const override { return run_ ? run_->deadline_us() : kForever; }
    void service(const pollfd* fds, int count, uint64_t now_us) override {
        if (run_) run_->service(fds, count, now_us);
    }
    void received(const uint8_t* data, size_t n, uint64_t at_us) override {
        if (run_) run_->received(data, n, at_us);
    }
    void sent(const uint8_t*, size_t, uint64_t) override {}

  private:
    void show(std::string_view text);

    Machine& machine_;
    Program& program_;
    LineStatusRow& row_;
    LineLog* log_;
    bool headless_;
    std::unique_ptr<ScriptRun> run_;
    std::string errors_;
};

}  // namespace kestrel
