/*
 * Checks how command-line arguments become settings, by calling parse_command_line with made-up
 * arguments and a made-up environment and looking at the CommandLine it returns. That result has
 * three shapes: run is true and the choices are in options; run is false with exit code 2 and a
 * message in error; or run is false with exit code 0 and text in output, for help and version.
 * Larger groups of arguments sit in tables that a loop sends through the same helper. The last
 * test turns to the terminfo lookup itself, over a temporary directory, and changes the process's
 * TERMINFO while it runs.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "app/terminfo_lookup.h"
#include "support/temp_dir.h"

namespace kestrel::testing {
namespace {

// Stands in for the surroundings kestrel would otherwise be started in: the user's shell, the
// terminfo database and the state of the terminal. A test passes its own set of entry names, so
// the results don't depend on what the machine has installed. Fields of OptionDefaults not listed
// in the return keep their own initial values.
OptionDefaults defaults(std::set<std::string> terminfo = {"ansi", "xterm"}, bool interactive = true,
                        bool output_terminal = true) {
    // The lambda holds its own copy of the set, because the parameter is gone by the time the
    // parser asks about a name.
    return {"/bin/zsh", [terminfo](const std::string& t) { return terminfo.count(t) > 0; },
            interactive, output_terminal};
}

// Takes the arguments by value, so the program name can be put in front without changing a
// caller's table.
CommandLine parse(std::vector<std::string> args, const OptionDefaults& d = defaults()) {
    // argv[0] is the program name, so the arguments under test start at index 1. This must come
    // before the pointers are gathered, since inserting moves the strings and would leave earlier
    // c_str() pointers dangling.
    args.insert(args.begin(), "kestrel");
    std::vector<const char*> argv;
    // Iterating by reference matters: pointers taken from a loop copy would die with each turn.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // The array has no closing null pointer, so the count alone marks its end: parse({}) passes 1.
    return parse_command_line(static_cast<int>(argv.size()), argv.data(), d);
}

// Gives the absolute form expected for a relative path, so the tests hold in whatever directory
// they are run from.
std::string cwd_file(const std::string& name) {
    return (std::filesystem::current_path() / name).string();
}

TEST(Options, Defaults) {
    CommandLine cl = parse({});
    ASSERT_TRUE(cl.run) << cl.error;
    const Options& o = cl.options;
    EXPECT_EQ(o.setup_file, "");
    EXPECT_EQ(o.j1.spec, "none");
    EXPECT_EQ(o.j1.hangup, HangupPolicy::Stay);
    // The shell here comes from defaults(), not from the environment of the test run.
    EXPECT_EQ(o.j2.spec, "exec:/bin/zsh");
    EXPECT_EQ(o.j2.hangup, HangupPolicy::Exit);
    // The set in defaults() holds only ansi and xterm, so this name is accepted without a database
    // entry.
    EXPECT_EQ(o.term, "z100bw");
    EXPECT_EQ(o.console_grammar, ConsoleGrammar::ansi);
    // The printer file is already absolute here, although no option was given.
    EXPECT_EQ(o.printer, cwd_file("kestrel.prn"));
    EXPECT_EQ(o.machine, MachineType::Z100);
    EXPECT_TRUE(o.drives.empty());
    EXPECT_EQ(o.delay_unit_ms, 100u);
    EXPECT_EQ(o.ui, UiKind::Tty);
    EXPECT_EQ(o.dump_screen, "");
    EXPECT_EQ(o.scrollback, 10000u);
    EXPECT_FALSE(o.protocol);
    EXPECT_EQ(o.log.file, "");
}

TEST(Options, EachOptionAsGiven) {
    // Declared before the table because the drive cases use its path, and one check holds it by
    // reference; it must outlive the loop below.
    TempDir dir;
    // Pairs arguments with a check of just the settings they should change.
    struct Case {
        std::vector<std::string> args;
        std::function<void(const Options&)> check;
    };
    const Case cases[] = {
        {{"MY.DAT"}, [](const Options& o) { EXPECT_EQ(o.setup_file, "MY.DAT"); }},
        {{"--log", "line.log"},
         [](const Options& o) {
             // A relative log path is resolved against the working directory; the absolute /tmp/l
             // in the next case stays as given.
             EXPECT_EQ(o.log.file, cwd_file("line.log"));
             EXPECT_EQ(o.log.format, LogFormat::raw);
             EXPECT_EQ(o.log.time, LogTime::none);
             EXPECT_FALSE(o.log.sent);
             EXPECT_FALSE(o.log.append);
         }},
        {{"--log", "/tmp/l", "--log-format", "hex", "--log-time", "delta", "--log-sent",
          "--log-append"},
         [](const Options& o) {
             EXPECT_EQ(o.log.file, "/tmp/l");
             EXPECT_EQ(o.log.format, LogFormat::hex);
             EXPECT_EQ(o.log.time, LogTime::delta);
             EXPECT_TRUE(o.log.sent);
             EXPECT_TRUE(o.log.append);
         }},
        {{"--log", "/tmp/l", "--log-format", "text", "--log-time", "iso"},
         [](const Options& o) {
             EXPECT_EQ(o.log.format, LogFormat::text);
             EXPECT_EQ(o.log.time, LogTime::iso);
         }},
        {{"--j1", "/dev/ttyUSB0", "--j2", "tcp:host:23"},
         [](const Options& o) {
             EXPECT_EQ(o.j1.spec, "/dev/ttyUSB0");
             // Without --hangup the policy follows the connector and not the kind of line: J1
             // stays and J2 exits, here with a device and a TCP host just as with the defaults.
             EXPECT_EQ(o.j1.hangup, HangupPolicy::Stay);
             EXPECT_EQ(o.j2.spec, "tcp:host:23");
             EXPECT_EQ(o.j2.hangup, HangupPolicy::Exit);
         }},
        {{"--j2", "telnet:bbs:23", "--hangup", "stay"},
         [](const Options& o) { EXPECT_EQ(o.j2.hangup, HangupPolicy::Stay); }},
        {{"--j1", "/dev/ttyS0", "--hangup", "exit"},
         [](const Options& o) { EXPECT_EQ(o.j1.hangup, HangupPolicy::Exit); }},
        {{"--term", "ansi"}, [](const Options& o) { EXPECT_EQ(o.term, "ansi"); }},
        {{"--ansi", "off"},
         [](const Options& o) { EXPECT_EQ(o.console_grammar, ConsoleGrammar::z19); }},
        {{"--ansi", "on"},
         [](const Options& o) { EXPECT_EQ(o.console_grammar, ConsoleGrammar::ansi); }},
        {{"--printer", "|lpr -P office"},
         [](const Options& o) { EXPECT_EQ(o.printer, "|lpr -P office"); }},
        {{"--printer", "none"}, [](const Options& o) { EXPECT_EQ(o.printer, "none"); }},
        {{"--printer", "out/print.txt"},
         [](const Options& o) { EXPECT_EQ(o.printer, cwd_file("out/print.txt")); }},
        {{"--machine", "z200"}, [](const Options& o) { EXPECT_EQ(o.machine, MachineType::Z200); }},
        {{"--protocol", "ascii"}, [](const Options& o) { EXPECT_EQ(o.protocol, Protocol::ascii); }},
        {{"--protocol", "hex"},
         [](const Options& o) { EXPECT_EQ(o.protocol, Protocol::intel_hex); }},
        {{"--protocol", "xmodem"},
         [](const Options& o) { EXPECT_EQ(o.protocol, Protocol::xmodem); }},
        // The commands of the protocol program choose it, unless another protocol is named.
        {{"--send-cmd", "sz -b \"$@\"", "--receive-cmd", "rz -b"},
         [](const Options& o) {
             EXPECT_EQ(o.protocol, Protocol::program);
             EXPECT_EQ(o.send_cmd, "sz -b \"$@\"");
             EXPECT_EQ(o.receive_cmd, "rz -b");
         }},
        {{"--receive-cmd", "rz -b", "--protocol", "xmodem"},
         [](const Options& o) { EXPECT_EQ(o.protocol, Protocol::xmodem); }},
        {{"--drive", "a=" + dir.path(), "--drive", "B=" + dir.path()},
         [&](const Options& o) {
             // ASSERT leaves only this lambda when it fails, which is enough to keep the indexing
             // below within bounds.
             ASSERT_EQ(o.drives.size(), 2u);
             // The letter was given as a lower-case a, so the parser stores drive letters in upper
             // case.
             EXPECT_EQ(o.drives[0].letter, 'A');
             EXPECT_EQ(o.drives[0].directory, dir.path());
             EXPECT_EQ(o.drives[1].letter, 'B');
         }},
        {{"--delay-unit", "0"}, [](const Options& o) { EXPECT_EQ(o.delay_unit_ms, 0u); }},
        {{"--scrollback", "0"}, [](const Options& o) { EXPECT_EQ(o.scrollback, 0u); }},
        {{"--ui", "none", "--dump-screen", "screen.txt"},
         [](const Options& o) {
             EXPECT_EQ(o.ui, UiKind::None);
             // Unlike the log and printer paths, this one is kept exactly as typed.
             EXPECT_EQ(o.dump_screen, "screen.txt");
         }},
    };
    for (const Case& c : cases) {
        // Reads args[0] unconditionally, so each case in the table needs at least one argument.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        CommandLine cl = parse(c.args);
        // A refused command line ends the whole test here, with the parser's message, since its
        // options would mean nothing to the check.
        ASSERT_TRUE(cl.run) << cl.error;
        c.check(cl.options);
    }
}

// kestrel's own entry has the console's names, whatever the database holds; another name needs
// an entry there.
TEST(Options, TermIsTheConsolesOwnEntryOrOneTheDatabaseHas) {
    // The empty set makes the database deny every name, so acceptance can only come from kestrel's
    // own list.
    for (const char* own : {"z100bw", "h19", "vt52"}) {
        CommandLine cl = parse({"--term", own}, defaults({}));
        ASSERT_TRUE(cl.run) << cl.error;
        EXPECT_EQ(cl.options.term, own);
    }
    // The default name must pass as well when --term is absent and the database is empty.
    EXPECT_EQ(parse({}, defaults({})).options.term, "z100bw");
    // Goes back to the usual set of ansi and xterm, which shows that a database with entries still
    // refuses a name it lacks.
    CommandLine refused = parse({"--term", "xterm-nonesuch"});
    EXPECT_FALSE(refused.run);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.error.find("no entry for 'xterm-nonesuch'"), std::string::npos)
        << refused.error;
}

// Without a terminal on standard output kestrel runs headless; unless --ui none asked for it,
// it says so on standard error.
TEST(Options, WithoutATerminalTheUiIsNone) {
    // The two flags describe the terminal, ui is the interface expected to result, and notice
    // tells whether the headless message should appear.
    struct Case {
        std::vector<std::string> args;
        bool interactive, output_terminal;
        UiKind ui;
        bool notice;
    } cases[] = {
        {{}, false, false, UiKind::None, true},
        {{"--ui", "tty"}, false, false, UiKind::None, true},
        {{"--ui", "tty"}, true, false, UiKind::None, true},
        {{"--ui", "none"}, false, false, UiKind::None, false},
        {{}, false, true, UiKind::None, false},  // keys piped in, the screen on a terminal
        {{}, true, true, UiKind::Tty, false},
    };
    for (const Case& c : cases) {
        // Some cases have no arguments, so the trace shows their count and not the first one. For
        // --ui tty with true and false it reads "2truefalse".
        SCOPED_TRACE(::testing::Message() << c.args.size() << c.interactive << c.output_terminal);
        CommandLine cl = parse(c.args, defaults({}, c.interactive, c.output_terminal));
        ASSERT_TRUE(cl.run);
        EXPECT_EQ(cl.options.ui, c.ui);
        // Here error carries a notice while run stays true, so text in error alone does not mean
        // the command line was refused. Comparing the search result with c.notice checks both its
        // presence and its absence.
        EXPECT_EQ(cl.error.find("runs headless") != std::string::npos, c.notice) << cl.error;
    }
}

TEST(Options, AWindowWhenAskedForOrOnADesktopWithoutATerminalForInput) {
    // Splits the surroundings further: whether input is a terminal and whether a display exists
    // are set separately from interactive.
    struct Case {
        bool interactive, input_terminal, display;
        std::vector<std::string> args;
        UiKind ui;
    };
    // The second case gets a window; changing input_terminal or display alone, as the third and
    // fourth do, gives None. The last shows that an explicit --ui window is accepted at parsing
    // even with no display.
    const Case cases[] = {
        {true, true, true, {}, UiKind::Tty},  // the terminal stays the default
        {false, false, true, {}, UiKind::Window},
        {false, true, true, {}, UiKind::None},  // typed in a terminal, output elsewhere
        {false, false, false, {}, UiKind::None},
        {true, true, false, {"--ui", "window"}, UiKind::Window},
    };
    for (const Case& c : cases) {
        OptionDefaults d = defaults({"z100bw"}, c.interactive);
        // defaults() has no parameters for these two fields, so they are set on the returned
        // object before parsing.
        d.input_terminal = c.input_terminal;
        d.display = c.display;
        CommandLine cl = parse(c.args, d);
        ASSERT_TRUE(cl.run) << cl.error;
        EXPECT_EQ(cl.options.ui, c.ui) << c.interactive << c.input_terminal << c.display;
    }
    EXPECT_EQ(parse({}).options.colour, ScreenColour::White);
    EXPECT_EQ(parse({"--colour", "green"}).options.colour, ScreenColour::Green);
    EXPECT_EQ(parse({"--colour", "amber"}).options.colour, ScreenColour::Amber);
}

TEST(Options, MistakesAreReportedWithExitCodeTwo) {
    TempDir dir;
    // Creates a path that exists but is a plain file, for the --drive case that must be told apart
    // from a directory.
    dir.write("file", "");
    // The message is only a part of the expected text. Where the exact wording is not pinned down,
    // the option's name is enough.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Some cases are wrong only in combination: --log-sent needs a log format other than raw,
    // --baud needs a serial device on J1 or J2, and A= followed by a= names one drive twice
    // because letters are compared in upper case.
    const Case cases[] = {
        {{"--machine", "z150"}, "--machine: expected z100 or z200, not 'z150'"},
        {{"--hangup", "later"}, "--hangup: expected exit or stay"},
        {{"--ansi", "yes"}, "--ansi: expected on or off, not 'yes'"},
        {{"--ui", "sdl"}, "--ui: expected tty or window or web or none"},
        {{"--listen", "0.0.0.0:8022"}, "--listen, --tls-cert and --tls-key are for --ui web"},
        {{"--ui", "web", "--tls-cert", "cert.pem"}, "--tls-cert and --tls-key go together"},
        {{"--colour", "blue"}, "--colour: expected white or green or amber, not 'blue'"},
        {{"--protocol", "zmodem"},
         "--protocol: expected ascii, hex, xmodem, xmodem-crc, xmodem-1k, srec"},
        {{"--protocol", "program"}, "--protocol program: give its commands with --send-cmd"},
        {{"--j2", "exec:"}, "--j2: exec: needs a command"},
        {{"--j1", "COM1"}, "--j1: 'COM1' is no line"},
        {{"--drive", "A"}, "--drive: expected X=DIR"},
        {{"--drive", "1=" + dir.path()}, "--drive: expected X=DIR"},
        {{"--drive", "C=" + dir.path()}, "drive C is the working directory"},
        {{"--drive", "A=" + dir.file("file")}, "is not a directory"},
        {{"--drive", "A=" + dir.path(), "--drive", "a=" + dir.path()}, "drive A given twice"},
        {{"--delay-unit", "soon"}, "delay-unit"},
        {{"--scrollback", "1000001"}, "scrollback"},
        {{"--printer", ""}, "--printer: expected PATH"},
        {{"--frobnicate"}, "--frobnicate"},
        {{"--log", "l", "--log-format", "pcap"}, "--log-format: expected raw or text or hex"},
        {{"--log", "l", "--log-time", "utc"}, "--log-time: expected none or iso or ms or delta"},
        {{"--log", "l", "--log-time", "ms"}, "--log-time: a raw log holds the received bytes"},
        {{"--log", "l", "--log-sent"}, "--log-sent: a raw log holds the received bytes alone"},
        {{"--log-format", "text"}, "--log-format: no --log FILE given"},
        {{"--log-append"}, "--log-append: no --log FILE given"},
        {{"ONE.DAT", "TWO.DAT"}, "TWO.DAT"},
        {{"--baud", "115200"}, "--baud: is for a serial device, and neither --j1 nor --j2"},
        {{"--j1", "tcp:h:1", "--flow", "none"}, "--flow: is for a serial device"},
        {{"--j2", "/dev/ttyS0", "--baud", "4000001"}, "--baud"},
        {{"--j2", "/dev/ttyS0", "--baud", "49"}, "--baud"},
        {{"--j2", "/dev/ttyS0", "--data", "5"}, "--data: expected 7 or 8, not '5'"},
        {{"--j2", "/dev/ttyS0", "--parity", "mark"}, "--parity: expected none or even or odd"},
        {{"--j2", "/dev/ttyS0", "--stop", "1.5"}, "--stop: expected 1 or 2"},
        {{"--j2", "/dev/ttyS0", "--flow", "dtrdsr"}, "--flow: expected none or xonxoff or rtscts"},
        {{"--j2", "/dev/ttyS0", "--dtr", "high"}, "--dtr: expected on or off"},
        {{"--j2", "/dev/ttyS0", "--pulse", "0"}, "--pulse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // Uses the default surroundings, so a refusal comes from the arguments and not from a
        // missing terminal.
        CommandLine cl = parse(c.args);
        // The checks in this loop are EXPECTs, so one wrong message does not hide the cases after
        // it.
        EXPECT_FALSE(cl.run);
        EXPECT_EQ(cl.exit_code, 2);
        EXPECT_NE(cl.error.find(c.message), std::string::npos) << cl.error;
        // Searching backwards from position 0 can match only at the very start, so this demands
        // the program name as a prefix.
        EXPECT_EQ(cl.error.rfind("kestrel: ", 0), 0u) << cl.error;
    }
}

// The settings of a serial device: the program's own rates and the format stand over the setup
// file's; a rate the program does not offer is the device's own as well.
TEST(Options, ASerialDevicesSettings) {
    // Holds the expected contents of both structures. Fields a case doesn't name keep their
    // initial values, so comparing them also shows that an option left out changed nothing. For
    // instance, 9600 is expected in line alone, but 115200 in both line and device.
    struct Case {
        std::vector<std::string> args;
        StartLine line;
        DeviceSettings device;
    } cases[] = {
        {{"--baud", "9600"}, {.rate = 9600}, {}},
        {{"--baud", "115200", "--data", "7", "--parity", "even", "--stop", "2"},
         {.rate = 115200, .data_bits = 7, .parity = LineParity::Even, .stop_bits = 2},
         {.rate = 115200}},
        {{"--flow", "rtscts", "--dtr", "off", "--rts", "on", "--pulse", "250"},
         {},
         {.flow = DeviceFlow::RtsCts, .dtr = false, .rts = true, .pulse_ms = 250}},
        {{"--flow", "xonxoff", "--parity", "none"},
         {.parity = LineParity::None},
         {.flow = DeviceFlow::XonXoff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // A serial device has to be on one of the connectors, or the parser refuses options such
        // as --baud and --flow.
        std::vector<std::string> args = {"--j1", "/dev/ttyUSB0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandLine cl = parse(args);
        ASSERT_TRUE(cl.run) << cl.error;
        // Compared field by field, so a failure names the setting that went wrong.
        EXPECT_EQ(cl.options.line.rate, c.line.rate);
        EXPECT_EQ(cl.options.line.data_bits, c.line.data_bits);
        EXPECT_EQ(cl.options.line.parity, c.line.parity);
        EXPECT_EQ(cl.options.line.stop_bits, c.line.stop_bits);
        EXPECT_EQ(cl.options.device.rate, c.device.rate);
        EXPECT_EQ(cl.options.device.flow, c.device.flow);
        EXPECT_EQ(cl.options.device.dtr, c.device.dtr);
        EXPECT_EQ(cl.options.device.rts, c.device.rts);
        EXPECT_EQ(cl.options.device.pulse_ms, c.device.pulse_ms);
    }
}

TEST(Options, HelpExplainsEveryOptionAndPointsToTheKeyMap) {
    CommandLine cl = parse({"--help"});
    EXPECT_FALSE(cl.run);
    EXPECT_EQ(cl.exit_code, 0);
    // This list is kept by hand: a new option is checked only once its name is added here.
    for (const char* word :
         {"SETUP-FILE",   "--j1",          "--j2",          "--term",       "--ansi",
          "--printer",    "--machine",     "--drive",       "--delay-unit", "--hangup",
          "--ui",         "--protocol",    "--baud",        "--data",       "--parity",
          "--stop",       "--flow",        "--dtr",         "--rts",        "--pulse",
          "--send-cmd",   "--receive-cmd", "--dump-screen", "--scrollback", "--log",
          "--log-format", "--log-time",    "--log-sent",    "--log-append", "--version"}) {
        EXPECT_NE(cl.output.find(word), std::string::npos) << word;
    }
    // How to leave, and where the keys are told.
    for (const char* words :
         {"Ctrl F10 (EXIT) and then Y", "closing its window", "ESC E and Y", "kestrel(1)",
          "Keys section of the README", "HELP (Alt ?)", "Ctrl Alt D and R"}) {
        EXPECT_NE(cl.output.find(words), std::string::npos) << words;
    }
}

TEST(Options, VersionIsPrintedAlone) {
    CommandLine cl = parse({"--version"});
    EXPECT_FALSE(cl.run);
    EXPECT_EQ(cl.exit_code, 0);
    // The version macro has to be a string literal, as it is joined with its neighbours at compile
    // time. Equality, not a search, rules out any further text.
    EXPECT_EQ(cl.output, "kestrel " KESTREL_VERSION "\n");
}

// The two directories cover both layouts: k is the first letter of kestrel-test, and 6d is the
// hexadecimal code of the m in mytest-term. The entries are empty files, so the lookup has to
// succeed on their presence, without reading a description.
TEST(TerminfoLookup, FindsCompiledEntriesUnderTheirLetterOrItsHexCode) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("k"));
    std::filesystem::create_directories(dir.file("6d"));
    dir.write("k/kestrel-test", "");
    dir.write("6d/mytest-term", "");
    const char* saved = std::getenv("TERMINFO");
    // Copied before setenv, which may change or free the storage that getenv pointed to.
    // Afterwards saved serves only to tell whether the variable existed.
    std::string restore = saved ? saved : "";
    setenv("TERMINFO", dir.path().c_str(), 1);
    EXPECT_TRUE(terminfo_has("kestrel-test"));
    EXPECT_TRUE(terminfo_has("mytest-term"));
    // The directory k exists but has no such file, so a matching first letter is not enough.
    EXPECT_FALSE(terminfo_has("kestrel-none"));
    // A name containing a path must not be found, even though it ends in that of an existing
    // entry.
    EXPECT_FALSE(terminfo_has("../k/kestrel-test"));
    // The environment belongs to the whole process, so later tests would otherwise look in a
    // deleted directory. A variable that was absent is removed again and not left empty. The
    // checks above don't return on failure, so this step is still reached.
    if (saved)
        setenv("TERMINFO", restore.c_str(), 1);
    else
        unsetenv("TERMINFO");
}

}  // namespace
}  // namespace kestrel::testing
