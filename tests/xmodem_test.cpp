// Checksum Xmodem on the test machine: the blocks the sender builds, its start and retries,
// the receiver's NAKs, repeats and damaged blocks, and the line format of the transfer.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/transfer_fixture.h"
#include "support/xmodem_peer.h"

namespace kestrel::testing {
namespace {

class Xmodem : public TransferTest {
  protected:
    Xmodem() { protocol(kProtocolXmodem); }
};

struct XmodemRun : TransferRun {
    XmodemRun() { protocol(kProtocolXmodem); }
};

TEST_F(Xmodem, SentBlocksHoldTheFilePaddedWithSub) {
    struct Case {
        size_t size;
        size_t blocks;
    } cases[] = {{300, 3}, {256, 3}, {0, 1}, {128, 2}, {127, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        XmodemRun t;
        const std::string file = pattern_bytes(c.size);
        t.tm.dir.write("F.BIN", file);
        XmodemReceiverPeer peer;
        t.then_send("F.BIN");
        t.then_peer(peer, std::string(1, kNak));
        EXPECT_FALSE(t.run());
        std::string padded = file;
        padded.resize(c.blocks * 128, '\x1A');
        EXPECT_EQ(peer.data, padded);
        ASSERT_EQ(peer.blocks.size(), c.blocks);
        for (size_t i = 0; i < c.blocks; ++i) {
            EXPECT_EQ(peer.blocks[i],
                      xmodem_block(static_cast<uint8_t>(i + 1), padded.substr(i * 128, 128)));
        }
        EXPECT_EQ(peer.eots, 1);
        // The NAK the sender sends when it starts is the only stray byte.
        EXPECT_EQ(peer.stray, std::string(1, kNak));
        EXPECT_EQ(t.program.files().in_use(), FileUse::none);
    }
}

TEST_F(Xmodem, Block256IsNumberedZero) {
    const std::string file = pattern_bytes(256 * 128 + 10);
    tm.dir.write("F.BIN", file);
    XmodemReceiverPeer peer;
    then_send("F.BIN");
    then_peer(peer, std::string(1, kNak));
    EXPECT_FALSE(run());
    ASSERT_EQ(peer.blocks.size(), 257u);
    EXPECT_EQ(static_cast<uint8_t>(peer.blocks[255][1]), 0x00);
    EXPECT_EQ(static_cast<uint8_t>(peer.blocks[255][2]), 0xFF);
    EXPECT_EQ(peer.blocks[256], xmodem_block(1, file.substr(256 * 128)));
    EXPECT_TRUE(screen_shows(tm, "Sending Block  257"));
}

TEST_F(Xmodem, TheSenderStartsOnAckNakOrSilence) {
    struct Case {
        const char* name;
        std::string start;
        uint64_t ms_before_block;  // virtual time that passes before block 1 goes out
    } cases[] = {
        {"ACK", std::string(1, kAck), 0}, {"NAK", std::string(1, kNak), 0}, {"silence", "", 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmodemRun t;
        t.tm.dir.write("F.BIN", "data");
        XmodemReceiverPeer peer;
        t.tm.env.armed_pass_us = 100000;
        t.then_send("F.BIN");
        uint64_t first_block_ms = 0;
        t.then_serve([&, first = true]() mutable {
            if (first) t.tm.host(c.start);
            first = false;
            t.tm.host(peer.feed(t.take_sent()));
            if (!peer.blocks.empty() && first_block_ms == 0)
                first_block_ms = t.tm.clock.now_us() / 1000;
            return !peer.done;
        });
        EXPECT_FALSE(t.run());
        EXPECT_EQ(peer.data, xmodem_block(1, "data").substr(3, 128));
        EXPECT_GE(first_block_ms, c.ms_before_block);
        EXPECT_LT(first_block_ms, c.ms_before_block + 2000);
        // The start is silent: no "Re-transmission required." for it.
        EXPECT_FALSE(screen_shows(t.tm, "Re-transmission required."));
    }
}

TEST_F(Xmodem, ABlockIsSentAtMostTenTimesBlockOneAfterANakStartNine) {
    for (bool ack_start : {true, false}) {
        SCOPED_TRACE(ack_start);
        XmodemRun t;
        t.tm.dir.write("F.BIN", "data");
        XmodemReceiverPeer peer;
        peer.answer = [](uint8_t, int) { return kNak; };
        t.then_send("F.BIN");
        t.then_peer(peer, std::string(1, ack_start ? kAck : kNak));
        EXPECT_FALSE(t.run());
        EXPECT_EQ(peer.blocks.size(), ack_start ? 10u : 9u);
        EXPECT_TRUE(screen_shows(t.tm, "External Computer did not acknowledge data"));
        EXPECT_TRUE(screen_shows(t.tm, "Re-transmission required."));
        EXPECT_EQ(peer.eots, 0);
    }
}

}  // namespace
}  // namespace kestrel::testing

namespace kestrel::testing {
namespace {

TEST_F(Xmodem, SenderResendsANakedBlockAndTheEot) {
    const std::string file = pattern_bytes(400);
    tm.dir.write("F.BIN", file);
    XmodemReceiverPeer peer;
    peer.answer = [](uint8_t number, int seen) { return number == 2 && seen == 1 ? kNak : kAck; };
    // A receiver may doubt the first EOT.
    peer.eot_answer = [](int seen) { return seen == 1 ? kNak : kAck; };
    then_send("F.BIN");
    then_peer(peer, std::string(1, kNak));
    EXPECT_FALSE(run());
    std::string padded = file;
    padded.resize(512, '\x1A');
    EXPECT_EQ(peer.data, padded);
    EXPECT_EQ(peer.blocks.size(), 5u);
    EXPECT_EQ(peer.eots, 2);
    EXPECT_TRUE(screen_shows(tm, "Re-transmission required."));
    EXPECT_TRUE(screen_shows(tm, "Transmission completed."));
}

TEST_F(Xmodem, CtrlXDuringASendEndsTheFileAfterTheBlock) {
    const std::string file = pattern_bytes(1000);
    tm.dir.write("F.BIN", file);
    XmodemReceiverPeer peer;
    then_send("F.BIN");
    then_serve([this, &peer, n = 0]() mutable {
        if (n == 0) tm.host(std::string(1, kNak));
        const std::string answer = peer.feed(take_sent());
        if (peer.blocks.size() == 2 && n < 1000) {
            tm.type("\x18");
            n = 1000;
        }
        tm.host(answer);
        ++n;
        return !ended();
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(peer.blocks.size(), 3u);
    EXPECT_EQ(peer.data, file.substr(0, 384));
    EXPECT_EQ(peer.eots, 1);
}

TEST_F(Xmodem, CancelFromTheReceiverEndsTheSend) {
    tm.dir.write("F.BIN", pattern_bytes(1000));
    XmodemReceiverPeer peer;
    peer.answer = [](uint8_t number, int) { return number == 2 ? kCan : kAck; };
    then_send("F.BIN");
    then_serve([this, &peer, n = 0]() mutable {
        if (n++ == 0) tm.host(std::string(1, kNak));
        std::string answer = peer.feed(take_sent());
        if (answer.find(kCan) != std::string::npos) answer = std::string(2, kCan);
        tm.host(answer);
        return !ended();
    });
    EXPECT_FALSE(run());
    EXPECT_TRUE(screen_shows(tm, "File not transfered"));
    EXPECT_EQ(peer.blocks.size(), 2u);
}

// A receiver may cancel while a block is going out: the send ends there, never completed.
TEST_F(Xmodem, CancelWhileABlockGoesOutEndsTheSend) {
    tm.dir.write("F.BIN", pattern_bytes(1000));
    XmodemReceiverPeer peer;
    then_send("F.BIN");
    then_serve([this, &peer, n = 0]() mutable {
        if (n++ == 0) tm.host(std::string(1, kNak));
        std::string answer = peer.feed(take_sent());
        if (peer.blocks.size() == 1 && !answer.empty()) answer += std::string(2, kCan);
        tm.host(answer);
        return !ended();
    });
    EXPECT_FALSE(run());
    EXPECT_TRUE(screen_shows(tm, "File not transfered"));
    EXPECT_FALSE(screen_shows(tm, "Transmission completed."));
    EXPECT_FALSE(screen_shows(tm, "Re-transmission required."));
    EXPECT_EQ(peer.blocks.size(), 1u);
}

// A receiver that asks once and then says nothing gets the block again every ten seconds,
// without a byte from it to wake the sender, until the tries are used up.
TEST_F(Xmodem, ASilentReceiverGetsTheBlockAgainEveryTenSeconds) {
    for (uint8_t protocol : {kProtocolXmodem, kProtocolIntelHex}) {
        SCOPED_TRACE(protocol);
        TransferRun t;
        t.protocol(protocol);
        t.tm.env.armed_passes_take_their_bound = true;
        t.tm.dir.write("F.BIN", pattern_bytes(100));
        std::vector<uint64_t> sent_ms;
        uint64_t idle_waits = 0;
        bool slept = false;
        t.then_send("F.BIN");
        t.then_serve([&, n = 0]() mutable {
            if (n++ == 0) {
                if (protocol == kProtocolXmodem) t.tm.host(std::string(1, kNak));
                idle_waits = t.tm.env.waits(WaitKind::Idle);
            }
            const std::string sent = t.take_sent();
            const char first = protocol == kProtocolXmodem ? kSoh : ':';
            if (!sent.empty() && sent[0] == first) sent_ms.push_back(t.tm.clock.now_us() / 1000);
            // Until the send ends, it never sleeps waiting for input with a block to send.
            if (!t.ended() && t.tm.env.waits(WaitKind::Idle) != idle_waits) slept = true;
            return !t.ended();
        });
        EXPECT_FALSE(t.run());
        EXPECT_TRUE(screen_shows(t.tm, "File not transfered"));
        // Block 1 after the NAK that started the send counts as its first retry.
        ASSERT_EQ(sent_ms.size(), protocol == kProtocolXmodem ? 9u : 10u);
        for (size_t i = 1; i < sent_ms.size(); ++i)
            EXPECT_NEAR(static_cast<double>(sent_ms[i] - sent_ms[i - 1]), 10000.0, 1000.0) << i;
        EXPECT_FALSE(slept);
    }
}

TEST_F(Xmodem, StopKeyDuringAWaitAbortsTheSend) {
    tm.dir.write("F.BIN", pattern_bytes(1000));
    XmodemReceiverPeer peer;
    then_send("F.BIN");
    then_serve([this, &peer, n = 0]() mutable {
        if (n == 0) tm.host(std::string(1, kNak));
        peer.feed(take_sent());  // never answered
        if (++n == 3) tm.type("\x1A");
        return !ended();
    });
    EXPECT_FALSE(run());
    EXPECT_TRUE(screen_shows(tm, "Keyboard now in control."));
    EXPECT_EQ(peer.blocks.size(), 1u);
    EXPECT_EQ(program.files().in_use(), FileUse::none);
}

TEST_F(Xmodem, ReceivedFileIsTheBlocksAcknowledged) {
    const std::string file = pattern_bytes(5000);
    XmodemSenderPeer peer(file);
    then_receive("IN.BIN");
    then_peer(peer);
    EXPECT_FALSE(run());
    std::string padded = file;
    padded.resize(40 * 128, '\x1A');
    EXPECT_EQ(tm.dir.read("IN.BIN"), padded);
    EXPECT_TRUE(screen_shows(tm, "Transmission completed . . . File saved"));
    EXPECT_TRUE(screen_shows(tm, "Receiving Block   40"));
    EXPECT_TRUE(peer.done);
    // The first EOT is answered with NAK, the repeat with ACK.
    EXPECT_EQ(peer.answers.substr(peer.answers.size() - 2), (std::string{kNak, kAck}));
}

TEST_F(Xmodem, ReceiverFaultsAndRepeats) {
    using Alter = std::function<std::string(size_t, int, std::string)>;
    struct Case {
        const char* name;
        Alter alter;
        std::function<bool(size_t, int)> lose_ack;
        int naks;  // NAKs of the receiver besides the start's and the first EOT's
    } cases[] = {
        {"a block re-sent after a lost ACK is stored once", nullptr,
         [](size_t n, int s) { return n == 2 && s == 1; }, 0},
        {"a wrong checksum asks again",
         [](size_t n, int s, std::string b) {
             if (n == 2 && s == 1) b[131] = static_cast<char>(b[131] + 1);
             return b;
         },
         nullptr, 1},
        {"a wrong complement asks again",
         [](size_t n, int s, std::string b) {
             if (n == 3 && s == 1) b[2] = 0;
             return b;
         },
         nullptr, 1},
        {"noise before a block is ignored",
         [](size_t n, int, std::string b) { return n == 2 ? "\x06garbage" + b : b; }, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmodemRun t;
        const std::string file = pattern_bytes(600);
        XmodemSenderPeer peer(file);
        peer.block_bytes = c.alter;
        peer.lose_ack = c.lose_ack;
        t.then_receive("IN.BIN");
        t.then_peer(peer, "", 100000);
        EXPECT_FALSE(t.run());
        std::string padded = file;
        padded.resize(640, '\x1A');
        EXPECT_EQ(t.tm.dir.read("IN.BIN"), padded);
        EXPECT_EQ(std::count(peer.answers.begin(), peer.answers.end(), kNak), c.naks + 2);
    }
}

// What kestrel sends a sender when it ends a receive: CANs, then backspaces that take them back
// off a shell's line.
const std::string kCancel = std::string(8, kCan) + std::string(8, '\b');

// A receive that ends before the sender's EOT keeps the blocks that arrived, exactly, and says
// that the file is partial; a sender still there is told to stop.
TEST_F(Xmodem, AReceiveEndedEarlyKeepsTheBlocksThatArrived) {
    struct Case {
        const char* name;
        std::function<std::string(size_t, int, std::string)> alter;
        std::string keys;  // typed once block 3 has been acknowledged
        const char* text;
        size_t blocks_kept;
        bool cancel_sent;
    } cases[] = {
        {"a block out of sequence",
         [](size_t n, int, std::string b) {
             if (n == 4) b[1] = 9, b[2] = static_cast<char>(246);
             return b;
         },
         "", "Data missing . . . Partial file saved", 3, true},
        {"the sender cancels", [](size_t n, int, std::string b) { return n == 4 ? "\x18\x18" : b; },
         "", "Cancelled by the External Computer . . . Partial file saved", 3, false},
        {"the stop key", nullptr, "\x1A", "Transmission stopped . . . Partial file saved", 3, true},
        {"EXIT", nullptr,
         "\x1B"
         "Ey",
         "Transmission stopped . . . Partial file saved", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmodemRun t;
        const std::string file = pattern_bytes(1000);
        XmodemSenderPeer peer(file);
        peer.block_bytes = c.alter;
        t.then_receive("IN.BIN");
        t.then_serve([&, typed = false]() mutable {
            const std::string answer = peer.feed(t.take_sent());
            if (!typed && std::count(peer.answers.begin(), peer.answers.end(), kAck) == 3) {
                t.tm.type(c.keys);
                typed = true;
            }
            t.tm.host(answer);
            return !t.ended();
        });
        EXPECT_FALSE(t.run());
        EXPECT_TRUE(screen_shows(t.tm, c.text));
        EXPECT_FALSE(screen_shows(t.tm, "File saved"));
        EXPECT_EQ(t.tm.dir.read("IN.BIN"), file.substr(0, 128 * c.blocks_kept));
        EXPECT_EQ(peer.answers.find(kCancel) != std::string::npos, c.cancel_sent);
        if (std::string_view(c.text).starts_with("Data missing")) {
            EXPECT_EQ(t.program.machine().progress().note,
                      "IN.BIN: block 4 did not come; the file holds the 3 blocks before it");
        }
        EXPECT_EQ(t.program.files().in_use(), FileUse::none);
        EXPECT_FALSE(t.program.machine().progress().active);
    }
}

// Nothing arrived: the file stays empty, never a text ending.
TEST_F(Xmodem, AReceiveEndedBeforeAnyBlockLeavesTheFileEmpty) {
    then_receive("IN.BIN");
    then_wait();
    then_type(
        "\x1B"
        "Ey");
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_TRUE(screen_shows(tm, "Partial file saved"));
    EXPECT_EQ(tm.dir.read("IN.BIN"), "");
}

// The end of the file: the EOT that answers the NAK of the first, or a lone EOT and silence.
// An EOT after noise is no end.
TEST_F(Xmodem, TheFileEndsOnlyAtTheSendersEot) {
    struct Case {
        const char* name;
        bool single_eot;
        std::string noise;  // sent after the first EOT, then the EOT again
        bool saved;
    } cases[] = {
        {"EOT, NAK, EOT", false, "", true},
        {"a lone EOT, then silence", true, "", true},
        {"EOT, noise, EOT", true, "noise noise", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmodemRun t;
        t.tm.env.armed_passes_take_their_bound = true;
        const std::string file = pattern_bytes(200);
        XmodemSenderPeer peer(file);
        peer.single_eot = c.single_eot;
        t.then_receive("IN.BIN");
        bool noise_sent = false;
        t.then_serve([&] {
            std::string answer = peer.feed(t.take_sent());
            if (!c.noise.empty() && !noise_sent && answer.empty() &&
                std::count(peer.answers.begin(), peer.answers.end(), kNak) == 2) {
                answer = c.noise + std::string(1, kEot);
                noise_sent = true;
            }
            t.tm.host(answer);
            return !t.ended() && t.tm.clock.now_us() < 200000000;
        });
        EXPECT_FALSE(t.run());
        std::string padded = file;
        padded.resize(256, '\x1A');
        EXPECT_EQ(screen_shows(t.tm, "Transmission completed . . . File saved"), c.saved);
        EXPECT_EQ(t.tm.dir.read("IN.BIN"), padded);
        if (c.saved) {
            EXPECT_EQ(peer.answers.back(), kAck);
        } else {
            EXPECT_TRUE(screen_shows(t.tm, "Too many errors . . . Partial file saved"));
        }
    }
}

// A sender that dies after block 3, or sends one CAN (which alone may be noise) and then
// nothing, is asked again every ten seconds; when the NAKs are used up the receive ends with
// the three blocks.
TEST_F(Xmodem, ASenderThatFallsSilentIsAskedAgainThenGivenUp) {
    for (const char* last : {"", "\x18"}) {
        SCOPED_TRACE(*last ? "one CAN" : "silence");
        XmodemRun t;
        t.tm.env.armed_passes_take_their_bound = true;
        const std::string file = pattern_bytes(1000);
        XmodemSenderPeer peer(file);
        peer.block_bytes = [&](size_t n, int sending, std::string b) {
            if (n < 4) return b;
            return sending == 1 ? std::string(last) : std::string();
        };
        std::vector<uint64_t> nak_ms;
        t.then_receive("IN.BIN");
        t.then_serve([&] {
            const std::string sent = t.take_sent();
            for (char ch : sent)
                if (ch == kNak) nak_ms.push_back(t.tm.clock.now_us() / 1000);
            t.tm.host(peer.feed(sent));
            return !t.ended();
        });
        EXPECT_FALSE(t.run());
        EXPECT_TRUE(screen_shows(t.tm, "Too many errors . . . Partial file saved"));
        EXPECT_EQ(t.tm.dir.read("IN.BIN"), file.substr(0, 384));
        // The start's NAK, then nine in the silence, ten seconds apart.
        ASSERT_EQ(nak_ms.size(), 10u);
        for (size_t i = 2; i < nak_ms.size(); ++i)
            EXPECT_NEAR(static_cast<double>(nak_ms[i] - nak_ms[i - 1]), 10000.0, 100.0) << i;
        EXPECT_FALSE(t.program.machine().progress().active);
    }
}

TEST_F(Xmodem, ReceiverNaksTenTimesTenSecondsApartThenGivesUp) {
    tm.env.armed_pass_us = 100000;
    std::vector<uint64_t> nak_seconds;
    then_receive("IN.BIN");
    then_serve([this, &nak_seconds] {
        for (char c : take_sent())
            if (c == kNak) nak_seconds.push_back(tm.clock.now_us() / 1000000);
        return !ended();
    });
    EXPECT_FALSE(run());
    ASSERT_EQ(nak_seconds.size(), 10u);
    EXPECT_LE(nak_seconds[0], 1u);
    for (size_t i = 1; i < nak_seconds.size(); ++i)
        EXPECT_EQ(nak_seconds[i] - nak_seconds[i - 1], 10u) << i;
    EXPECT_TRUE(screen_shows(tm, "External Computer did not acknowledge data"));
    EXPECT_EQ(tm.dir.read("IN.BIN"), "");
    // The row under the status line no longer says "Receiving".
    EXPECT_FALSE(program.machine().progress().active);
}

// A signal (or the window closed) ends kestrel during a receive: the blocks that arrived are
// kept as they came, with no text ending, and the sender is told.
TEST_F(Xmodem, AnEndRequestDuringAReceiveKeepsTheBlocks) {
    const std::string file = pattern_bytes(1000);
    XmodemSenderPeer peer(file);
    then_receive("IN.BIN");
    then_serve([&] {
        const std::string answer = peer.feed(take_sent());
        if (std::count(peer.answers.begin(), peer.answers.end(), kAck) == 3) {
            tm.machine().request_exit(143);
            return false;
        }
        tm.host(answer);
        return true;
    });
    then_wait();
    EXPECT_TRUE(run());
    EXPECT_EQ(status, 143);
    EXPECT_EQ(tm.dir.read("IN.BIN"), file.substr(0, 384));
    EXPECT_NE(tm.sent().find(kCancel), std::string::npos);
}

TEST_F(Xmodem, ABlockThatStopsArrivingIsAskedForAgain) {
    // A byte of block 2 is lost on the line: the receiver does not wait for the sender's next
    // byte to complete it, but asks for the block again after a second of silence.
    tm.env.armed_pass_us = 100000;
    const std::string file = pattern_bytes(600);
    XmodemSenderPeer peer(file);
    peer.block_bytes = [](size_t n, int s, std::string b) {
        if (n == 2 && s == 1) b.erase(60, 1);
        return b;
    };
    then_receive("IN.BIN");
    then_peer(peer, "", 100000);
    EXPECT_FALSE(run());
    std::string padded = file;
    padded.resize(640, '\x1A');
    EXPECT_EQ(tm.dir.read("IN.BIN"), padded);
    // The start's NAK, the lost byte's and the first EOT's.
    EXPECT_EQ(std::count(peer.answers.begin(), peer.answers.end(), kNak), 3);
    EXPECT_TRUE(printed(tm, "CHECKSUM ERROR"));
}

TEST_F(Xmodem, CtrlXDuringAReceiveAnswersTheNextBlockWithCan) {
    const std::string file = pattern_bytes(1000);
    XmodemSenderPeer peer(file);
    then_receive("IN.BIN");
    then_serve([this, &peer, typed = false]() mutable {
        const std::string answer = peer.feed(take_sent());
        if (!typed && std::count(peer.answers.begin(), peer.answers.end(), kAck) == 2) {
            tm.type("\x18");
            typed = true;
        }
        tm.host(answer);
        return !ended();
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(peer.answers.substr(peer.answers.size() - kCancel.size()), kCancel);
    EXPECT_EQ(tm.dir.read("IN.BIN"), file.substr(0, 256));
    EXPECT_TRUE(screen_shows(tm, "Transmission stopped . . . Partial file saved"));
}

TEST_F(Xmodem, StopKeyBeforeTheFirstBlockLeavesTheFileEmpty) {
    then_receive("IN.BIN");
    then_type("\x1A");
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_TRUE(screen_shows(tm, "Keyboard now in control."));
    EXPECT_EQ(tm.dir.read("IN.BIN"), "");
    EXPECT_EQ(program.files().in_use(), FileUse::none);
}

TEST_F(Xmodem, ParityIsSetAsideForTheTransfer) {
    tm.env.then([this] {
        parity_even();
        program.apply_serial_config();
    });
    const std::string file = pattern_bytes(200);
    tm.dir.write("F.BIN", file);
    XmodemReceiverPeer peer;
    uint8_t format_during = 0;
    then_send("F.BIN");
    then_serve([this, &peer, &format_during, n = 0]() mutable {
        if (n++ == 0) tm.host(std::string(1, kNak));
        if (!peer.blocks.empty() && format_during == 0)
            format_during = tm.machine().line_get_config().bytes[6];
        tm.host(peer.feed(take_sent()));
        return !ended();
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(format_during, 0x4C);
    EXPECT_EQ(tm.machine().line_get_config().bytes[6], 0x78);
    EXPECT_EQ(peer.data.substr(0, 200), file);
}

TEST_F(Xmodem, TrafficIsNotShownDuringTheTransfer) {
    XmodemSenderPeer peer("visible text?");
    then_receive("IN.BIN");
    then_peer(peer);
    EXPECT_FALSE(run());
    EXPECT_FALSE(screen_shows(tm, "visible text?"));
    // The display comes back at the end.
    EXPECT_EQ(rec().hook(Slot::display), Routine::console_display);
}

// Xmodem-CRC: the receiver asks for CRC blocks and takes them in 128 and 1,024 bytes; a sender of
// checksum blocks alone gets NAK after three "C"s. A damaged CRC asks for the block again.
TEST_F(Xmodem, TheReceiverTakesCrcAndLongBlocks) {
    struct Case {
        const char* name;
        bool answers_crc;
        bool long_blocks;
        bool damage;  // block 2's CRC damaged the first time
    } cases[] = {
        {"CRC blocks", true, false, false},
        {"1,024-byte blocks with CRC", true, true, false},
        {"a damaged CRC", true, true, true},
        {"checksum blocks alone", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmodemRun t;
        t.protocol(Protocol::xmodem_crc);
        t.tm.env.armed_passes_take_their_bound = true;
        const std::string file = pattern_bytes(2500);
        XmodemSenderPeer peer(file);
        peer.answers_crc = c.answers_crc;
        peer.long_blocks = c.long_blocks;
        if (c.damage) {
            peer.block_bytes = [](size_t n, int s, std::string b) {
                if (n == 2 && s == 1) b[b.size() - 1] = static_cast<char>(b.back() ^ 1);
                return b;
            };
        }
        t.then_receive("IN.BIN");
        t.then_peer(peer, "", 100000);
        EXPECT_FALSE(t.run());
        EXPECT_TRUE(screen_shows(t.tm, "Transmission completed . . . File saved"));
        std::string padded = file;
        padded.resize(c.long_blocks ? 2048 + 512 : 2560, '\x1A');
        EXPECT_TRUE(t.tm.dir.read("IN.BIN") == padded);
        EXPECT_EQ(peer.crc, c.answers_crc);
        EXPECT_EQ(printed(t.tm, "CHECKSUM ERROR"), c.damage);
        EXPECT_EQ(std::count(peer.answers.begin(), peer.answers.end(), 'C'), c.answers_crc ? 1 : 3);
    }
}

// Whichever Xmodem is chosen, a receiver that asks with "C" gets CRC blocks, block 1 too, which was
// built before it asked.
TEST_F(Xmodem, TheSenderSendsCrcBlocksWhenAskedWithC) {
    const std::string file = pattern_bytes(300);
    tm.dir.write("F.BIN", file);
    XmodemReceiverPeer peer;
    peer.crc = true;
    then_send("F.BIN");
    then_peer(peer, "C");
    EXPECT_FALSE(run());
    std::string padded = file;
    padded.resize(384, '\x1A');
    EXPECT_TRUE(peer.data == padded);
    ASSERT_EQ(peer.blocks.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(peer.blocks[i],
                  xmodem_block(static_cast<uint8_t>(i + 1), padded.substr(i * 128, 128), true));
    EXPECT_TRUE(screen_shows(tm, "Transmission completed."));
}

// An Xmodem-CRC receiver whose sender never starts asks for CRC blocks three times, three seconds
// apart, then for checksum blocks with ten NAKs ten seconds apart, and gives up.
TEST_F(Xmodem, ReceiverAsksForCrcThenNaksTenTimesThenGivesUp) {
    protocol(Protocol::xmodem_crc);
    tm.env.armed_pass_us = 100000;
    std::vector<uint64_t> c_seconds, nak_seconds;
    then_receive("IN.BIN");
    then_serve([&] {
        for (char c : take_sent()) {
            if (c == 'C') c_seconds.push_back(tm.clock.now_us() / 1000000);
            if (c == kNak) nak_seconds.push_back(tm.clock.now_us() / 1000000);
        }
        return !ended();
    });
    EXPECT_FALSE(run());
    ASSERT_EQ(c_seconds.size(), 3u);
    EXPECT_LE(c_seconds[0], 1u);
    for (size_t i = 1; i < c_seconds.size(); ++i)
        EXPECT_EQ(c_seconds[i] - c_seconds[i - 1], 3u) << i;
    ASSERT_EQ(nak_seconds.size(), 10u);
    EXPECT_EQ(nak_seconds[0] - c_seconds.back(), 3u);
    for (size_t i = 1; i < nak_seconds.size(); ++i)
        EXPECT_EQ(nak_seconds[i] - nak_seconds[i - 1], 10u) << i;
    EXPECT_TRUE(screen_shows(tm, "External Computer did not acknowledge data"));
    EXPECT_EQ(tm.dir.read("IN.BIN"), "");
    // The row under the status line no longer says "Receiving".
    EXPECT_FALSE(program.machine().progress().active);
}

// Xmodem-1K sends 1,024-byte blocks while the file fills them and 128-byte blocks for its tail.
TEST_F(Xmodem, OneKSendsLongBlocksAndShortOnesForTheTail) {
    struct Case {
        size_t size;
        std::vector<size_t> blocks;  // the data bytes of each block
    } cases[] = {
        {0, {128}},
        {1, {128}},
        {1024, {1024, 128}},
        {1152, {1024, 128}},
        {2100, {1024, 1024, 128}},
        {3000, {1024, 1024, 128, 128, 128, 128, 128, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        XmodemRun t;
        t.protocol(Protocol::xmodem_1k);
        const std::string file = pattern_bytes(c.size);
        t.tm.dir.write("F.BIN", file);
        XmodemReceiverPeer peer;
        peer.crc = true;
        t.then_send("F.BIN");
        t.then_peer(peer, "C");
        EXPECT_FALSE(t.run());
        ASSERT_EQ(peer.blocks.size(), c.blocks.size());
        size_t offset = 0;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const std::string data = file.substr(std::min(offset, file.size()), c.blocks[i]);
            EXPECT_EQ(peer.blocks[i],
                      xmodem_block(static_cast<uint8_t>(i + 1), data, true, c.blocks[i]))
                << i;
            offset += c.blocks[i];
        }
        EXPECT_EQ(peer.data.substr(0, file.size()), file);
        EXPECT_TRUE(screen_shows(t.tm, "Transmission completed."));
    }
}

}  // namespace
}  // namespace kestrel::testing
