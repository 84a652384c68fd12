// Intel-hex with the standard tools for real: kestrel receives what objcopy and srec_cat make
// of a file, and a host keeps kestrel's own records of a file, which objcopy reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "support/headless_run.h"
#include "support/pty_machine.h"
#include "support/temp_dir.h"
#include "support/transfer_fixture.h"
#include "support/user_script.h"

namespace kestrel::testing {
namespace {

int shell(const std::string& command) {
    return std::system(command.c_str());
}

// A host that prints the hex file made by `tool` with cat and does not acknowledge.
TEST(IntelHexInterop, ReceivesTheOutputOfObjcopyAndSrecCat) {
    const std::string tools[] = {
        "objcopy -I binary -O ihex file.bin file.hex",
        "srec_cat file.bin -binary -o file.hex -intel",
    };
    for (const std::string& tool : tools) {
        SCOPED_TRACE(tool);
        TempDir work;
        // 100 KB, a whole number of records: the file is the original exactly.
        const std::string file = pattern_bytes(100 * 1024, 5);
        work.write("file.bin", file);
        ASSERT_EQ(shell("cd " + work.path() + " && " + tool), 0);
        PtyMachine m(shell_in(work.path()), 60000, short_delay_unit());
        m.program.set_start_protocol(Protocol::intel_hex);
        m.program.record()[Field::ack_enabled] = 0;
        UserScript user(m);
        user.then([&] { return user.at_prompt(); },
                  [&] { m.type(shift_f4_keys(work.file("in.bin") + "\rcat file.hex\r\r")); });
        user.then([&] { return user.transfer_ended() && user.at_prompt(); },
                  [&] { m.type("exit\r"); });
        EXPECT_EQ(m.run(), 0);
        EXPECT_TRUE(user.printed("Transmission completed . . . File saved"));
        EXPECT_FALSE(user.printed("CHECKSUM ERROR"));
        EXPECT_TRUE(work.read("in.bin") == file);
    }
}

// A host that prints the records with cat while kestrel acknowledges each one: on a terminal
// that echoes, the echo of an ACK ("^F") can land inside a record that follows. A file with a
// record missing is never said to be saved; with the echo off it arrives exactly.
TEST(IntelHexInterop, AnEchoingHostNeverYieldsASavedFileWithAGap) {
    for (bool echo : {true, false}) {
        SCOPED_TRACE(echo ? "echo" : "stty -echo");
        TempDir work;
        const std::string file = pattern_bytes(100000, 9);
        work.write("file.bin", file);
        ASSERT_EQ(shell("cd " + work.path() + " && objcopy -I binary -O ihex file.bin file.hex"),
                  0);
        PtyMachine m(shell_in(work.path()), 60000, short_delay_unit());
        m.program.set_start_protocol(Protocol::intel_hex);
        m.program.record()[Field::ack_enabled] = 1;
        UserScript user(m);
        const std::string command = echo ? "cat file.hex" : "stty -echo; cat file.hex; stty echo";
        user.then([&] { return user.at_prompt(); },
                  [&] { m.type(shift_f4_keys(work.file("in.bin") + "\r" + command + "\r\r")); });
        // The host's terminal holds the acknowledgements that cat never read: the shell takes
        // them for a command line that does not end. The test ends kestrel instead.
        user.then([&] { return user.printed("ile saved"); }, [&] { m.machine.request_exit(0); });
        EXPECT_EQ(m.run(), 0);
        const std::string in = work.read("in.bin");
        if (user.printed("Transmission completed . . . File saved")) {
            EXPECT_TRUE(in == file) << in.size() << " bytes";
        } else {
            EXPECT_TRUE(user.printed("Partial file saved"));
            EXPECT_TRUE(file.compare(0, in.size(), in) == 0) << in.size() << " bytes";
        }
        if (!echo) {
            EXPECT_TRUE(user.printed("Transmission completed . . . File saved"));
            EXPECT_EQ(in.size(), file.size());
        }
    }
}

// kestrel's records carry 16-bit addresses that start again at 0000 after FFE0, with no
// address records: objcopy reads each 64 KB of them as a file of its own.
std::vector<std::string> pieces_of_64k(const std::string& records) {
    std::vector<std::string> pieces;
    std::istringstream in(records);
    std::string line;
    std::string piece;
    while (std::getline(in, line)) {
        if (line.size() < 11) continue;
        if (line.compare(0, 3, ":00") == 0) break;
        if (line.compare(3, 4, "0000") == 0 && !piece.empty()) {
            pieces.push_back(piece + ":00000001FF\n");
            piece.clear();
        }
        piece += line + "\n";
    }
    if (!piece.empty()) pieces.push_back(piece + ":00000001FF\n");
    return pieces;
}

TEST(IntelHexInterop, ObjcopyReadsKestrelsRecordsBackIntoTheFile) {
    TempDir work;
    const std::string file = pattern_bytes(300 * 1024, 6);
    work.write("file.bin", file);
    PtyMachine m(shell_in(work.path()), 60000, short_delay_unit());
    m.program.set_start_protocol(Protocol::intel_hex);
    UserScript user(m);
    user.then([&] { return user.at_prompt(); },
              [&] {
                  m.type(shift_f3_keys(work.file("file.bin") + "\rpython3 " +
                                       test_program("hex_host.py") + " out.hex\r\r"));
              });
    // The shell's prompt comes before the completion message, which waits for a quiet line.
    user.then([&] { return user.transfer_ended() && user.quiet_for_ms(300); },
              [&] { m.type("exit\r"); });
    EXPECT_EQ(m.run(), 0);
    EXPECT_TRUE(user.printed("Transmission completed."));
    EXPECT_FALSE(user.printed("Re-transmission required."));
    const std::vector<std::string> pieces = pieces_of_64k(work.read("out.hex"));
    ASSERT_EQ(pieces.size(), 5u);
    std::string back;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string name = "piece" + std::to_string(i);
        work.write(name + ".hex", pieces[i]);
        ASSERT_EQ(shell("cd " + work.path() + " && objcopy -I ihex -O binary " + name + ".hex " +
                        name + ".bin"),
                  0);
        back += work.read(name + ".bin");
    }
    EXPECT_TRUE(back == file);
}

}  // namespace
}  // namespace kestrel::testing
