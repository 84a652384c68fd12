#pragma once
// The text of the row below the status line on the user's terminal (or of the strip under a
// window's picture): what each serial port is wired to and, for a port whose far end has hung
// up and which stays closed, what ended and that a typed key opens it again. It follows the
// ports as the machine serves them.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/machine.h"

namespace kestrel {

class LineStatusRow final : public EventSource {
  public:
    using Show = std::function<void(std::string_view)>;
    // `show` gets the text at once and whenever it changes.
    LineStatusRow(Machine& machine, Show show, std::string j1_spec, std::string j2_spec);

    // The row's text for the ports' present state.
    std::string text();

    int watch(pollfd*, int) override { return 0; }
    // Due at once when a port has hung up or opened again since the row was last made, so that
    // the row follows even when nothing else wakes the machine.
    uint64_t deadline_us() const override;
    void service(const pollfd* fds, int count, uint64_t now_us) override;

  private:
    bool hung_up(PortId id) const { return machine_.port(id).hung_up_reported(); }

    Machine& machine_;
    Show show_;
    std::array<std::string, 2> specs_;
    std::string shown_;
    std::array<bool, 2> shown_hung_up_{};
};

}  // namespace kestrel
