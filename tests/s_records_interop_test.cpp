// S-records with the standard tools for real, over a pty: kestrel receives what objcopy and
// srec_cat make of a file, and a host keeps kestrel's own records of a file, which objcopy and
// srec_cat read back into it.
#include <gtest/gtest.h>

#include <cstdlib>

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

// objcopy comes with binutils, srec_cat with srecord.
bool tools_missing() {
    return shell("command -v objcopy >/dev/null && command -v srec_cat >/dev/null") != 0;
}

// Small, odd, and above 64 KB, where the tools and kestrel write S2 records.
const size_t kSizes[] = {1, 1007, 70001};

// A host that prints the records made by `tool` with cat, its terminal's echo off, and does
// not acknowledge. objcopy writes a header naming its output and ends with S9, S8 or S7;
// srec_cat writes its own header, S1 records below 64 KB and S2 above, and ends with the
// count record S5 alone.
TEST(SRecordsInterop, ReceivesTheOutputOfObjcopyAndSrecCat) {
    if (tools_missing()) GTEST_SKIP() << "objcopy (binutils) or srec_cat (srecord) is missing";
    struct Tool {
        std::string command;
        std::string header;
    };
    const Tool tools[] = {
        {"objcopy -I binary -O srec file.bin file.srec", "file.srec"},
        {"srec_cat file.bin -binary -o file.srec -motorola", "http://srecord.sourceforge.net/"},
    };
    for (const Tool& tool : tools) {
        for (size_t size : kSizes) {
            SCOPED_TRACE(tool.command + ", " + std::to_string(size) + " bytes");
            TempDir work;
            const std::string file = pattern_bytes(size, static_cast<unsigned>(size));
            work.write("file.bin", file);
            ASSERT_EQ(shell("cd " + work.path() + " && " + tool.command), 0);
            PtyMachine m(shell_in(work.path()), 60000, short_delay_unit());
            m.program.set_start_protocol(Protocol::srec);
            m.program.record()[Field::ack_enabled] = 0;
            UserScript user(m);
            user.then([&] { return user.at_prompt(); },
                      [&] {
                          m.type(shift_f4_keys(work.file("in.bin") +
                                               "\rstty -echo; cat file.srec; stty echo\r\r"));
                      });
            user.then([&] { return user.transfer_ended() && user.at_prompt(); },
                      [&] { m.type("exit\r"); });
            EXPECT_EQ(m.run(), 0);
            EXPECT_TRUE(user.printed("Transmission completed . . . File saved"));
            EXPECT_FALSE(user.printed("CHECKSUM ERROR"));
            EXPECT_TRUE(work.read("in.bin") == file) << work.read("in.bin").size() << " bytes";
            EXPECT_TRUE(
                m.machine.progress().note.ends_with(": S-record header \"" + tool.header + "\""))
                << m.machine.progress().note;
        }
    }
}

// S3 records, which both tools write when asked: objcopy ends them with S7.
TEST(SRecordsInterop, ReceivesS3Records) {
    if (tools_missing()) GTEST_SKIP() << "objcopy (binutils) or srec_cat (srecord) is missing";
    for (const char* tool :
         {"objcopy -I binary -O srec --srec-forceS3 file.bin file.srec",
          "srec_cat file.bin -binary -o file.srec -motorola -address-length=4"}) {
        SCOPED_TRACE(tool);
        TempDir work;
        const std::string file = pattern_bytes(1007, 3);
        work.write("file.bin", file);
        ASSERT_EQ(shell("cd " + work.path() + " && " + tool), 0);
        PtyMachine m(shell_in(work.path()), 60000, short_delay_unit());
        m.program.set_start_protocol(Protocol::srec);
        m.program.record()[Field::ack_enabled] = 0;
        UserScript user(m);
        user.then([&] { return user.at_prompt(); },
                  [&] {
                      m.type(shift_f4_keys(work.file("in.bin") +
                                           "\rstty -echo; cat file.srec; stty echo\r\r"));
                  });
        user.then([&] { return user.transfer_ended() && user.at_prompt(); },
                  [&] { m.type("exit\r"); });
        EXPECT_EQ(m.run(), 0);
        EXPECT_TRUE(user.printed("Transmission completed . . . File saved"));
        EXPECT_TRUE(work.read("in.bin") == file);
    }
}

// kestrel sends to a host that keeps the records and acknowledges each; both tools read them
// back into the file, which starts at address 0.
TEST(SRecordsInterop, ObjcopyAndSrecCatReadKestrelsRecordsBackIntoTheFile) {
    if (tools_missing()) GTEST_SKIP() << "objcopy (binutils) or srec_cat (srecord) is missing";
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        TempDir work;
        const std::string file = pattern_bytes(size, static_cast<unsigned>(size) + 1);
        work.write("file.bin", file);
        PtyMachine m(shell_in(work.path()), 60000, short_delay_unit());
        m.program.set_start_protocol(Protocol::srec);
        UserScript user(m);
        user.then([&] { return user.at_prompt(); },
                  [&] {
                      m.type(shift_f3_keys(work.file("file.bin") + "\rpython3 " +
                                           test_program("hex_host.py") + " out.srec\r\r"));
                  });
        // The shell's prompt comes before the completion message, which waits for a quiet line.
        user.then([&] { return user.transfer_ended() && user.quiet_for_ms(300); },
                  [&] { m.type("exit\r"); });
        EXPECT_EQ(m.run(), 0);
        EXPECT_TRUE(user.printed("Transmission completed."));
        EXPECT_FALSE(user.printed("Re-transmission required."));
        const std::string records = work.read("out.srec");
        EXPECT_EQ(records.substr(0, 2), "S0");
        EXPECT_EQ(records.substr(records.find('\n') + 1, 2), size > 65536 ? "S2" : "S1");
        ASSERT_EQ(shell("cd " + work.path() +
                        " && objcopy -I srec -O binary out.srec objcopy.bin"
                        " && srec_cat out.srec -motorola -o srec_cat.bin -binary"),
                  0);
        EXPECT_TRUE(work.read("objcopy.bin") == file);
        EXPECT_TRUE(work.read("srec_cat.bin") == file);
    }
}

}  // namespace
}  // namespace kestrel::testing
