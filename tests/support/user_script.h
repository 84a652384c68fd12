#pragma once
// A user at the keyboard of the whole program on a pty: steps taken one by one, each once its
// condition holds, checked after every wait of the program.

#include <poll.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_machine.h"

namespace kestrel::testing {

class UserScript {
  public:
    explicit UserScript(PtyMachine& m) : m_(m), start_us_(m.clock.now_us()) {
        m_.machine.set_transcript(&m_.transcript);
        m_.env.after_wait = [this] { step(); };
    }
    void then(std::function<bool()> when, std::function<void()> act) {
        steps_.push_back({std::move(when), std::move(act)});
    }
    // The shell waits at its prompt "$ " and nothing has moved on the line for a while.
    bool at_prompt() {
        const std::string row = cursor_row_text();
        return quiet_for_ms(300) && row.size() >= 2 && row.compare(row.size() - 2, 2, "$ ") == 0;
    }
    bool quiet_for_ms(uint64_t ms) const {
        return m_.clock.now_us() - last_activity_us_ >= ms * 1000;
    }
    bool after_ms(uint64_t ms) const { return m_.clock.now_us() - start_us_ >= ms * 1000; }
    bool printed(std::string_view text) const {
        return m_.transcript.find(text) != std::string::npos;
    }
    // The transfer has ended: completed, saved or abandoned.
    bool transfer_ended() const {
        return printed("Transmission completed") || printed("Keyboard now in control.") ||
               printed("Partial file saved");
    }
    size_t done() const { return next_; }

  private:
    struct Step {
        std::function<bool()> when;
        std::function<void()> act;
    };
    std::string cursor_row_text() const {
        const Screen& s = m_.machine.console().screen();
        std::string row;
        for (int c = 0; c < s.cursor_col && c < Screen::kCols; ++c)
            row += static_cast<char>(s.cell(s.cursor_row, c).ch);
        return row;
    }
    void step() {
        const SerialPort& port = m_.machine.port(PortId::J2);
        pollfd p{m_.pty.fd(), POLLIN, 0};
        const bool pending = poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
        const size_t moved = m_.j2.received.size() + m_.j2.sent.size();
        if (pending || port.rx_count() > 0 || port.staged_bytes() > 0 || moved != moved_) {
            last_activity_us_ = m_.clock.now_us();
            moved_ = moved;
        }
        if (next_ < steps_.size() && steps_[next_].when()) steps_[next_++].act();
    }

    PtyMachine& m_;
    uint64_t start_us_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    uint64_t last_activity_us_ = 0;
    size_t moved_ = 0;
};

// An interactive shell in `dir` whose prompt is "$ ", whoever runs the tests.
inline std::string shell_in(const std::string& dir) {
    return "cd " + dir + " && PS1='$ ' exec sh";
}

}  // namespace kestrel::testing
