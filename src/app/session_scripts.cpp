/*
 * Connects a script run to the session through a set of callbacks, the seams: its texts go to the
 * status row or standard error, its notes to the log, its protocol choice to the program, and its
 * end to the machine.
 */
#include "app/session_scripts.h"

#include <cstdio>

namespace kestrel {

SessionScripts::SessionScripts(Machine& machine, Program& program, LineStatusRow& row, LineLog* log,
                               bool headless)
    : machine_(machine), program_(program), row_(row), log_(log), headless_(headless) {}

void SessionScripts::show(std::string_view text) {
    if (headless_) {
        std::fprintf(stderr, "kestrel: %.*s\n", static_cast<int>(text.size()), text.data());
        return;
    }
    // A line device port other than J1 counts as J2, so the notice always has a port to appear
    // under.
    const SerialPort* port = machine_.line_device_port();
    const PortId id = port == &machine_.port(PortId::J1) ? PortId::J1 : PortId::J2;
    row_.notice(id, std::string(text), machine_.clock().now_us());
}

void SessionScripts::start(const std::string& file, std::vector<std::string> args, bool ends_run) {
    // The old run is destroyed first; assigning the new one alone would leave both alive while the
    // new one is made.
    run_.reset();
    ScriptSeams seams;
    seams.show = [this](std::string_view text) { show(text); };
    seams.log = [this](std::string_view text) {
        if (log_) log_->note(text, machine_.clock().now_us());
    };
    seams.error = [this](std::string_view text) {
        if (!headless_) errors_ += "kestrel: script " + std::string(text) + "\n";
    };
    seams.protocol = [this] { return program_.record().protocol(); };
    seams.choose_protocol = [this](Protocol p) {
        program_.record().choose_protocol(p);
        program_.apply_protocol();
    };
    // `file` is captured by value because the callback can run long after the caller's string is
    // gone.
    seams.ended = [this, file, ends_run](int status) {
        machine_.keyboard().set_typist(false);
        if (ends_run) {
            machine_.request_exit(status);
        } else if (status != 0) {
            show("script " + file + " ended with status " + std::to_string(status));
        }
    };
    // Set before the run is made, so that a script ending while it is made still leaves the typist
    // off.
    machine_.keyboard().set_typist(true);
    run_ = std::make_unique<ScriptRun>(machine_, std::move(seams), file, std::move(args));
}

}  // namespace kestrel
