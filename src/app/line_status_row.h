#pragma once
// The text of the row below the status line on the user's terminal (or of the strip under a
// window's picture): what each serial port is wired to; for a serial device with modem lines
// their levels (DTR, RTS, CTS, DSR, DCD, RI: "+" raised, "-" dropped), for one that has vanished
// the name it is awaited under; for a port whose far end has hung up and which stays closed,
// what ended and that a typed key opens it again; and, first, for a few seconds a notice about a
// port (a key of kestrel's own that its line cannot follow), then, once the line's log cannot be
// written, why. It follows the ports and the log as the machine serves them.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/line_log.h"
#include "platform/environment.h"
#include "platform/machine.h"

namespace kestrel {

class LineStatusRow final : public EventSource {
  public:
    static constexpr uint64_t kNoticeUs = 5000000;

    using Show = std::function<void(std::string_view)>;
    // `show` gets the text at once and whenever it changes.
    LineStatusRow(Machine& machine, Show show, std::string j1_spec, std::string j2_spec);

    // The log whose failure the row tells first; nullptr for none.
    void follow_log(const LineLog* log);

    // The row's text for the ports' present state.
    std::string text();
    // Shows `text` for the port, at the start of the row, for kNoticeUs from `now_us`.
    void notice(PortId id, std::string text, uint64_t now_us);
    const std::string& spec(PortId id) const { return specs_[static_cast<int>(id)]; }
    // The profile of the run, named after "kestrel" on the row.
    void set_profile(std::string name);
    // A text of kestrel's own (the phone book) in place of the row while it is not empty.
    void set_cover(std::string text, uint64_t now_us);

    int watch(pollfd*, int) override { return 0; }
    // Due at once when a port has hung up, opened again or changed its modem lines since the row
    // was last made, so that the row follows even when nothing else wakes the machine; and when
    // a notice is over.
    uint64_t deadline_us() const override;
    void service(const pollfd* fds, int count, uint64_t now_us) override;

  private:
    struct PortState {
        bool hung_up = false;
        uint32_t device_changes = 0;
        friend bool operator==(const PortState&, const PortState&) = default;
    };
    PortState state(PortId id) const;

    Machine& machine_;
    Show show_;
    std::array<std::string, 2> specs_;
    std::string shown_;
    std::array<PortState, 2> shown_state_{};
    std::array<std::string, 2> notices_;
    std::string profile_;
    std::string cover_;
    uint64_t notice_until_us_ = 0;  // 0: no notice shown
    const LineLog* log_ = nullptr;
    uint32_t shown_log_failures_ = 0;
};

}  // namespace kestrel
