// Scripts for real: the built kestrel run headless with --script, against the login host of the
// key-message tests, U-Boot in QEMU, and scripts that fail or never end.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "support/headless_run.h"
#include "support/kestrel_process.h"
#include "support/key_area_text.h"
#include "support/program_session.h"
#include "support/temp_dir.h"
#include "support/transfer_fixture.h"
#include "support/uboot_qemu.h"

namespace kestrel::testing {
namespace {

std::string login_host(const std::string& file = "") {
    return "exec:bash " + test_program("login_host.sh") + (file.empty() ? "" : " " + file);
}

TEST(ScriptRun, LogsOnAndReceivesAFileWithXmodem) {
    TempDir dir;
    const std::string file = pattern_bytes(32 * 128, 5);
    dir.write("host.bin", file);
    dir.write("logon.lua", R"(
send("\r")
assert(expect("login: ", 10000), "no login prompt")
send("alice\r")
assert(expect("Password: ", 10000), "no password prompt")
send("secret\r")
assert(expect("name=alice password=secret early=no", 10000), "not logged on")
assert(expect("$ ", 10000))
send("sx host.bin\r")
assert(expect("receive command now", 10000), "sx is not ready")
local ok, text = transfer.receive("GOT.BIN", "xmodem")
log(text)
exit(ok and 0 or 1)
)");
    const HeadlessRun run = run_headless(dir,
                                         {"--j2", login_host("host.bin"), "--log", "line.log",
                                          "--log-format", "text", "--script", "logon.lua"},
                                         "", 60000);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.error, "kestrel: Transmission completed . . . File saved\n");
    EXPECT_EQ(dir.read("GOT.BIN"), file);
    // log() writes to the line's log too, as a line of its own.
    EXPECT_NE(dir.read("line.log").find("\n-- Transmission completed . . . File saved\n"),
              std::string::npos);
}

// What a script's end makes of the run's status, and an error named by its file and line on
// standard error (the 26th row's text, with no screen).
TEST(ScriptRun, TheRunEndsWithTheScriptsStatusAndAnErrorNamesItsFileAndLine) {
    struct Case {
        const char* script;
        int status;
        const char* error;  // after "kestrel: script DIR/s.lua"
    } cases[] = {
        {"local x = 1\n", 0, nullptr},
        {"exit(3)\nerror('not reached')\n", 3, nullptr},
        {"os.exit(false)\n", 1, nullptr},
        // A loop where the script cannot yield to the machine is stopped.
        {"local n = 0\nstring.gsub('x', '.', function() while true do n = n + 1 end end)\n", 1,
         ":2: ran 500 ms without letting the program go on (in a coroutine of its own or a "
         "callback, where it cannot wait)"},
        // A transfer whose dialogue fails says so, and the program is ready for the next.
        {"local ok, text = transfer.send('NONE.BIN', 'xmodem')\n"
         "assert(not ok and text == 'File not found', text)\n"
         "assert(not transfer.receive('', 'xmodem'))\n",
         1, ":3: bad argument #1 to 'receive' (a file name expected)"},
        {"local t = {}\n\nlocal y = t.x.y\n", 1, ":3: attempt to index a nil value (field 'x')"},
        {"send(\"x\"\nlocal\n", 1, ":2: ')' expected (to close '(' at line 1) near 'local'"},
        {"expect('%', 10)\n", 1, ":1: malformed pattern (ends with '%')"},
        {"pcall(error, 'caught')\nkey('F13')\n", 1,
         ":2: bad argument #1 to 'key' (no key is named 'F13')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        dir.write("s.lua", c.script);
        const HeadlessRun run = run_headless(dir, {"--j2", "exec:cat", "--script", "s.lua"});
        EXPECT_EQ(run.status, c.status);
        const std::string error =
            c.error ? "kestrel: script " + dir.file("s.lua") + c.error + "\n" : "";
        EXPECT_EQ(run.error, error);
    }
}

TEST(ScriptRun, AMissingScriptIsReportedAndEndsTheRun) {
    TempDir dir;
    const HeadlessRun run = run_headless(dir, {"--j2", "exec:cat", "--script", "none.lua"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, "kestrel: script cannot open " + dir.file("none.lua") +
                             ": No such file or directory\n");
}

// A script that computes without end still lets the machine serve its waits: a stop signal,
// EXIT typed and the far end's hangup end the run at once.
TEST(ScriptRun, AnEndlessLoopEndsWithinASecondAtSigtermExitAndAHangup) {
    enum class End { Sigterm, Exit, Hangup };
    struct Case {
        const char* name;
        End end;
        int status;
    } cases[] = {
        {"SIGTERM", End::Sigterm, 128 + SIGTERM},
        {"EXIT", End::Exit, 0},
        {"hangup", End::Hangup, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("loop.lua", "log('looping')\nlocal n = 0\nwhile true do n = n + 1 end\n");
        KestrelProcess kestrel(dir,
                               {"--j2", "exec:sh -c 'read line; exit 4'", "--script", "loop.lua"});
        for (int waited = 0; waited < 10000; waited += 10) {
            if (kestrel.standard_error().find("looping") != std::string::npos) break;
            usleep(10000);
        }
        ASSERT_NE(kestrel.standard_error().find("looping"), std::string::npos);
        switch (c.end) {
            case End::Sigterm:
                kestrel.signal(SIGTERM);
                break;
            case End::Exit:
                kestrel.type(
                    "\x1B"
                    "Ey");
                break;
            case End::Hangup:
                kestrel.type("bye\r");  // the host reads its line and exits
                break;
        }
        const long ms = kestrel.ms_to_end(5000);
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 1000);
        EXPECT_EQ(kestrel.status(), c.status);
    }
}

// A key message's ~[NAME] starts the script NAME of the scripts folder beside the configuration
// file, and the message plays on; the script's end leaves the run going.
TEST(ScriptRun, AKeyMessageStartsAScriptByName) {
    TempDir dir;
    ProgramSession setup;
    setup.tm.env.then([&] {
        set_key_area(setup.program.record(), {"one~[greet]two\r"}, {{10, ""}});
        setup.tm.type(
            "\x1B"
            "1Ay");
    });
    setup.run();
    dir.write("KSTKEY.DAT", setup.tm.dir.read("KSTKEY.DAT"));
    dir.write("config.toml", "");
    std::filesystem::create_directory(dir.file("scripts"));
    dir.write("scripts/greet.lua", "expect('onetwo', 10000) send('three\\r') log('greeted')\n");
    KestrelProcess kestrel(dir, {"--config", dir.file("config.toml"), "--j2", "exec:cat"});
    kestrel.type(
        "\x1B"
        "S");
    for (int waited = 0; waited < 10000; waited += 10) {
        if (kestrel.standard_error().find("greeted") != std::string::npos) break;
        usleep(10000);
    }
    EXPECT_EQ(kestrel.standard_error(), "kestrel: greeted\n");
    usleep(200000);
    kestrel.type(
        "\x1B"
        "Ey");
    ASSERT_TRUE(kestrel.wait_for_end(5000));
    EXPECT_EQ(kestrel.status(), 0);
    const std::vector<std::string> rows = kestrel.screen();
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    EXPECT_NE(text.find("onetwo\nthree\n"), std::string::npos) << text;
}

// A board driven from a script as CI would: the autoboot stopped, a file loaded with Ymodem and
// U-Boot's crc32 of it compared with the file's; a wrong CRC fails the run.
TEST(ScriptRun, StopsUbootLoadsAFileWithYmodemAndChecksItsCrc) {
    if (const std::string why = UbootQemu::missing(); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    dir.write("load.lua", R"lua(
local file, crc, address = arg[1], arg[2], arg[3]
local size = io.open(file, "rb"):seek("end")
assert(expect("Hit any key", 60000), "no autoboot")
send(" ")
assert(expect("=> ", 10000), "no prompt")
send("loady " .. address .. "\r")
assert(expect("Ready for binary", 10000), "loady is not ready")
local ok, text = transfer.send(file, "ymodem")
assert(ok, text)
assert(expect("## Total Size", 60000), "loady did not end")
assert(expect("=> ", 10000))
send(string.format("crc32 %s %x\r", address, size))
local _, got = expect("==> (%x%x%x%x%x%x%x%x)", 10000)
log("crc32 " .. tostring(got))
exit(got == crc and 0 or 1)
)lua");
    struct Case {
        size_t size;
        bool right_crc;
        int status;
    } cases[] = {{300 * 1024, true, 0}, {1024, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        UbootQemu board;
        const std::string file = pattern_bytes(c.size, 11);
        dir.write("Y.BIN", file);
        const std::string crc = c.right_crc ? crc32_hex(file) : "00000000";
        const HeadlessRun run = run_headless(dir,
                                             {"--j2", board.console(), "--script", "load.lua",
                                              "Y.BIN", crc, UbootQemu::kLoadAddress},
                                             "", 120000);
        EXPECT_EQ(run.status, c.status) << run.error;
        EXPECT_EQ(run.error, "kestrel: crc32 " + crc32_hex(file) + "\n");
    }
}

}  // namespace
}  // namespace kestrel::testing
