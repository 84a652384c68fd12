// Profiles of the configuration file as a layer of option defaults: a profile started by name
// or with --profile, [default] under it, the command line over both, --list, and the errors of
// a file, each with its file, line and column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/options.h"
#include "support/temp_dir.h"

namespace kestrel::testing {
namespace {

// The two profiles are built to tell the layers apart. board names a device and takes the rate
// from [default], while bbs goes over telnet, where that rate must not apply. board stands before
// bbs although it sorts after it, so the checks on order can tell the file's order from a sorted
// one. Keys set in one profile only, such as phone_book or setup_file, show whether one profile
// leaks into the other.
constexpr const char kConfig[] = R"([default]
delay_unit = 20
baud = 115200

[profile.board]
j2 = "/dev/ttyUSB0"
setup_file = "BOARD.DAT"
parity = "even"
dtr = false

[profile.bbs]
j2 = "telnet:bbs.example:23"
term = "vt52"
ansi = false
ui = "none"
protocol = "xmodem-1k"
send_cmd = "sz -X %f"
log = "bbs.log"
log_format = "text"
log_sent = true
hangup = "stay"
phone_book = true
)";

class Profiles : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so a test may overwrite config.toml without
    // touching the next one.
    Profiles() { dir.write("config.toml", kConfig); }

    // Puts the program name and --config in front of the arguments, so the configuration file of
    // whoever runs the tests plays no part.
    CommandLine parse(std::vector<std::string> args) const {
        args.insert(args.begin(), {"kestrel", "--config", dir.file("config.toml")});
        // The pointers borrow from the strings in args, so they are gathered only after the
        // insert, which may move those strings. args must not change again before the parse.
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        // "/bin/sh" comes back as the J2 spec "exec:/bin/sh" when neither the file nor the command
        // line names one.
        OptionDefaults d{"/bin/sh", [](const std::string&) { return false; }, true, true};
        return parse_command_line(static_cast<int>(argv.size()), argv.data(), d);
    }

    TempDir dir;
};

TEST_F(Profiles, StartByNameOrWithProfileOverDefault) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"board"}, std::vector<std::string>{"--profile", "board"}}) {
        const CommandLine cl = parse(args);
        ASSERT_TRUE(cl.run) << cl.error;
        const Options& o = cl.options;
        EXPECT_EQ(o.profile, "board");
        EXPECT_EQ(o.j2.spec, "/dev/ttyUSB0");
        // [profile.board] has no hangup key, so this value comes from the option code and not from
        // the file.
        EXPECT_EQ(o.j2.hangup, HangupPolicy::Stay);
        EXPECT_EQ(o.setup_file, "BOARD.DAT");
        EXPECT_EQ(o.delay_unit_ms, 20u);  // [default]'s
        EXPECT_EQ(o.line.rate, 115200u);  // [default]'s, for a device
        EXPECT_EQ(o.line.parity, LineParity::Even);
        EXPECT_EQ(o.device.dtr, false);
        EXPECT_FALSE(o.phone_book);
        EXPECT_EQ(o.profiles, (std::vector<std::string>{"board", "bbs"}));  // the file's order
    }
    const Options o = parse({"bbs"}).options;
    EXPECT_EQ(o.j2.spec, "telnet:bbs.example:23");
    EXPECT_EQ(o.j2.hangup, HangupPolicy::Stay);
    EXPECT_EQ(o.term, "vt52");
    EXPECT_EQ(o.console_grammar, ConsoleGrammar::z19);
    EXPECT_EQ(o.ui, UiKind::None);
    EXPECT_EQ(o.protocol, Protocol::xmodem_1k);
    EXPECT_EQ(o.send_cmd, "sz -X %f");
    EXPECT_EQ(o.log.format, LogFormat::text);
    EXPECT_TRUE(o.log.sent);
    // The profile sets other log keys but says nothing of appending, so this one keeps its
    // default.
    EXPECT_FALSE(o.log.append);
    EXPECT_TRUE(o.phone_book);
    EXPECT_FALSE(o.line.rate);  // [default]'s rate is for devices; telnet has none
    EXPECT_EQ(o.setup_file, "");
}

