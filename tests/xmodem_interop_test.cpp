// Xmodem against lrzsz for real, over a pty: sx sends to kestrel, kestrel sends to rx; checksum
// blocks, CRC blocks and 1,024-byte blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/headless_run.h"
#include "support/pty_machine.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/transfer_fixture.h"
#include "support/user_script.h"

namespace kestrel::testing {
namespace {

std::string padded_to_blocks(std::string s) {
    s.resize((s.size() + 127) / 128 * 128, '\x1A');
    return s;
}

const size_t kSizes[] = {0, 1, 127, 128, 129, 300 * 1024};

// The pause before each refill of the 4 KB send buffer is 4 delay units: 30 s in all for
// 300 KB at the default unit of 100 ms. The tests use 10 ms.
// The file as an Xmodem receiver keeps it: whole blocks, the last filled up with SUB; this
// sender sends floor(size / 128) + 1 blocks.
std::string as_sent_by_kestrel(std::string s) {
    s.resize((s.size() / 128 + 1) * 128, '\x1A');
    return s;
}

TEST(XmodemInterop, SxSendsToKestrel) {
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        TempDir work;
        const std::string file = pattern_bytes(size, static_cast<unsigned>(size));
        work.write("file.bin", file);
        PtyMachine m("cd " + work.path() + " && exec sx -q file.bin 2>sx.log", 60000,
                     short_delay_unit());
        m.program.set_start_protocol(Protocol::xmodem);
        UserScript user(m);
        user.then([] { return true; },
                  [&] { m.type(shift_f4_keys(work.file("in.bin") + "\r\r")); });
        EXPECT_EQ(m.run(), 0) << work.read("sx.log");
        EXPECT_TRUE(user.printed("Transmission completed . . . File saved"));
        EXPECT_TRUE(work.read("in.bin") == padded_to_blocks(file));
    }
}

TEST(XmodemInterop, KestrelSendsToRx) {
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        TempDir work;
        const std::string file = pattern_bytes(size, static_cast<unsigned>(size) + 1);
        work.write("file.bin", file);
        // rx empties its input right after each ACK; on a pty the next block could come sooner
        // than that, so the line between has the transit time of a real one. rx flushes its
        // terminal's output as it ends, which on a pty can drop its last ACK, that of the EOT:
        // it gets pipes. The line stays up after rx ends, as a host's would.
        PtyMachine m("cd " + work.path() + " && exec python3 " + test_program("line_relay.py") +
                         " --latency 2 --pipes -- sh -c 'rx -q out.bin 2>rx.log; sleep 10'",
                     120000, short_delay_unit());
        m.program.set_start_protocol(Protocol::xmodem);
        UserScript user(m);
        user.then([] { return true; },
                  [&] { m.type(shift_f3_keys(work.file("file.bin") + "\r\r")); });
        user.then([&] { return user.transfer_ended(); }, [&] { m.machine.request_exit(0); });
        m.run();
        EXPECT_TRUE(user.printed("Transmission completed.")) << work.read("rx.log");
        EXPECT_TRUE(work.read("out.bin") == as_sent_by_kestrel(file));
        EXPECT_FALSE(user.printed("did not acknowledge"));
    }
}

// The file with SUB after it to the end of its last block, whatever the blocks' sizes.
bool holds_file_then_sub(const std::string& got, const std::string& file) {
    return got.size() >= file.size() && got.size() - file.size() <= 1024 &&
           got.compare(0, file.size(), file) == 0 &&
           std::all_of(got.begin() + static_cast<std::ptrdiff_t>(file.size()), got.end(),
                       [](char c) { return c == '\x1A'; });
}

// Xmodem-CRC asks sx for CRC blocks, which sx sends in 128 bytes, or in 1,024 with -k.
TEST(XmodemInterop, SxSendsCrcAndLongBlocksToKestrel) {
    struct Case {
        const char* sx;
        size_t size;
    } cases[] = {{"sx", 1},       {"sx", 300 * 1024}, {"sx -k", 0},
                 {"sx -k", 1024}, {"sx -k", 1025},    {"sx -k", 300 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sx) + " " + std::to_string(c.size));
        TempDir work;
        const std::string file = pattern_bytes(c.size, static_cast<unsigned>(c.size) + 3);
        work.write("file.bin", file);
        PtyMachine m("cd " + work.path() + " && exec " + c.sx + " -q file.bin 2>sx.log", 60000,
                     short_delay_unit());
        m.program.set_start_protocol(Protocol::xmodem_crc);
        UserScript user(m);
        user.then([] { return true; },
                  [&] { m.type(shift_f4_keys(work.file("in.bin") + "\r\r")); });
        EXPECT_EQ(m.run(), 0) << work.read("sx.log");
        EXPECT_TRUE(user.printed("Transmission completed . . . File saved"));
        EXPECT_TRUE(m.program.transfer().state().crc);
        EXPECT_TRUE(holds_file_then_sub(work.read("in.bin"), file));
    }
}

