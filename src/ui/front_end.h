#pragma once
// What the person sees of the machine and how their keys reach it: the user's terminal, a
// window, no screen at all. A front end reads the console's screen (and the graphics plane)
// and feeds the console's keyboard queue; the program never knows which one serves it. A view
// of the front end's own (a scrollback, a monitor of the line) draws over the program's screen
// and never changes it.
//
// Each front end is an event source of the poll environment: its own descriptors and, when it
// has a signal catcher, the catcher's, whose stop signals end the run.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/poll_environment.h"
#include "platform/transfer_progress.h"
#include "ui/key_table.h"
#include "ui/line_monitor.h"

namespace kestrel {

class SignalCatcher;

class FrontEnd : public EventSource {
  public:
    // Called when the person or the system asks the program to end, as EXIT answered with Y
    // does: with the stop signal (SIGHUP too when the terminal hangs up), 0 when the person
    // closed the front end (the window). The owner asks the machine to end.
    using EndRequest = std::function<void(int signal)>;
    void on_end_request(EndRequest handler) { on_end_request_ = std::move(handler); }
    // Called with each of kestrel's own keys (key_table.h) in its turn among the typed keys.
    using OwnKeyHandler = std::function<void(OwnKey key)>;
    void on_own_key(OwnKeyHandler handler) { on_own_key_ = std::move(handler); }
    // Called with each decoded key (own keys too) before it goes on; a key it returns true for
    // goes no further (a pop-up of kestrel's own that reads the keys while it is open).
    using KeyFilter = std::function<bool(char key)>;
    void filter_keys(KeyFilter filter) { key_filter_ = std::move(filter); }
    // While held, the row below the status line stays in sight: on a terminal without that row
    // it stands over the 24th row (a pop-up of kestrel's own on it waits for a key).
    void hold_status(bool held) { status_held_ = held; }

    // The monitor of the line, which a key of kestrel's view (Ctrl Alt H, view_keys.h) shows in
    // place of the screen and takes away again; without one the key does nothing.
    void set_line_monitor(std::unique_ptr<LineMonitor> monitor) { monitor_ = std::move(monitor); }

    // The row under the status line: what the lines are wired to.
    virtual void set_status(std::string_view text) = 0;
    // While a file moves, that row shows its name, the bytes so far and the rate instead.
    virtual void show_progress(const TransferProgress* progress) = 0;

    // The wait the poll environment blocks through while this front end serves, for events
    // that come through no descriptor (PollEnvironment::set_descriptor_wait); nullptr: ppoll().
    virtual DescriptorWait* event_wait() { return nullptr; }
    // The program has ended and the front end serves no more waits: it gives back what it took
    // (the terminal) and closes what it opened (the window). Returns what the person is told of
    // how it ended (its display lost, say), empty when nothing. Stop signals are still noted,
    // and ignored, until the front end is destroyed.
    virtual std::string end() { return {}; }

    int watch(pollfd* fds, int max) final;
    void service(const pollfd* fds, int count, uint64_t now_us) final;

  protected:
    // `signals`: the catcher whose stop signals end the run; nullptr for none (the tests).
    explicit FrontEnd(SignalCatcher* signals) : signals_(signals) {}

    // The front end's own descriptors, as EventSource::watch() and service() have them.
    virtual int watch_own(pollfd* fds, int max) = 0;
    virtual void serve(const pollfd* fds, int count, uint64_t now_us) = 0;
    // The terminal the front end draws on was resized or taken again: it redraws everything.
    virtual void resized() {}

    void ask_to_end(int signal) {
        if (on_end_request_) on_end_request_(signal);
    }
    const OwnKeyHandler& own_key_handler() const { return on_own_key_; }
    const KeyFilter& key_filter() const { return key_filter_; }
    bool status_held() const { return status_held_; }

    // The monitor while it is shown in place of the screen, else nullptr.
    LineMonitor* shown_monitor() const { return monitor_shown_ ? monitor_.get() : nullptr; }
    // Shows the monitor, or the screen again; false when there is no monitor to show.
    bool toggle_line_monitor() {
        if (!monitor_) return false;
        monitor_shown_ = !monitor_shown_;
        return true;
    }

  private:
    SignalCatcher* signals_;
    EndRequest on_end_request_;
    OwnKeyHandler on_own_key_;
    std::unique_ptr<LineMonitor> monitor_;
    bool monitor_shown_ = false;
    KeyFilter key_filter_;
    bool status_held_ = false;
};

}  // namespace kestrel