TEST_F(Profiles, CommandLineStandsOverTheProfile) {
    // Two plain words: the first matches a profile and selects it, the second is then the setup
    // file and replaces the profile's BOARD.DAT. The options given beat both layers: 9600 over
    // [default]'s 115200, 5 over its 20, and none over the profile's even. J2 is not given, so the
    // profile's stays.
    const CommandLine cl = parse({"board", "--baud", "9600", "--parity", "none", "--delay-unit",
                                  "5", "--j1", "exec:cat", "OTHER.DAT"});
    ASSERT_TRUE(cl.run) << cl.error;
    const Options& o = cl.options;
    EXPECT_EQ(o.profile, "board");
    EXPECT_EQ(o.setup_file, "OTHER.DAT");
    EXPECT_EQ(o.line.rate, 9600u);
    EXPECT_EQ(o.line.parity, LineParity::None);
    EXPECT_EQ(o.delay_unit_ms, 5u);
    EXPECT_EQ(o.j1.spec, "exec:cat");
    EXPECT_EQ(o.j2.spec, "/dev/ttyUSB0");
    // A name that is no profile is the setup file, with [default] alone.
    const Options plain = parse({"KSTKEY.DAT"}).options;
    EXPECT_EQ(plain.setup_file, "KSTKEY.DAT");
    EXPECT_EQ(plain.profile, "");
    EXPECT_EQ(plain.delay_unit_ms, 20u);
    EXPECT_EQ(plain.j2.spec, "exec:/bin/sh");
}

// A profile's script, or --script with its arguments over it; a name alone is looked for in the
// scripts folder beside the configuration file, with or without ".lua", and else taken as given.
TEST_F(Profiles, AScriptFromTheProfileOrTheCommandLineIsFoundInTheScriptsFolder) {
    std::filesystem::create_directory(dir.file("scripts"));
    dir.write("scripts/boot.lua", "");
    dir.write("scripts/other", "");
    dir.write("config.toml", "[profile.board]\nj2 = \"exec:cat\"\nscript = \"boot\"\n");
    // The script's arguments run up to the next option: "other a b --delay-unit 5" gives a and b.
    // "none" has no file in the scripts folder, so it is expected as an absolute path from the
    // current directory.
    struct Case {
        std::vector<std::string> args;
        std::string script;
        std::vector<std::string> script_args;
    } cases[] = {
        {{"board"}, dir.file("scripts/boot.lua"), {}},
        {{"board", "--script", "other", "a", "b", "--delay-unit", "5"},
         dir.file("scripts/other"),
         {"a", "b"}},
        {{"--script", "boot.lua"}, dir.file("scripts/boot.lua"), {}},
        {{"--script", "none"}, std::filesystem::absolute("none").string(), {}},
        {{}, "", {}},
    };
    for (const Case& c : cases) {
        // back() on an empty vector is undefined, and the last case has no arguments.
        SCOPED_TRACE(c.args.empty() ? "none" : c.args.back());
        const CommandLine cl = parse(c.args);
        ASSERT_TRUE(cl.run) << cl.error;
        EXPECT_EQ(cl.options.script, c.script);
        EXPECT_EQ(cl.options.script_args, c.script_args);
    }
}

TEST_F(Profiles, ListPrintsNamesAndLines) {
    const CommandLine cl = parse({"--list"});
    EXPECT_FALSE(cl.run);
    EXPECT_EQ(cl.exit_code, 0);
    // The names are padded to the longest one plus two spaces: board takes 5 + 2 columns, bbs 3 +
    // 4. [default] is not listed.
    EXPECT_EQ(cl.output,
              "board  J2 /dev/ttyUSB0\n"
              "bbs    J2 telnet:bbs.example:23\n");
}

