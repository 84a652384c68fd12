/*
 * Turns argv, the configuration file and a few facts about the terminal into one checked
 * CommandLine. parse_command_line lets CLI11 fill an Options object and a set of plain strings,
 * reads the profile book, lays the profile's values under what the command line gave, and only
 * then checks and converts the strings. That order matters: profile values have to be in before
 * the checks, and both serial lines have to be known before the device settings are weighed. The
 * helpers report bad input by throwing UsageError, which parse_command_line turns into a message
 * and exit code 2. The login shell, the terminfo lookup and the terminal tests come in through
 * OptionDefaults, which system_option_defaults fills from the process.
 */
#include "app/options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/profile_book.h"
#include "app/script_files.h"
#include "app/terminfo_lookup.h"
#include "platform/backends/backend_factory.h"
#include "platform/backends/child_terminfo.h"
#include "platform/backends/login_shell.h"
#include "platform/backends/serial_termios.h"

namespace kestrel {

namespace {

// The names --protocol takes, in the order of the protocol table; `own_only`: those of
// kestrel's own protocols, which have no setup file byte.
std::string protocol_names(std::string_view between, bool own_only = false) {
    std::string list;
    // The separator goes in front of every name but the first, so the same loop serves "a, b" in
    // messages and "a|b" in the help's type name.
    for (const ProtocolInfo& p : kProtocols)
        if (!own_only || !p.setup_byte)
            list += (list.empty() ? "" : std::string(between)) + std::string(p.cli_name);
    return list;
}

// Marks errors in what the user typed or configured, so that parse_command_line can catch them
// apart from other runtime errors. The type is local to this file: a caller of drive_mapping
// elsewhere can catch it only as std::runtime_error or a base of that.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr const char kDefaultTerm[] = "z100bw";
// Handed over in result.error although the run goes ahead, so text in that field does not by
// itself mean failure. The run flag and the exit code tell that.
constexpr const char kHeadlessNotice[] =
    "kestrel: standard output is not a terminal, so kestrel runs headless (--ui none): the\n"
    "bytes of standard input are the keys as they stand, and kestrel ends with EXIT (ESC E,\n"
    "then Y) or when the program on the line ends.\n";

// Makes a path independent of later changes of the working directory. With /work as the current
// directory, "logs/../out.prn" becomes "/work/out.prn". The tidying is done on the text alone,
// without following links, and the file need not exist. If the current directory cannot be had,
// the path comes back as it was given.
std::string absolute(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// Pairs a port's spec with what happens when its far end hangs up. An empty hangup means the user
// left it open, and then the kind decides: "exec:sh" gets Exit, a device path or "none" gets Stay.
// Any other text than "exit" also gives Stay, so the caller must have checked the word beforehand.
LineChoice line_choice(const std::string& option, const std::string& spec,
                       const std::string& hangup) {
    LineKind kind;
    try {
        kind = line_kind(spec);
    } catch (const BackendError& e) {
        // The option's name is put in front because the same check serves both ports, and the
        // backend's own message cannot tell which one was meant.
        throw UsageError(option + ": " + e.what());
    }
    LineChoice c{spec, HangupPolicy::Stay};
    if (hangup == "exit")
        c.hangup = HangupPolicy::Exit;
    else if (hangup.empty() && kind != LineKind::Device && kind != LineKind::None)
        c.hangup = HangupPolicy::Exit;
    return c;
}

}  // namespace

// Splits "a=floppy" into the letter A and the directory "floppy", then makes the directory
// absolute. The length test comes first, so text[1] is there to be read, and "A=" with no
// directory is refused. It throws UsageError for a bad form, for drive C and for a path that is
// not a directory.
DriveMapping drive_mapping(const std::string& text) {
    if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        throw UsageError("--drive: expected X=DIR, as in --drive A=floppy, not '" + text + "'");
    }
    // The cast to unsigned char is needed because toupper, like isalpha above, is undefined for
    // negative char values. Upper-casing here also lets the caller find a drive given twice by
    // comparing letters alone.
    DriveMapping d{static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))),
                   text.substr(2)};
    if (d.letter == 'C')
        throw UsageError("--drive: drive C is the working directory; choose another letter");
    std::error_code ec;
    // The error_code form makes a path that cannot be examined count as no directory, instead of
    // throwing a filesystem exception that the usage handlers would not catch.
    if (!std::filesystem::is_directory(d.directory, ec)) {
        throw UsageError("--drive: " + d.directory + " is not a directory");
    }
    d.directory = absolute(d.directory);
    return d;
}

