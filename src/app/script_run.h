#pragma once
// A script of kestrel's own (Lua 5.4) that drives a session as a person at the keyboard would:
// it types keys into the keyboard queue, reads the console's screen, waits for texts from the
// line, starts the program's transfers through their dialogues and sets the line's modem lines.
//
// The script is a coroutine that the machine's waits resume: the run is an event source of the
// poll environment, and each wait of the program that serves the devices lets the script go on
// for a moment, so that a script never holds the main loop, the screen or the line. A function
// that waits (expect, sleep, send while the queue is full, a transfer) yields until what it waits
// for has come; a script that computes without end is made to yield every few thousand
// instructions by a count hook, so that EXIT, a stop signal or a hangup still end the run at
// once (its end destroys the script wherever it stands). Everything runs on the program's
// thread: the script sees the screen and the queue as they stand between two of the program's
// steps, and waits run on the machine's clock.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol.h"
#include "platform/environment.h"
#include "platform/line_tap.h"
#include "platform/machine.h"

struct lua_State;
struct lua_Debug;

namespace kestrel {

// What a script reaches beyond the machine, given by the session that runs it.
struct ScriptSeams {
    // Shows a text of the script (log(), an error) on the row below the status line.
    std::function<void(std::string_view)> show;
    // Writes a text of the script to the log of the line, where there is one.
    std::function<void(std::string_view)> log;
    // Tells the person of the script's error (its file and line first): standard error.
    std::function<void(std::string_view)> error;
    // The protocol of the program's transfers, and a change of it for the next transfer.
    std::function<Protocol()> protocol;
    std::function<void(Protocol)> choose_protocol;
    // The script has ended: 0 when it returned, its exit() status, 1 after an error.
    std::function<void(int status)> ended;
};

class ScriptRun final : public EventSource, public LineTap {
  public:
    // The received bytes that expect() looks through, at most: older ones are dropped.
    static constexpr size_t kMaxUnread = 64 * 1024;
    // How many Lua instructions a script runs before it lets the machine go on.
    static constexpr int kSliceInstructions = 20000;
    // The longest a script may run where it cannot yield (script_run.cpp, count_hook).
    static constexpr std::chrono::milliseconds kLongestSlice{500};

    // Loads `file` (its errors are reported as a run's are, and the run ends at once) and
    // starts it at the machine's next wait; `args` are the script's `arg` table (arg[0] is
    // the file).
    ScriptRun(Machine& machine, ScriptSeams seams, std::string file, std::vector<std::string> args);
    ~ScriptRun() override;
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    bool ended() const { return ended_; }
    const std::string& file() const { return file_; }

    int watch(pollfd*, int) override { return 0; }
    // Now while the script can go on, the end of its sleep or time-out, else never.
    uint64_t deadline_us() const override;
    void service(const pollfd* fds, int count, uint64_t now_us) override;

    void received(const uint8_t* data, size_t n, uint64_t at_us) override;
    void sent(const uint8_t*, size_t, uint64_t) override {}

    // The requests of the script's functions (script_api.cpp): each sets what the script waits
    // for, and the function then yields.
    void request_keys(std::string keys);
    void request_sleep(uint64_t us);
    void request_expect(std::vector<std::string> texts, bool plain,
                        std::optional<uint64_t> timeout_us);
    // The transfer starts once the program is idle in its main loop: then `protocol` is put in
    // force, and `keys` open the dialogue and answer it.
    void request_transfer(Protocol protocol, std::string keys);
    void request_exit(int status);

    Machine& machine() { return machine_; }
    ScriptSeams& seams() { return seams_; }
    // The coroutine the script runs in: only there may its functions wait.
    lua_State* script_thread() const { return thread_; }
    // A text of the script for the person: the 26th row and the log.
    void say(std::string_view text);

  private:
    enum class Wait : uint8_t { Ready, Keys, Sleep, Expect, Transfer, Ended };

    void resume(int results);
    void finish(int status);
    void report_error(const std::string& message);
    void type_pending();
    void type(std::string keys);
    bool keys_typed() const;
    bool expect_done(uint64_t now_us);
    bool transfer_done();
    static void count_hook(lua_State* L, lua_Debug* ar);

    Machine& machine_;
    ScriptSeams seams_;
    std::string file_;
    lua_State* state_ = nullptr;
    lua_State* thread_ = nullptr;
    bool ended_ = false;
    std::chrono::steady_clock::time_point resumed_at_;
    std::optional<int> exit_status_;

    Wait wait_ = Wait::Ready;
    std::string pending_keys_;
    size_t typed_ = 0;
    uint64_t wake_us_ = kForever;
    std::string unread_;
    bool unread_grown_ = false;  // bytes came, or a new expect asks, since the last look
    std::vector<std::string> expected_;
    bool expected_plain_ = false;
    Protocol transfer_protocol_ = Protocol::xmodem;
    bool transfer_started_ = false;  // its keys have been given
    std::string transcript_;
};

}  // namespace kestrel