TEST_F(Profiles, ConfigHomeIsTheDefaultPlace) {
    std::filesystem::create_directory(dir.file("kestrel"));
    dir.write("kestrel/config.toml", "[profile.home]\nj2 = \"exec:cat\"\n");
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // before only tells whether the variable was set at all, so that unset and empty are restored
    // as they were.
    const std::string saved = before ? before : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const char* argv[] = {"kestrel", "home"};
    const CommandLine cl = parse_command_line(2, argv, {"/bin/sh", {}, true, true});
    // Restored ahead of the assertions: a failing ASSERT_TRUE returns from the test at once and
    // would leave the changed variable to later tests in this process.
    if (before)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(cl.run) << cl.error;
    EXPECT_EQ(cl.options.j2.spec, "exec:cat");
    EXPECT_EQ(cl.options.profile, "home");
}

TEST_F(Profiles, AnErrorNamesFileLineAndColumnAndStartsNothing) {
    struct Case {
        const char* text;
        const char* error;  // after "kestrel: FILE:"
    };
    // Lines and columns count from 1. A bad value is reported where the value starts, so in baud =
    // "fast" it is column 8, after the seven characters of "baud = ". An unknown key is reported
    // at its own first character, an unknown table just after the bracket.
    const Case cases[] = {
        {"[profile.a]\nj2 = \"exec:cat\"\nbuad = 9600\n", "3:1: unknown key 'buad'"},
        {"[profile.a]\nbaud = \"fast\"\n", "2:8: baud: expected a whole number"},
        {"[profile.a]\nbaud = 10\n", "2:8: baud: expected 50 to 4000000, not 10"},
        {"[profile.a]\nparity = \"mark\"\n",
         "2:10: parity: expected none, even or odd, not \"mark\""},
        {"[profile.a]\ndtr = \"on\"\n", "2:7: dtr: expected true or false"},
        {"[profile.a]\nj2 = \"tcp:host\"\n", "2:6: j2: "},
        {"[profile.a]\nscript = 3\n", "2:10: script: expected a string"},
        {"[profile.a]\nlog_time = \"utc\"\n", "2:12: log_time: expected none, iso, ms or delta"},
        {"[profiles.a]\nj2 = \"exec:cat\"\n", "1:2: unknown table 'profiles'"},
        {"[profile.a]\nj2 = \"exec:cat\n", "2:"},  // TOML that does not parse
        {"[default]\n[default]\n", "2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dir.write("config.toml", c.text);
        // A bad file stops a plain start even though no profile was asked for, and --list prints
        // no part of the list.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
            const CommandLine cl = parse(args);
            EXPECT_FALSE(cl.run);
            EXPECT_EQ(cl.exit_code, 2);
            EXPECT_EQ(cl.output, "");
            // rfind from position 0 can match only at the start, so each error is a prefix. Short
            // ones such as "2:" pin the place and leave the wording open.
            EXPECT_EQ(cl.error.rfind("kestrel: " + dir.file("config.toml") + ":" + c.error, 0), 0u)
                << cl.error;
        }
    }
}

TEST_F(Profiles, NamedProfileOrFileThatIsMissing) {
    // After --profile the name must exist, whereas a plain word that matches no profile becomes
    // the setup file.
    CommandLine cl = parse({"--profile", "nope"});
    EXPECT_EQ(cl.exit_code, 2);
    EXPECT_NE(cl.error.find("has no profile 'nope'"), std::string::npos) << cl.error;
    // Built by hand because parse() would add a --config of its own.
    const char* argv[] = {"kestrel", "--config", "/nonexistent/config.toml"};
    cl = parse_command_line(3, argv, {"/bin/sh", {}, true, true});
    EXPECT_EQ(cl.exit_code, 2);
    EXPECT_EQ(cl.error, "kestrel: /nonexistent/config.toml: no such file\n");
}

}  // namespace
}  // namespace kestrel::testing
