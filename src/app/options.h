#pragma once
// The command line: `kestrel [options] [SETUP-FILE]`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/log_options.h"
#include "core/line_choices.h"
#include "core/protocol.h"
#include "platform/machine.h"
#include "platform/serial_device.h"
#include "ui/window/window_frame.h"

namespace kestrel {

// What a port does when its far end hangs up: end kestrel with the program's exit status, or
// stay with the port closed until a typed key opens it again.
enum class HangupPolicy { Exit, Stay };
enum class UiKind { Tty, Window, None, Web };

struct LineChoice {
    std::string spec;
    HangupPolicy hangup = HangupPolicy::Stay;
};

struct DriveMapping {
    char letter;  // upper case
    std::string directory;
};

struct Options {
    std::string setup_file;  // empty: the default name
    LineChoice j1;
    LineChoice j2;
    std::string term;
    // The console's grammar (--ansi on: the ANSI mode; off: the strict Z19).
    ConsoleGrammar console_grammar = ConsoleGrammar::ansi;
    std::string printer;
    MachineType machine = MachineType::Z100;
    std::vector<DriveMapping> drives;
    uint32_t delay_unit_ms = 100;
    UiKind ui = UiKind::Tty;
    ScreenColour colour = ScreenColour::White;  // of the window or the page
    // The web front end's address (ADDR:PORT, empty: the loopback and a free port) and its TLS
    // certificate and key (both empty: no TLS).
    std::string listen;
    std::string tls_cert;
    std::string tls_key;
    std::string dump_screen;      // empty: none
    uint32_t scrollback = 10000;  // rows kept of those that scroll off the top
    // The file transfer protocol for this run, over the
    // setup file's; none: the setup file's.
    std::optional<Protocol> protocol;
    // The rate and character format of a serial device for this run, over the setup file's
    // (--baud, --data, --parity, --stop), and kestrel's own settings of the device (a rate the
    // program does not offer, --flow, --dtr, --rts, --pulse).
    StartLine line;
    DeviceSettings device;
    // The commands of the protocol program (--protocol program): empty when not given.
    std::string send_cmd;
    std::string receive_cmd;
    LogOptions log;  // the line's log
    // The profile of the configuration file this run started (empty: none), the names of all
    // of them for the phone book, and whether the phone book opens at the start.
    std::string profile;
    std::vector<std::string> profiles;
    bool phone_book = false;
    // kestrel's own: the script to run (--script FILE [ARGS], a profile's script) and its
    // arguments, and the folder of the scripts that Ctrl Alt L offers (the configuration
    // file's folder's scripts/).
    std::string script;
    std::vector<std::string> script_args;
    std::string scripts_dir;
};

// What the defaults depend on outside the command line.
struct OptionDefaults {
    std::string login_shell;
    std::function<bool(const std::string&)> terminfo_has;
    bool interactive = false;      // standard input and output are terminals
    bool output_terminal = false;  // standard output is a terminal
    bool input_terminal = false;   // standard input is a terminal
    bool display = false;          // DISPLAY or WAYLAND_DISPLAY names a desktop to open windows on
};
OptionDefaults system_option_defaults();

// The value of --drive (X=DIR, an existing directory, not C); throws std::runtime_error with
// the message for the user.
DriveMapping drive_mapping(const std::string& text);

struct CommandLine {
    Options options;
    bool run = true;  // false: print `output` and `error`, then exit with `exit_code`
    int exit_code = 0;
    std::string output;  // for standard output: help, version
    std::string error;   // for standard error (with `run`: a notice before the run)
    // The options of this command line that a start of another profile from the phone book
    // keeps (the configuration file, the front end, the printer, the drives, ...): the
    // arguments to give parse_command_line with --profile NAME after them.
    std::vector<std::string> kept_arguments;
};

CommandLine parse_command_line(int argc, const char* const* argv, const OptionDefaults& defaults);

}  // namespace kestrel
