/*
 * Turns the specification strings of the command line into line and printer backends. For a line,
 * line_kind first sorts the string by its prefix and checks it, then make_line_backend cuts the
 * prefix off and hands the rest to the matching class. Printers are told apart directly in
 * make_printer_backend. Nothing is kept between calls, and a string refused here leaves as a
 * BackendError that quotes the form expected.
 */
#include "platform/backends/backend_factory.h"

#include <algorithm>
#include <string_view>

#include "platform/backends/file_printer.h"
#include "platform/backends/pipe_printer.h"
#include "platform/backends/pty_line.h"
#include "platform/backends/tcp_line.h"
#include "platform/backends/telnet_line.h"
#include "platform/backends/termios_line.h"
#include "platform/memory_backends.h"

namespace kestrel {

namespace {
constexpr std::string_view kExec = "exec:";
constexpr std::string_view kTcp = "tcp:";
constexpr std::string_view kTelnet = "telnet:";

// Only the prefix's length is used, so the caller must have matched it already. The result points
// into `spec` and must not outlive it.
std::string_view after(const std::string& spec, std::string_view prefix) {
    return std::string_view(spec).substr(prefix.size());
}

// A port given as a number is one from 1 to 65535; a name (telnet) is the system's to find.
HostPort host_port(const std::string& spec, std::string_view prefix) {
    auto hp = parse_host_port(after(spec, prefix));
    if (!hp) throw BackendError(spec + ": expected " + std::string(prefix) + "HOST:PORT");
    if (hp->port.find_first_not_of("0123456789") == std::string::npos) {
        // Leading zeros are dropped before the length is judged: "00080" becomes "80". For "000"
        // the search finds nothing, min picks the full size, and the empty result is refused as
        // port 0.
        const std::string digits =
            hp->port.substr(std::min(hp->port.find_first_not_of('0'), hp->port.size()));
        // The length test comes first so that stoul sees at most five digits and cannot overflow.
        if (digits.empty() || digits.size() > 5 || std::stoul(digits) > 65535)
            throw BackendError(spec + ": bad port " + hp->port +
                               " (a port is a number from 1 to 65535)");
    }
    return *hp;
}
}  // namespace

// Prefixes are tested before the slash, since "exec:/bin/sh" holds a slash too and would otherwise
// pass for a device.
LineKind line_kind(const std::string& spec) {
    if (spec == "none") return LineKind::None;
    if (spec.starts_with(kExec)) {
        if (spec.size() == kExec.size())
            throw BackendError("exec: needs a command, as in exec:/bin/sh");
        return LineKind::Program;
    }
    if (spec.starts_with(kTcp)) {
        // Called for its exception alone; make_line_backend parses the string again for the value.
        host_port(spec, kTcp);
        return LineKind::Tcp;
    }
    if (spec.starts_with(kTelnet)) {
        host_port(spec, kTelnet);
        return LineKind::Telnet;
    }
    // A slash anywhere marks a device, so "./ttyS0" is accepted and a bare "ttyS0" is refused.
    if (spec.find('/') != std::string::npos) return LineKind::Device;
    throw BackendError("'" + spec +
                       "' is no line: give a device path, exec:COMMAND, tcp:HOST:PORT, "
                       "telnet:HOST:PORT or none");
}

std::unique_ptr<LineBackend> make_line_backend(const std::string& spec,
                                               const LineOptions& options) {
    switch (line_kind(spec)) {
        case LineKind::None:
            return std::make_unique<NullLine>();
        case LineKind::Device:
            return std::make_unique<TermiosLine>(spec, options.device);
        case LineKind::Program:
            // Started once the program's start-up is over, so that what it prints first (a
            // shell's prompt) is not thrown away with what waited on the line before.
            return std::make_unique<PtyLine>(std::string(after(spec, kExec)), options.term,
                                             PtyLine::Start::Later, options.console);
        case LineKind::Tcp:
            return std::make_unique<TcpLine>(host_port(spec, kTcp));
        case LineKind::Telnet:
            return std::make_unique<TelnetLine>(host_port(spec, kTelnet), options.term);
    }
    return nullptr;
}

std::unique_ptr<PrinterBackend> make_printer_backend(const std::string& spec) {
    if (spec == "none") return std::make_unique<NullPrinter>();
    if (spec.starts_with('|')) {
        if (spec.size() == 1) throw BackendError("|: needs a command, as in '|lpr'");
        return std::make_unique<PipePrinter>(spec.substr(1));
    }
    // Any other text is taken as a path: "lpr" without the bar means a file of that name.
    if (spec.empty()) throw BackendError("the printer needs a path, '|COMMAND' or none");
    return std::make_unique<FilePrinter>(spec);
}

}  // namespace kestrel