namespace {

// Returns the value if it is one of the choices and otherwise throws a message built from them,
// such as "--hangup: expected exit or stay, not 'no'". Some callers use the result, others call it
// just for the check and compare the value themselves afterwards.
std::string one_of(const std::string& option, const std::string& value,
                   std::initializer_list<const char*> choices) {
    std::string list;
    for (const char* c : choices) {
        if (value == c) return value;
        list += list.empty() ? c : std::string(" or ") + c;
    }
    throw UsageError(option + ": expected " + list + ", not '" + value + "'");
}

}  // namespace

namespace {

// --baud, --data, --parity, --stop, --flow, --dtr, --rts and --pulse, which only a serial
// device takes.
void device_line_options(Options& o, std::optional<uint32_t> baud, const std::string& data_bits,
                         const std::string& parity, const std::string& stop_bits,
                         const std::string& flow, const std::string& dtr, const std::string& rts,
                         bool pulse) {
    // Finds the first of these settings that was given, in this fixed order. It serves both as the
    // test whether there is anything to do and as the name in the complaint below. An empty
    // string, or an empty optional for the rate, means not given.
    const char* given = baud                 ? "--baud"
                        : !data_bits.empty() ? "--data"
                        : !parity.empty()    ? "--parity"
                        : !stop_bits.empty() ? "--stop"
                        : !flow.empty()      ? "--flow"
                        : !dtr.empty()       ? "--dtr"
                        : !rts.empty()       ? "--rts"
                        : pulse              ? "--pulse"
                                             : nullptr;
    if (!given) return;
    // One serial device on either port is enough. This reads the specs stored in o.j1 and o.j2, so
    // both must be set before the call, and line_choice has by then shown that line_kind accepts
    // them.
    if (line_kind(o.j1.spec) != LineKind::Device && line_kind(o.j2.spec) != LineKind::Device)
        throw UsageError(std::string(given) +
                         ": is for a serial device, and neither --j1 nor --j2 names one");
    StartLine& line = o.line;
    if (baud) {
        line.rate = *baud;
        // The start line gets the rate in every case. A rate for which there is no baud choice is
        // also put in the device options.
        if (!baud_choice_for_rate(*baud)) o.device.rate = *baud;
    }
    if (!data_bits.empty()) line.data_bits = one_of("--data", data_bits, {"7", "8"}) == "8" ? 8 : 7;
    if (!parity.empty()) {
        // After this check the chain below can treat whatever is neither none nor even as odd. The
        // flow setting further down works the same way.
        one_of("--parity", parity, {"none", "even", "odd"});
        line.parity = parity == "none"   ? LineParity::None
                      : parity == "even" ? LineParity::Even
                                         : LineParity::Odd;
    }
    if (!stop_bits.empty()) line.stop_bits = one_of("--stop", stop_bits, {"1", "2"}) == "2" ? 2 : 1;
    if (!flow.empty()) {
        one_of("--flow", flow, {"none", "xonxoff", "rtscts"});
        o.device.flow = flow == "none"      ? DeviceFlow::None
                        : flow == "xonxoff" ? DeviceFlow::XonXoff
                                            : DeviceFlow::RtsCts;
    }
    // DTR and RTS are written only when given, so a setting left out stays distinct from "off" and
    // keeps what the device options already hold.
    if (!dtr.empty()) o.device.dtr = one_of("--dtr", dtr, {"on", "off"}) == "on";
    if (!rts.empty()) o.device.rts = one_of("--rts", rts, {"on", "off"}) == "on";
}

}  // namespace

namespace {

// What --list prints: each profile's name and its lines.
std::string profile_list(const ProfileBook& book, const std::string& login_shell) {
    // The longest name sets the column, and each name is padded to two places beyond it. With
    // "bbs" and "modem" the width is 5, so "bbs" is followed by four blanks and "modem" by two.
    size_t width = 0;
    for (const Profile& p : book.profiles)
        width = std::max(width, p.name.size());
    std::string text;
    for (const Profile& p : book.profiles) {
        // The layered profile is used, not the bare one, so that a line set in the configuration's
        // common section is listed too.
        const Profile run = book.layer(&p.name);
        const std::string* j1 = run.value("j1");
        const std::string* j2 = run.value("j2");
        text += p.name + std::string(width + 2 - p.name.size(), ' ');
        // J1 is left out when unset or "none", while J2 is printed for every profile. The fallback
        // for J2 repeats the default in parse_command_line, and the two must be changed together
        // or the list will show a line that a start does not use.
        if (j1 && *j1 != "none") text += "J1 " + *j1 + "  ";
        text += "J2 " + (j2 ? *j2 : "exec:" + login_shell) + "\n";
    }
    return text;
}

}  // namespace

