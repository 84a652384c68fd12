// Xmodem (checksum, CRC and 1,024-byte blocks) and Ymodem over a noisy line: a relay between
// kestrel and lrzsz changes, loses and doubles bytes at random, and rx and rb report errors of
// their own. Every run ends with the file whole or with the abort message; a damaged file is never
// reported as saved.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>

#include "support/headless_run.h"
#include "support/pty_machine.h"
#include "support/temp_dir.h"
#include "support/transfer_fixture.h"
#include "support/user_script.h"

namespace kestrel::testing {
namespace {

// A relay that damages what `direction` names: each byte is changed, lost or doubled with
// the chance `p`. rx gets pipes, since it flushes a terminal's output as it ends.
std::string noisy_line(const std::string& direction, double p, int seed) {
    const std::string chance = std::to_string(p);
    return "python3 " + test_program("line_relay.py") + " --latency 2 --damage " + direction +
           " --corrupt " + chance + " --drop " + chance + " --repeat " + chance + " --seed " +
           std::to_string(seed) + (direction == "to-program" ? " --pipes" : "") +
           " --log relay.log -- ";
}

// Runs until the transfer has ended either way, then ends kestrel.
void end_after_transfer(PtyMachine& m, UserScript& user) {
    user.then([&] { return user.transfer_ended() && user.quiet_for_ms(200); },
              [&] { m.machine.request_exit(0); });
}

// The Xmodems of the noise tests: kestrel's protocol, the lrzsz command and its runs; each a
// test of its own, so that they run side by side.
struct Variant {
    Protocol protocol;
    const char* command;
    int runs;
};

void PrintTo(const Variant& v, std::ostream* os) {
    *os << protocol_info(v.protocol).cli_name << " with " << v.command;
}

class XmodemNoiseReceive : public ::testing::TestWithParam<Variant> {};
class XmodemNoiseSend : public ::testing::TestWithParam<Variant> {};

std::string variant_name(const ::testing::TestParamInfo<Variant>& info) {
    std::string name =
        std::string(protocol_info(info.param.protocol).cli_name) + "_" + info.param.command;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

TEST_P(XmodemNoiseReceive, KestrelReceivesFromSx) {
    // A few damaged bytes in each file of 16 KB; now and then enough for the ten NAKs that
    // end a receive.
    constexpr size_t kFileSize = 16 * 1024;
    const Variant& v = GetParam();
    int saved = 0;
    for (int seed = 1; seed <= v.runs; ++seed) {
        SCOPED_TRACE(seed);
        TempDir work;
        const std::string file = pattern_bytes(kFileSize, static_cast<unsigned>(seed));
        work.write("file.bin", file);
        PtyMachine m("cd " + work.path() + " && exec " + noisy_line("from-program", 0.0001, seed) +
                         "sh -c 'exec " + v.command + " -q file.bin 2>sx.log'",
                     120000, short_delay_unit());
        m.program.set_start_protocol(v.protocol);
        UserScript user(m);
        // Once sx waits for the first NAK, which it would miss while it starts.
        user.then([&] { return user.after_ms(500); },
                  [&] { m.type(shift_f4_keys(work.file("in.bin") + "\r\r")); });
        end_after_transfer(m, user);
        m.run();
        ASSERT_TRUE(user.transfer_ended()) << work.read("relay.log");
        std::string padded = file;
        padded.resize((file.size() + 127) / 128 * 128, '\x1A');
        const std::string in = work.read("in.bin");
        if (user.printed("File saved")) {
            ++saved;
            EXPECT_TRUE(in == padded) << work.read("relay.log");
        } else {
            // What arrived, block by block, before the receive gave up.
            EXPECT_TRUE(user.printed("File not transfered") || user.printed("Partial file saved"));
            EXPECT_EQ(in.size() % 128, 0u);
            EXPECT_TRUE(padded.compare(0, in.size(), in) == 0);
        }
    }
    // The noise is light enough for files to come through.
    EXPECT_GE(saved, 1);
}

TEST_P(XmodemNoiseSend, KestrelSendsToRx) {
    constexpr size_t kFileSize = 8 * 1024;
    const Variant& v = GetParam();
    int completed = 0;
    for (int seed = 1; seed <= v.runs; ++seed) {
        SCOPED_TRACE(seed);
        TempDir work;
        const std::string file = pattern_bytes(kFileSize, static_cast<unsigned>(seed) + 100);
        work.write("file.bin", file);
        // rx also finds an error of its own every 3,000 bytes. The line stays up a while after
        // rx ends, so that its last ACK arrives and kestrel reports the end of the send.
        PtyMachine m("cd " + work.path() + " && exec " + noisy_line("to-program", 0.00005, seed) +
                         "sh -c '" + v.command + " -q --errors 3000 out.bin 2>rx.log; sleep 5'",
                     120000, short_delay_unit());
        m.program.set_start_protocol(v.protocol);
        UserScript user(m);
        user.then([] { return true; },
                  [&] { m.type(shift_f3_keys(work.file("file.bin") + "\r\r")); });
        end_after_transfer(m, user);
        m.run();
        ASSERT_TRUE(user.transfer_ended()) << work.read("relay.log");
        EXPECT_TRUE(user.printed("Re-transmission required."));
        if (user.printed("Transmission completed.")) {
            ++completed;
            std::string sent = file;
            sent.resize((file.size() / 128 + 1) * 128, '\x1A');
            // Xmodem-1K's file of whole long blocks ends with one short block of SUB.
            EXPECT_TRUE(work.read("out.bin") == sent) << work.read("relay.log");
        } else {
            EXPECT_TRUE(user.printed("File not transfered"));
        }
    }
    EXPECT_GE(completed, 1);
}

// Ymodem's file comes under its own name, exactly its size.
TEST(YmodemNoise, KestrelReceivesFromSb) {
    constexpr size_t kFileSize = 16 * 1024;
    int saved = 0;
    for (int seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        TempDir work;
        const std::string file = pattern_bytes(kFileSize, static_cast<unsigned>(seed) + 200);
        work.write("file.bin", file);
        PtyMachine m("cd " + work.path() + " && exec " + noisy_line("from-program", 0.0001, seed) +
                         "sh -c 'exec sb -q file.bin 2>sb.log'",
                     120000, short_delay_unit());
        m.program.set_start_protocol(Protocol::ymodem);
        UserScript user(m);
        user.then([&] { return user.after_ms(500); },
                  [&] { m.type(shift_f4_keys("spare.bin\r\r")); });
        end_after_transfer(m, user);
        m.run();
        ASSERT_TRUE(user.transfer_ended()) << work.read("relay.log");
        const std::string in = m.dir.read("file.bin");
        if (user.printed("File saved")) {
            ++saved;
            EXPECT_TRUE(in == file) << work.read("relay.log");
        } else {
            EXPECT_TRUE(user.printed("File not transfered") || user.printed("Partial file saved"));
            EXPECT_LE(in.size(), file.size());
            EXPECT_TRUE(file.compare(0, in.size(), in) == 0);
        }
    }
    EXPECT_GE(saved, 1);
}

TEST(YmodemNoise, KestrelSendsToRb) {
    constexpr size_t kFileSize = 8 * 1024;
    int completed = 0;
    for (int seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        TempDir work;
        const std::string file = pattern_bytes(kFileSize, static_cast<unsigned>(seed) + 300);
        work.write("file.bin", file);
        std::filesystem::create_directory(work.file("out"));
        PtyMachine m("cd " + work.path() + " && exec " + noisy_line("to-program", 0.00005, seed) +
                         "sh -c 'cd out && rb -q --errors 3000 2>../rb.log; sleep 5'",
                     120000, short_delay_unit());
        m.program.set_start_protocol(Protocol::ymodem);
        UserScript user(m);
        user.then([] { return true; },
                  [&] { m.type(shift_f3_keys(work.file("file.bin") + "\r\r")); });
        end_after_transfer(m, user);
        m.run();
        ASSERT_TRUE(user.transfer_ended()) << work.read("relay.log");
        EXPECT_TRUE(user.printed("Re-transmission required."));
        if (user.printed("Transmission completed.")) {
            ++completed;
            EXPECT_TRUE(work.read("out/file.bin") == file) << work.read("relay.log");
        } else {
            EXPECT_TRUE(user.printed("File not transfered"));
        }
    }
    EXPECT_GE(completed, 1);
}

INSTANTIATE_TEST_SUITE_P(Variants, XmodemNoiseReceive,
                         ::testing::Values(Variant{Protocol::xmodem, "sx", 8},
                                           Variant{Protocol::xmodem_crc, "sx", 4},
                                           Variant{Protocol::xmodem_crc, "sx -k", 4}),
                         variant_name);
INSTANTIATE_TEST_SUITE_P(Variants, XmodemNoiseSend,
                         ::testing::Values(Variant{Protocol::xmodem, "rx", 8},
                                           Variant{Protocol::xmodem_crc, "rx -c", 4},
                                           Variant{Protocol::xmodem_1k, "rx -c", 4}),
                         variant_name);

}  // namespace
}  // namespace kestrel::testing
