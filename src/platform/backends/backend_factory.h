#pragma once
// Lines and printers as the command line names them.
//
// A line: a device path (`/dev/ttyUSB0`, any termios device), `exec:COMMAND` (a program on a
// pty), `tcp:HOST:PORT` (raw bytes), `telnet:HOST:PORT`, or `none`. A printer: a PATH to append
// to, `|COMMAND` to pipe to, or `none`. A specification that is malformed or names something
// that cannot be opened is a BackendError with a message for the user.

#include <memory>
#include <string>

#include "platform/backends/backend_error.h"
#include "platform/console_grammar.h"
#include "platform/line_backend.h"
#include "platform/printer_backend.h"
#include "platform/serial_device.h"

namespace kestrel {

enum class LineKind { None, Device, Program, Tcp, Telnet };

struct LineOptions {
    std::string term = "z100bw";  // TERM for programs on a pty, the terminal type for telnet
    DeviceSettings device;        // kestrel's own settings of a serial device
    ConsoleGrammar console = ConsoleGrammar::ansi;  // what programs on a pty are told of
};

// The kind of line a specification names; throws BackendError when it names none, or a host
// without HOST:PORT or with a port outside 1-65535.
LineKind line_kind(const std::string& spec);

std::unique_ptr<LineBackend> make_line_backend(const std::string& spec, const LineOptions& options);
std::unique_ptr<PrinterBackend> make_printer_backend(const std::string& spec);

}  // namespace kestrel
