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

// What kestrel kept of the records that `tool` made of `file`, printed by a host with cat, its
// terminal's echo off, and not acknowledged.
struct Received {
    bool saved = false;
    bool checksum_error = false;
    std::string file;
    std::string note;
};
Received receive_output_of(const std::string& tool, const std::string& file) {
    TempDir work;
    work.write("file.bin", file);
    if (shell("cd " + work.path() + " && " + tool) != 0) return {};
    PtyMachine m(shell_in(work.path()), 60000, short_delay_unit());
    m.program.set_start_protocol(Protocol::srec);
    m.program.record()[Field::ack_enabled] = 0;
    UserScript user(m);
    user.then([&] { return user.at_prompt(); },
              [&] {
                  m.type(shift_f4_keys(work.file("in.bin") +
                                       "\rstty -echo; cat file.srec; stty echo\r\r"));
              });
    user.then([&] { return user.transfer_ended() && user.at_prompt(); }, [&] { m.type("exit\r"); });
    m.run();
    return {user.printed("Transmission completed . . . File saved"), user.printed("CHECKSUM ERROR"),
            work.read("in.bin"), m.machine.progress().note};
}

// objcopy writes a header naming its output and ends with S9, S8 or S7; srec_cat writes its
// own header, S1 records below 64 KB and S2 above, and ends with the count record S5 alone.
// Both write S3 records when asked.
TEST(SRecordsInterop, ReceivesTheOutputOfObjcopyAndSrecCat) {
    if (tools_missing()) GTEST_SKIP() << "objcopy (binutils) or srec_cat (srecord) is missing";
    const std::string objcopy = "objcopy -I binary -O srec ";
    const std::string srec_cat = "srec_cat file.bin -binary -o file.srec -motorola";
    const std::string srec_cat_header = "http://srecord.sourceforge.net/";
    struct Case {
        std::string tool;
        std::string header;
        size_t size;
    } cases[] = {
        {objcopy + "file.bin file.srec", "file.srec", kSizes[0]},
        {objcopy + "file.bin file.srec", "file.srec", kSizes[1]},
        {objcopy + "file.bin file.srec", "file.srec", kSizes[2]},
        {objcopy + "--srec-forceS3 file.bin file.srec", "file.srec", kSizes[1]},
        {srec_cat, srec_cat_header, kSizes[0]},
        {srec_cat, srec_cat_header, kSizes[1]},
        {srec_cat, srec_cat_header, kSizes[2]},
        {srec_cat + " -address-length=4", srec_cat_header, kSizes[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + ", " + std::to_string(c.size) + " bytes");
        const std::string file = pattern_bytes(c.size, static_cast<unsigned>(c.size));
        const Received got = receive_output_of(c.tool, file);
        EXPECT_TRUE(got.saved);
        EXPECT_FALSE(got.checksum_error);
        EXPECT_TRUE(got.file == file) << got.file.size() << " bytes";
        EXPECT_TRUE(got.note.ends_with(": S-record header \"" + c.header + "\"")) << got.note;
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