// rx -c asks kestrel for CRC blocks, whichever Xmodem is chosen; Xmodem-1K sends it long ones.
TEST(XmodemInterop, KestrelSendsCrcAndLongBlocksToRx) {
    struct Case {
        Protocol protocol;
        size_t size;
    } cases[] = {{Protocol::xmodem, 300},           {Protocol::xmodem_crc, 1},
                 {Protocol::xmodem_crc, 20 * 1024}, {Protocol::xmodem_1k, 0},
                 {Protocol::xmodem_1k, 1025},       {Protocol::xmodem_1k, 300 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(protocol_info(c.protocol).cli_name);
        SCOPED_TRACE(c.size);
        TempDir work;
        const std::string file = pattern_bytes(c.size, static_cast<unsigned>(c.size) + 5);
        work.write("file.bin", file);
        PtyMachine m("cd " + work.path() + " && exec python3 " + test_program("line_relay.py") +
                         " --latency 2 --pipes -- sh -c 'rx -c -q out.bin 2>rx.log; sleep 10'",
                     120000, short_delay_unit());
        m.program.set_start_protocol(c.protocol);
        UserScript user(m);
        user.then([] { return true; },
                  [&] { m.type(shift_f3_keys(work.file("file.bin") + "\r\r")); });
        user.then([&] { return user.transfer_ended(); }, [&] { m.machine.request_exit(0); });
        m.run();
        EXPECT_TRUE(user.printed("Transmission completed.")) << work.read("rx.log");
        EXPECT_TRUE(m.program.transfer().state().crc);
        EXPECT_TRUE(holds_file_then_sub(work.read("out.bin"), file));
    }
}

// kestrel ends a receive from sx before the end (the stop key, a full disk): it keeps the blocks
// that arrived, says the file is partial and tells sx, which ends by itself (the line then hangs
// up and the run ends with sx's status).
TEST(XmodemInterop, SxEndsByItselfWhenKestrelEndsTheReceive) {
    struct Case {
        const char* name;
        bool full_disk;
        const char* text;
    } cases[] = {
        {"the stop key", false, "Transmission stopped . . . Partial file saved"},
        {"a full disk", true, "Disk is full . . . Partial file saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        const std::string file = pattern_bytes(300 * 1024, 11);
        work.write("file.bin", file);
        SmallDisk disk(work.file("disk"), 64 * 1024);
        if (c.full_disk && !disk.ready()) GTEST_SKIP() << disk.why_not();
        const std::string in = (c.full_disk ? disk.path() : work.path()) + "/in.bin";
        PtyMachine m("cd " + work.path() + " && exec sx -q file.bin 2>sx.log", 60000,
                     short_delay_unit());
        m.program.set_start_protocol(Protocol::xmodem);
        UserScript user(m);
        user.then([] { return true; }, [&] { m.type(shift_f4_keys(in + "\r\r")); });
        if (!c.full_disk)
            user.then([&] { return user.printed("Receiving Block   40"); },
                      [&] { m.type("\x1A"); });
        const int status = m.run();
        EXPECT_NE(status, PtyMachine::kTimedOut) << "sx did not end";
        EXPECT_NE(status, 0);
        EXPECT_TRUE(user.printed(c.text)) << work.read("sx.log");
        EXPECT_FALSE(user.printed("File saved"));
        const std::string got = work.read(c.full_disk ? "disk/in.bin" : "in.bin");
        EXPECT_EQ(got.size() % 128, 0u);
        EXPECT_GE(got.size(), 40u * 128);
        EXPECT_TRUE(file.compare(0, got.size(), got) == 0);
    }
}

// rx cancelled while kestrel sends (SIGINT makes it send its CANs): the send ends as not
// transferred, never as completed.
TEST(XmodemInterop, KestrelsSendEndsWhenRxCancels) {
    TempDir work;
    const std::string file = pattern_bytes(300 * 1024, 12);
    work.write("file.bin", file);
    PtyMachine m("cd " + work.path() + " && exec python3 " + test_program("line_relay.py") +
                     " --latency 2 --pipes -- sh -c 'rx -q out.bin 2>rx.log & rx=$!; " +
                     "sleep 2; kill -INT $rx; wait; sleep 10'",
                 60000, short_delay_unit());
    m.program.set_start_protocol(Protocol::xmodem);
    UserScript user(m);
    user.then([] { return true; }, [&] { m.type(shift_f3_keys(work.file("file.bin") + "\r\r")); });
    user.then([&] { return user.transfer_ended(); }, [&] { m.machine.request_exit(0); });
    m.run();
    EXPECT_TRUE(user.printed("File not transfered")) << work.read("rx.log");
    EXPECT_FALSE(user.printed("Transmission completed."));
    EXPECT_LT(work.read("out.bin").size(), file.size());
}

}  // namespace
}  // namespace kestrel::testing
