// Ymodem against lrzsz for real, over a pty: sb sends a batch of three files to kestrel, and
// kestrel sends three to rb; names, sizes, bytes and times as the sender had them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "support/headless_run.h"
#include "support/pty_machine.h"
#include "support/temp_dir.h"
#include "support/transfer_fixture.h"
#include "support/user_script.h"

namespace kestrel::testing {
namespace {

struct BatchFile {
    const char* name;
    size_t size;
};
const BatchFile kBatch[] = {{"empty.bin", 0}, {"odd.bin", 1029}, {"large.bin", 300 * 1024}};
constexpr time_t kFileTime = 1700000000;

void write_batch(const TempDir& dir) {
    unsigned seed = 1;
    for (const BatchFile& f : kBatch) {
        dir.write(f.name, pattern_bytes(f.size, seed++));
        const utimbuf times{kFileTime, kFileTime + seed};
        utime(dir.file(f.name).c_str(), &times);
    }
}

time_t file_time(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

void expect_batch(const TempDir& got, const TempDir& sent) {
    for (const BatchFile& f : kBatch) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(got.exists(f.name));
        EXPECT_EQ(got.read(f.name).size(), f.size);
        EXPECT_TRUE(got.read(f.name) == sent.read(f.name));
        EXPECT_EQ(file_time(got.file(f.name)), file_time(sent.file(f.name)));
    }
}

// The receive dialogue's name is asked as ever; sb's names are used.
TEST(YmodemInterop, SbSendsThreeFilesToKestrel) {
    for (Protocol protocol : {Protocol::ymodem, Protocol::ymodem_g}) {
        SCOPED_TRACE(protocol_info(protocol).cli_name);
        TempDir src;
        write_batch(src);
        // sb flushes its terminal's output as it ends, which on a pty can drop the empty block 0
        // that a streaming sb sends last, unacknowledged: it gets pipes.
        PtyMachine m("cd " + src.path() + " && exec python3 " + test_program("line_relay.py") +
                         " --pipes -- sh -c 'sb -q empty.bin odd.bin large.bin 2>sb.log; sleep 10'",
                     60000, short_delay_unit());
        m.program.set_start_protocol(protocol);
        UserScript user(m);
        user.then([] { return true; }, [&] { m.type(shift_f4_keys("unnamed\r\r")); });
        user.then([&] { return user.transfer_ended(); }, [&] { m.machine.request_exit(0); });
        m.run();
        EXPECT_TRUE(user.printed("Transmission completed . . . File saved")) << src.read("sb.log");
        expect_batch(m.dir, src);
        EXPECT_FALSE(m.dir.exists("unnamed"));
        EXPECT_EQ(m.program.transfer().state().files_saved, 3);
    }
}

// The send dialogue takes the names, or a wildcard.
TEST(YmodemInterop, KestrelSendsThreeFilesToRb) {
    for (bool wildcard : {false, true}) {
        SCOPED_TRACE(wildcard ? "wildcard" : "names");
        TempDir src, out;
        write_batch(src);
        const std::string names = wildcard ? src.file("*.bin")
                                           : src.file("empty.bin") + " " + src.file("odd.bin") +
                                                 " " + src.file("large.bin");
        PtyMachine m("cd " + out.path() + " && exec python3 " + test_program("line_relay.py") +
                         " --latency 2 --pipes -- sh -c 'rb -q 2>rb.log; sleep 10'",
                     120000, short_delay_unit());
        m.program.set_start_protocol(Protocol::ymodem);
        UserScript user(m);
        user.then([] { return true; }, [&] { m.type(shift_f3_keys(names + "\r\r")); });
        user.then([&] { return user.transfer_ended(); }, [&] { m.machine.request_exit(0); });
        m.run();
        EXPECT_TRUE(user.printed("Transmission completed.")) << out.read("rb.log");
        expect_batch(out, src);
        EXPECT_FALSE(user.printed("Re-transmission required."));
    }
}

}  // namespace
}  // namespace kestrel::testing