// Gathers what the parser needs to know about this process, so that parse_command_line can be
// given other values instead. Standard input and output are noted both together and singly: the
// terminal front end is the default only with both, the headless notice depends on output alone,
// and the window default depends on input.
OptionDefaults system_option_defaults() {
    OptionDefaults d{login_shell(), &terminfo_has, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO),
                     isatty(STDOUT_FILENO) != 0};
    d.input_terminal = isatty(STDIN_FILENO);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // One of the two variables is enough, and one that is set but empty counts as unset.
        d.display = d.display || (value && *value);
    }
    return d;
}

// Problems with the usage do not leave this function as exceptions. They come back with run false,
// exit code 2 and a message in error. Help, version and the profile list also set run to false,
// but put their text in output. The caller must look at run before it uses the options, which may
// be only partly filled.
CommandLine parse_command_line(int argc, const char* const* argv, const OptionDefaults& defaults) {
    CommandLine result;
    Options& o = result.options;

    CLI::App app("kestrel " KESTREL_VERSION
                 ": a VT52/Z19 and Tektronix 4010 terminal with file transfer,\n"
                 "its serial ports wired to devices, programs or hosts of this machine.",
                 "kestrel");
    app.footer(
        "To leave kestrel, type Ctrl F10 (EXIT) and then Y; closing its window\n"
        "(--ui window) does the same, and with --ui none the bytes ESC E and Y do.\n"
        "The Z-100 keys (function keys, HELP, BREAK, the keypad) are typed with keys\n"
        "of this keyboard: the key map is in the manual page, kestrel(1), and in the\n"
        "Keys section of the README (README.md), and HELP (Alt ?) shows the commands\n"
        "with their keys. In the window, Shift Insert and the middle button paste,\n"
        "and Ctrl Shift S saves a PNG of the screen.\n"
        "On a terminal of 24 rows the title carries the 25th line, and Ctrl Alt S\n"
        "shows it over the 24th row (and again hides it).\n"
        "Ctrl Alt D and R turn a serial device's DTR and RTS over, with Shift they\n"
        "pulse them. Ctrl Alt P opens the phone book of the profiles, Ctrl Alt L\n"
        "the menu of the scripts.\n"
        "Ctrl Alt H, a key of kestrel's own, shows the monitor of the line (its bytes\n"
        "both ways in hex) in place of the screen, and takes it away again.\n"
        "kestrel render --help: pictures of the screen from a file of received bytes.\n");

    // These strings start with the built-in defaults, the parser overwrites those given, and the
    // profile later overwrites those not given. They stay text until then so that both sources
    // pass through the same checks. hangup, ui and protocol start empty because their defaults
    // depend on other settings.
    std::string j1 = "none";
    std::string j2 = "exec:" + defaults.login_shell;
    std::string printer = "kestrel.prn";
    std::string machine = "z100";
    std::string hangup;
    std::string ui;
    std::string colour = "white";
    std::string protocol;
    // Optional, so that a rate left out can be told from any number. Without one the start line
    // keeps its own rate.
    std::optional<uint32_t> baud;
    std::string data_bits, parity, stop_bits, flow, dtr, rts;
    std::string ansi = "on";
    std::vector<std::string> drives;
    bool version = false;
    std::string first_positional, second_positional, profile, config;
    bool list = false;
    bool phone_book = false;

    // Both positionals are taken as bare words here. Which one is a profile and which a setup file
    // can be settled only after the configuration has been read.
    app.add_option("NAME|SETUP-FILE", first_positional,
                   "The profile NAME of the configuration file, or the setup file with\n"
                   "the key messages and settings (default KSTKEY.DAT); a profile's\n"
                   "name comes before a file of the same name")
        ->type_name("");
    app.add_option("SETUP-FILE", second_positional, "The setup file, after a profile's NAME")
        ->type_name("");
    app.add_option("--profile", profile,
                   "Start the profile NAME of the configuration file: its line, setup\n"
                   "file and settings, which the options given here stand over")
        ->type_name("NAME");
    app.add_option("--config", config,
                   "The configuration file with the profiles (default\n"
                   "$XDG_CONFIG_HOME/kestrel/config.toml, or ~/.config/kestrel/config.toml)")
        ->type_name("FILE");
    app.add_flag("--list", list, "Print the profiles of the configuration file and their lines");
    app.add_flag("--phone-book", phone_book,
                 "Open the phone book (Ctrl Alt P) at the start, to choose a profile");
    app.add_option("--j1", j1,
                   "What serial port J1 is wired to (default none):\n"
                   "  a device path (/dev/ttyUSB0), exec:COMMAND (a program on a pty),\n"
                   "  tcp:HOST:PORT (raw bytes), telnet:HOST:PORT (PORT 1-65535), or none")
        ->type_name("SPEC");
    app.add_option("--j2", j2,
                   "What serial port J2 is wired to, as for --j1\n"
                   "(default exec: and your login shell)")
        ->type_name("SPEC");
    app.add_option("--term", o.term,
                   "TERM for exec: programs, the terminal type for telnet hosts\n"
                   "(default z100bw); z100bw, h19 and vt52 are kestrel's own entry,\n"
                   "other names need one in the terminfo database")
        ->type_name("NAME");
    app.add_option("--ansi", ansi,
                   "on (default): the console also reads the ANSI sequences and the\n"
                   "UTF-8 that programs send whatever TERM says: reverse video, bold\n"
                   "and underline are shown in reverse, colours, modes and titles are\n"
                   "dropped, characters shown as the nearest Z19 glyph; off: the strict\n"
                   "Z19, and exec: programs get NO_COLOR=1, GROFF_NO_SGR=1, no COLORTERM")
        ->type_name("on|off");
    app.add_option("--printer", printer,
                   "Where printing goes: PATH (appended to), '|COMMAND' (piped to)\n"
                   "or none (default kestrel.prn in the working directory); a printer\n"
                   "that leaves 1 MiB unread fails, and printer copy turns off")
        ->type_name("PATH|'|COMMAND'|none");
    app.add_option("--machine", machine, "The machine to be (default z100)")
        ->type_name("z100|z200");
    app.add_option("--drive", drives,
                   "Drive X is the directory DIR, whose links that lead out of it are\n"
                   "refused; may be given for several drives")
        ->type_name("X=DIR");
    app.add_option("--delay-unit", o.delay_unit_ms,
                   "Length of one delay unit in milliseconds, 0 to 10000 (default 100)")
        ->type_name("MS")
        ->check(CLI::Range(0u, 10000u).description(""));
    // The word is not checked here, as most of the choices are not, because a profile may supply
    // it too. The check comes after the layering.
    app.add_option("--hangup", hangup,
                   "When a port's far end hangs up: exit ends kestrel with the exit\n"
                   "status of the program behind the line; stay keeps the port closed\n"
                   "until a typed key opens it again (default exit for exec:, tcp:\n"
                   "and telnet:, stay for devices)")
        ->type_name("exit|stay");
    app.add_option("--ui", ui,
                   "The front end: tty (this terminal), window (a window of its own\n"
                   "on the desktop), web (a page in a browser, at the address kestrel\n"
                   "prints) or none (keys from standard input, no screen); default tty\n"
                   "when standard input and output are terminals, window when standard\n"
                   "input is no terminal and DISPLAY or WAYLAND_DISPLAY is set, else none")
        ->type_name("tty|window|web|none");
    app.add_option("--listen", o.listen,
                   "Where --ui web listens, an IP address of this machine (default\n"
                   "127.0.0.1 and a free port); one beyond the loopback, such as\n"
                   "0.0.0.0:8022, is warned of")
        ->type_name("ADDR:PORT");
    app.add_option("--tls-cert", o.tls_cert,
                   "--ui web serves HTTPS with this certificate (PEM) and --tls-key")
        ->type_name("FILE");
    app.add_option("--tls-key", o.tls_key, "The private key (PEM) of --tls-cert")
        ->type_name("FILE");
    app.add_option("--scrollback", o.scrollback,
                   "Rows kept of those that scroll off the top of the screen, 0 to\n"
                   "1000000 (default 10000); Shift PgUp and Shift PgDn show them")
        ->type_name("ROWS")
        ->check(CLI::Range(0u, 1000000u).description(""));
    app.add_option("--colour", colour,
                   "The window's screen: white (default), green or amber on black")
        ->type_name("white|green|amber");
    // The names are built from the protocol table, so a protocol added there appears in the help
    // and in the error message without a change here.
    app.add_option("--protocol", protocol,
                   "The file transfer protocol for this run, in place of the setup's\n"
                   "(Shift F3, F4 and F5 use it); kestrel's own, kept for the run and\n"
                   "never in the setup file: " +
                       protocol_names(", ", true) +
                       ".\nYmodem sends the files named in the dialogue (blank-separated names\n"
                       "or wildcards) and receives each under the name its sender gives, in\n"
                       "the current directory")
        ->type_name(protocol_names("|"));
    app.add_option("--baud", baud,
                   "The rate of a serial device (--j1 or --j2 a device path) for this run,\n"
                   "50 to 4000000, over the setup's; a rate the setup screen does not\n"
                   "offer is shown there in place of 300, which a save keeps")
        ->type_name("N")
        ->check(CLI::Range(uint32_t{50}, kMaxDeviceRate).description(""));
    app.add_option("--data", data_bits, "Character length of a serial device for this run")
        ->type_name("7|8");
    app.add_option("--parity", parity, "Parity of a serial device for this run")
        ->type_name("none|even|odd");
    app.add_option("--stop", stop_bits, "Stop bits of a serial device for this run")
        ->type_name("1|2");
    app.add_option("--flow", flow,
                   "Flow control of a serial device: none, xonxoff (the device stops\n"
                   "sending at the far end's XOFF) or rtscts; default: the kernel sends\n"
                   "XOFF when its buffer fills, XON and XOFF received are data")
        ->type_name("none|xonxoff|rtscts");
    app.add_option("--dtr", dtr, "DTR of a serial device when it is opened")->type_name("on|off");
    app.add_option("--rts", rts, "RTS of a serial device when it is opened")->type_name("on|off");
    app.add_option("--pulse", o.device.pulse_ms,
                   "How long Ctrl Alt Shift D and R pulse DTR and RTS, 1 to 10000 ms\n"
                   "(default 100)")
        ->type_name("MS")
        ->check(CLI::Range(1u, 10000u).description(""));
    app.add_option("--send-cmd", o.send_cmd,
                   "The protocol program's sender, kestrel's own (--protocol program,\n"
                   "which giving it chooses): Shift F3 and F5 run /bin/sh -c CMD with\n"
                   "the file as \"$@\", its standard input and output on the line and\n"
                   "its working directory the current drive's: 'sz -b \"$@\"' (Zmodem),\n"
                   "'gkermit -i -s \"$@\"' (Kermit); status 0 means the file went")
        ->type_name("CMD");
    app.add_option("--receive-cmd", o.receive_cmd,
                   "The protocol program's receiver, as for --send-cmd (Shift F4, the\n"
                   "name asked as \"$@\"; files arrive in the current drive's\n"
                   "directory): 'rz -b' (Zmodem), 'gkermit -i -r' (Kermit)")
        ->type_name("CMD");
    app.add_option("--dump-screen", o.dump_screen,
                   "Write the 25 screen rows as text to FILE when kestrel ends")
        ->type_name("FILE");
    std::vector<std::string> script;
    // Takes one word or more with no upper limit. The first is the script and the rest are its
    // arguments, so a profile's name written straight after them would go to the script as well.
    app.add_option("--script", script,
                   "Run the Lua script FILE, kestrel's own, with the ARGS up to the next\n"
                   "option as its arg table: it types keys, waits for texts from the\n"
                   "line and starts transfers (the API is in the README); with --ui\n"
                   "none kestrel ends when it does, with its exit status. Ctrl Alt L\n"
                   "offers the scripts of the configuration's folder's scripts/")
        ->type_name("FILE [ARGS]")
        ->expected(1, -1);
    LogOptionText log;
    add_log_options(app, log);
    app.add_flag("--version", version, "Print the version and exit");

    try {
        app.parse(argc, argv);
        // Answered before the configuration is read, so that a faulty configuration file cannot
        // keep the version from being printed.
        if (version) {
            result.run = false;
            result.output = "kestrel " KESTREL_VERSION "\n";
            return result;
        }
        const std::string config_file = config.empty() ? default_config_path() : config;
        ProfileBook book;
        try {
            // The second argument tells the reader whether the user named the file or it is the
            // default path.
            book = read_profile_book(config_file, !config.empty());
        } catch (const ProfileError& e) {
            throw UsageError(e.what());
        }
        // The list is made before a profile is picked or a setting checked, so a bad value
        // elsewhere on the command line does not keep the user from seeing the profiles. A book
        // with no profiles adds a note in error but leaves the exit code alone.
        if (list) {
            result.run = false;
            result.output = profile_list(book, defaults.login_shell);
            if (book.profiles.empty())
                result.error = "kestrel: " + config_file + " has no profiles\n";
            return result;
        }
        // A name given with --profile must exist. A bare word is treated more loosely below: if it
        // names no profile, it is taken as a setup file.
        if (!profile.empty() && !book.find(profile)) {
            throw UsageError("--profile: " + config_file + " has no profile '" + profile +
                             "'; kestrel --list prints those it has");
        }
        std::vector<std::string> positional;
        for (const std::string* p : {&first_positional, &second_positional})
            if (!p->empty()) positional.push_back(*p);
        // With a profile "bbs" in the book, "kestrel bbs my.dat" takes bbs as the profile and
        // leaves my.dat as the setup file. If my.dat stands alone and is no profile, it stays in
        // the list. After --profile no bare word is taken as a profile.
        if (profile.empty() && !positional.empty() && book.find(positional.front())) {
            profile = positional.front();
            positional.erase(positional.begin());
        }
        // At most one word, the setup file, may be left. Two are left when --profile came with two
        // more words, or when the first of two words is no profile, and the message says which
        // name is at fault.
        if (positional.size() > 1) {
            throw UsageError(
                book.find(positional.front())
                    ? "a profile is named twice: '" + profile + "' and '" + positional.front() + "'"
                    : "'" + positional.front() + "' is no profile of " + config_file + ", so '" +
                          positional.back() + "' is one setup file too many");
        }
        o.setup_file = positional.empty() ? std::string() : positional.front();
        o.profile = profile;
        for (const Profile& p : book.profiles)
            o.profiles.push_back(p.name);
        // The profile's settings (over [default]'s) stand for the options not given here.
        const Profile layer = book.layer(profile.empty() ? nullptr : &profile);
        // Asks whether the option was typed, not whether its value differs from the default. So
        // "--j1 none" overrules a profile that sets j1, although none is the default anyway. A key
        // absent from the layer leaves the target untouched.
        auto take = [&](const char* key, const char* option, std::string& into) {
            const std::string* value = layer.value(key);
            if (value && app.count(option) == 0) into = *value;
        };
        // Goes through a string that stays empty when there is nothing to take, so the number then
        // keeps its old value. The target's type is left open because the rate is an optional
        // while the other numbers are plain.
        auto take_number = [&](const char* key, const char* option, auto& into) {
            std::string text;
            take(key, option, text);
            if (!text.empty()) into = static_cast<uint32_t>(std::stoul(text));
        };
        // The setup file is a positional, which take cannot count by an option's name, so its
        // precedence is written out here: the command line's file first, then the profile's.
        if (o.setup_file.empty() && layer.value("setup_file"))
            o.setup_file = *layer.value("setup_file");
        take("j1", "--j1", j1);
        take("j2", "--j2", j2);
        take("term", "--term", o.term);
        take("printer", "--printer", printer);
        take("machine", "--machine", machine);
        take("hangup", "--hangup", hangup);
        take("ui", "--ui", ui);
        take("colour", "--colour", colour);
        take("ansi", "--ansi", ansi);
        take("protocol", "--protocol", protocol);
        take("send_cmd", "--send-cmd", o.send_cmd);
        take("log", "--log", log.file);
        take("log_format", "--log-format", log.format);
        take("log_time", "--log-time", log.time);
        // Only the text "true" switches the flag on. Other text switches it off, and a missing key
        // leaves it alone.
        auto take_flag = [&](const char* key, const char* option, bool& into) {
            std::string text;
            take(key, option, text);
            if (!text.empty()) into = text == "true";
        };
        take_flag("log_sent", "--log-sent", log.sent);
        take_flag("log_append", "--log-append", log.append);
        take("receive_cmd", "--receive-cmd", o.receive_cmd);
        // The scripts lie beside the configuration file in use, not at a fixed place: with
        // "--config conf/k.toml" the folder is "conf/scripts".
        o.scripts_dir = std::filesystem::path(config_file).parent_path().append("scripts").string();
        // A script from the command line replaces the profile's and brings its own arguments. One
        // from the profile gets none.
        if (!script.empty()) {
            o.script = script.front();
            o.script_args.assign(script.begin() + 1, script.end());
        } else if (const std::string* file = layer.value("script")) {
            o.script = *file;
        }
        if (!o.script.empty()) o.script = script_path(o.script, o.scripts_dir);
        take_number("delay_unit", "--delay-unit", o.delay_unit_ms);
        take_number("scrollback", "--scrollback", o.scrollback);
        // Either source can open the phone book, so a profile that asks for it cannot be overruled
        // by leaving out the flag.
        o.phone_book =
            phone_book || (layer.value("phone_book") && *layer.value("phone_book") == "true");

        // This has to come before the two line_choice calls, which would read a misspelt word as
        // stay. An empty word passes, since it leaves the choice to the kind of line.
        if (!hangup.empty()) one_of("--hangup", hangup, {"exit", "stay"});
        o.console_grammar = one_of("--ansi", ansi, {"on", "off"}) == "on" ? ConsoleGrammar::ansi
                                                                          : ConsoleGrammar::z19;
        o.j1 = line_choice("--j1", j1, hangup);
        o.j2 = line_choice("--j2", j2, hangup);
        o.machine = one_of("--machine", machine, {"z100", "z200"}) == "z200" ? MachineType::Z200
                                                                             : MachineType::Z100;
        // With input from a pipe on a desktop the window is chosen. With input from a terminal but
        // output to a file the result is None, even if a display is there.
        if (ui.empty())
            o.ui = defaults.interactive                           ? UiKind::Tty
                   : defaults.display && !defaults.input_terminal ? UiKind::Window
                                                                  : UiKind::None;
        else
            o.ui = one_of("--ui", ui, {"tty", "window", "web", "none"}) == "tty" ? UiKind::Tty
                   : ui == "window"                                              ? UiKind::Window
                   : ui == "web"                                                 ? UiKind::Web
                                                                                 : UiKind::None;
        // These three have no profile key, so if one is set here it was typed. The test needs the
        // settled front end, since --ui may come from the profile or from the default.
        if (o.ui != UiKind::Web && (!o.listen.empty() || !o.tls_cert.empty() || !o.tls_key.empty()))
            throw UsageError("--listen, --tls-cert and --tls-key are for --ui web");
        // The two emptiness tests differ exactly when one file is given without the other.
        if (o.tls_cert.empty() != o.tls_key.empty())
            throw UsageError("--tls-cert and --tls-key go together");
        if (!o.tls_cert.empty()) {
            o.tls_cert = absolute(o.tls_cert);
            o.tls_key = absolute(o.tls_key);
        }
        // The terminal front end asked for, or left to the default, with no terminal to draw
        // on: headless, and the user is told how that works.
        if (o.ui != UiKind::Window && o.ui != UiKind::Web && ui != "none" &&
            !defaults.output_terminal) {
            // This overrides even an explicit --ui tty. An explicit none does not get here, as
            // someone who asked for it needs no notice.
            o.ui = UiKind::None;
            result.error = kHeadlessNotice;
        }
        // Checked whichever front end was chosen, so a misspelt colour is refused even when no
        // window will open.
        one_of("--colour", colour, {"white", "green", "amber"});
        o.colour = colour == "green"   ? ScreenColour::Green
                   : colour == "amber" ? ScreenColour::Amber
                                       : ScreenColour::White;
        // With no name given, o.protocol is left unset here. The program commands below may still
        // fill it.
        if (!protocol.empty()) {
            o.protocol = protocol_named(protocol);
            if (!o.protocol) {
                throw UsageError("--protocol: expected " + protocol_names(", ") + ", not '" +
                                 protocol + "'");
            }
        }
        // A profile's settings of a serial device stand only where a line is one ([default]
        // may have them for the profiles of devices).
        bool profile_pulse = false;
        // Without a device line the profile's values are not even taken, so a common section with
        // a baud rate does no harm to a profile that runs a program. The same setting typed as an
        // option is still refused by device_line_options.
        if (line_kind(o.j1.spec) == LineKind::Device || line_kind(o.j2.spec) == LineKind::Device) {
            take_number("baud", "--baud", baud);
            take("data", "--data", data_bits);
            take("parity", "--parity", parity);
            take("stop", "--stop", stop_bits);
            take("flow", "--flow", flow);
            take("dtr", "--dtr", dtr);
            take("rts", "--rts", rts);
            const uint32_t pulse_before = o.device.pulse_ms;
            take_number("pulse", "--pulse", o.device.pulse_ms);
            profile_pulse = o.device.pulse_ms != pulse_before;
        }
        // Called even when neither port is a device, because that is how an option such as --baud
        // without a device is found and refused.
        device_line_options(o, baud, data_bits, parity, stop_bits, flow, dtr, rts,
                            app.count("--pulse") > 0 || profile_pulse);
        const bool program_given = !o.send_cmd.empty() || !o.receive_cmd.empty();
        // One of the two commands is enough to choose the program protocol, but only if no other
        // was named: an explicit --protocol stands. The commands may come from the profile, which
        // has been taken in by now.
        if (!o.protocol && program_given) o.protocol = Protocol::program;
        if (o.protocol == Protocol::program && !program_given)
            throw UsageError(
                "--protocol program: give its commands with --send-cmd and "
                "--receive-cmd");
        try {
            // The log's texts are converted only now that the profile's values are in. A bad one
            // is rethrown as UsageError, since the handlers at the end do not catch
            // std::invalid_argument.
            o.log = log_options(log);
        } catch (const std::invalid_argument& e) {
            throw UsageError(e.what());
        }
        // The empty case must be refused first, because the next line reads the first character.
        if (printer.empty()) throw UsageError("--printer: expected PATH, '|COMMAND' or none");
        // "none" and a command after '|' are kept as typed, and anything else becomes an absolute
        // path. A file that is really called none can be named as "./none".
        o.printer = printer == "none" || printer.front() == '|' ? printer : absolute(printer);
        for (const std::string& d : drives) {
            DriveMapping m = drive_mapping(d);
            // Letters are already upper case here, so "a=x" and "A=y" count as the same drive.
            for (const DriveMapping& seen : o.drives) {
                if (seen.letter == m.letter)
                    throw UsageError(std::string("--drive: drive ") + m.letter + " given twice");
            }
            o.drives.push_back(m);
        }
        // An empty name falls back to the default without a lookup. Kestrel's own names need no
        // entry in the database. Any other name is looked up, and is refused if there is no lookup
        // function to ask.
        if (o.term.empty()) {
            o.term = kDefaultTerm;
        } else if (!console_entry_name(o.term) &&
                   !(defaults.terminfo_has && defaults.terminfo_has(o.term))) {
            throw UsageError("--term: the terminfo database has no entry for '" + o.term +
                             "'; z100bw, h19 and vt52 are kestrel's own");
        }
        // What a start of another profile from the phone book keeps of this one.
        if (!config.empty()) result.kept_arguments = {"--config", config};
        // The values are repeated as they were typed, each with its option's name in front, so two
        // drives give "--drive", "A=x", "--drive", "B=y". What came from the profile is not among
        // the results, so the next profile can bring its own.
        for (const char* name :
             {"--printer", "--machine", "--drive", "--scrollback", "--dump-screen"}) {
            for (const std::string& value : app.get_option(name)->results()) {
                result.kept_arguments.push_back(name);
                result.kept_arguments.push_back(value);
            }
        }
        // The settled front end is passed on, not the typed one. A start that fell back to
        // headless thus says none outright, and the notice is not repeated.
        result.kept_arguments.push_back("--ui");
        result.kept_arguments.push_back(o.ui == UiKind::Tty      ? "tty"
                                        : o.ui == UiKind::Window ? "window"
                                        : o.ui == UiKind::Web    ? "web"
                                                                 : "none");
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so it must be caught first. Otherwise a request for
        // help would end as an error with exit code 2.
        result.run = false;
        result.output = app.help();
    } catch (const CLI::ParseError& e) {
        result.run = false;
        result.exit_code = 2;
        result.error =
            std::string("kestrel: ") + e.what() + "\nRun kestrel --help for the options.\n";
    } catch (const UsageError& e) {
        // Gathers what the helpers and the checks above threw. Unlike a parse error it adds no
        // pointer to --help, since these messages already say what was expected.
        result.run = false;
        result.exit_code = 2;
        result.error = std::string("kestrel: ") + e.what() + "\n";
    }
    return result;
}

}  // namespace kestrel
