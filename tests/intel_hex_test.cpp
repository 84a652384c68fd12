// Intel-hex on the test machine: the records the sender makes, its retries, and what the
// receiver stores of the records it gets.
#include <gtest/gtest.h>

#include "support/hex_peer.h"
#include "support/transfer_fixture.h"

namespace kestrel::testing {
namespace {

// Each test queues its steps with the then_ calls, sets up files and answers, and then calls
// run(), which plays the steps in the order they were queued. The sending tests mostly let a
// HexReceiverPeer collect the records and answer them, then compare its list with records built by
// hex_record. Most receiving tests go through receive_hex, which plays a host's text and reads
// back the stored file, the closing message and, if wanted, the answers. Tests with one transfer
// use the fixture itself, while those that loop over cases make a HexRun for each.
class IntelHex : public TransferTest {
  protected:
    IntelHex() { protocol(kProtocolIntelHex); }
};

// The fixture's setup as a plain object, so that a loop or a free function can have a fresh
// machine for each transfer and nothing carries over from the one before.
struct HexRun : TransferRun {
    HexRun() { protocol(kProtocolIntelHex); }
};

TEST_F(IntelHex, SentRecordsCoverTheFileAndEndWithTheClosingRecord) {
    struct Case {
        size_t size;
        // A record takes up to 32 bytes: 100 bytes make three full records and one of 4 at 0060h
        // (96), while 64 bytes make two full ones with no short record after them.
        std::vector<std::pair<uint16_t, size_t>> records;  // address and length
    } cases[] = {
        {100, {{0x0000, 32}, {0x0020, 32}, {0x0040, 32}, {0x0060, 4}}},
        {64, {{0x0000, 32}, {0x0020, 32}}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        HexRun t;
        const std::string file = pattern_bytes(c.size);
        t.tm.dir.write("F.BIN", file);
        HexReceiverPeer peer;
        t.then_send("F.BIN");
        t.then_peer(peer);
        EXPECT_FALSE(t.run());
        // The one more is the closing record, so an empty file still sends exactly one. The
        // assertion also guards the indexing below.
        ASSERT_EQ(peer.records.size(), c.records.size() + 1);
        // Counts the file offset apart from the records' addresses, so that a wrong address and
        // wrong data both show.
        size_t at = 0;
        for (size_t i = 0; i < c.records.size(); ++i) {
            const auto [address, length] = c.records[i];
            EXPECT_EQ(peer.records[i], hex_record(0, address, file.substr(at, length))) << i;
            at += length;
        }
        // Length 00, address 0000, type 00, sum 00: the sender closes with an empty data record,
        // not with the standard type 01 record.
        EXPECT_EQ(peer.records.back(), ":0000000000");
        EXPECT_TRUE(screen_shows(t.tm, "Transmission completed."));
    }
}

TEST_F(IntelHex, RecordTextAndLineEnds) {
    tm.dir.write("F.BIN", std::string("\x01\x02\x03", 3));
    send_linefeeds(true);
    // Nothing in this test answers the sender, so it has to run without acknowledgements.
    acknowledge(false);
    then_send("F.BIN");
    then_serve_until("Transmission completed.");
    EXPECT_FALSE(run());
    // The sum byte brings the total to zero modulo 256: 03 + 01 + 02 + 03 = 09, and 100h - 09h =
    // F7h. One more linefeed follows the closing record's own line end.
    EXPECT_EQ(tm.sent(), ":03000000010203F7\r\n:0000000000\r\n\n");
}

TEST_F(IntelHex, AddressWrapsAfterFFE0) {
    const std::string file = pattern_bytes(65536 + 40);
    tm.dir.write("F.BIN", file);
    HexReceiverPeer peer;
    then_send("F.BIN");
    then_peer(peer);
    EXPECT_FALSE(run());
    // 65536 / 32 = 2048 records fill the address range, the other 40 bytes make two more (32 and
    // 8), and the closing record is the last. Record 2047 starts at 2047 * 32 = 65504, which is
    // FFE0h.
    ASSERT_EQ(peer.records.size(), 2048u + 2 + 1);
    EXPECT_EQ(peer.records[2047], hex_record(0, 0xFFE0, file.substr(65504, 32)));
    EXPECT_EQ(peer.records[2048], hex_record(0, 0x0000, file.substr(65536, 32)));
    EXPECT_EQ(peer.records[2049], hex_record(0, 0x0020, file.substr(65568, 8)));
}

TEST_F(IntelHex, ANakedRecordIsSentAgainTheClosingRecordAfterIt) {
    const std::string file = pattern_bytes(40);
    tm.dir.write("F.BIN", file);
    HexReceiverPeer peer;
    // The last data record is refused once.
    peer.answer = [](const std::string&, size_t n) { return n == 2 ? '\x15' : '\x06'; };
    then_send("F.BIN");
    then_peer(peer);
    EXPECT_FALSE(run());
    // The first record, the second one refused, the second one again, and the closing record,
    // which must not go out before the repeat is accepted.
    ASSERT_EQ(peer.records.size(), 4u);
    EXPECT_EQ(peer.records[1], peer.records[2]);
    EXPECT_EQ(peer.records[3], ":0000000000");
    EXPECT_TRUE(screen_shows(tm, "Re-transmission required."));
    EXPECT_TRUE(screen_shows(tm, "Transmission completed."));
}

TEST_F(IntelHex, ARecordSentTenTimesWithoutAckAbandonsTheSend) {
    tm.dir.write("F.BIN", pattern_bytes(100));
    HexReceiverPeer peer;
    peer.answer = [](const std::string&, size_t) { return '\x15'; };
    then_send("F.BIN");
    then_peer(peer);
    EXPECT_FALSE(run());
    // The file would make four data records, but a sender that is always refused never gets past
    // the first, so all ten are sends of that one.
    EXPECT_EQ(peer.records.size(), 10u);
    EXPECT_TRUE(screen_shows(tm, "External Computer did not acknowledge data"));
}

TEST_F(IntelHex, WithoutAcknowledgeTheSenderNeverWaits) {
    acknowledge(false);
    tm.dir.write("F.BIN", pattern_bytes(100));
    HexReceiverPeer peer;
    peer.answer = [](const std::string&, size_t) { return '\0'; };
    std::vector<size_t> records_per_wait;
    then_send("F.BIN");
    // Notes how many records are out each time the sender gives the test a turn, and goes on until
    // the transfer ends.
    then_serve([&, this] {
        peer.feed(take_sent());
        records_per_wait.push_back(peer.records.size());
        return !ended();
    });
    EXPECT_FALSE(run());
    ASSERT_FALSE(records_per_wait.empty());
    // Four data records (32 + 32 + 32 + 4 bytes) and the closing one are all out by the first
    // turn. A sender that waited for an answer would have sent only one.
    EXPECT_EQ(records_per_wait.front(), 5u);
}

// A receive of `host` text: the file as it ends up, and how the receive ended.
struct HexReceived {
    std::string file;
    bool saved = false;    // "File saved": every record arrived
    bool partial = false;  // "Partial file saved"
};
// `answers` is appended to, not cleared, so the caller passes an empty string.
HexReceived receive_hex(const std::string& host, bool acknowledge, std::string* answers = nullptr) {
    HexRun t;
    t.acknowledge(acknowledge);
    t.then_receive("IN.BIN");
    t.then_host(host);
    // "ile saved" is found in both "File saved" and "Partial file saved", so the wait ends
    // whichever way the receive does.
    t.then_serve_until(
        "ile saved", [] {}, 1000);
    t.run();
    if (answers) {
        // Without the XOFF and XON around the write-out.
        for (char c : t.take_sent())
            if (c != '\x13' && c != '\x11') *answers += c;
    }
    return {t.tm.dir.read("IN.BIN"), screen_shows(t.tm, "Transmission completed . . . File saved"),
            screen_shows(t.tm, "Partial file saved")};
}

// The file holds exactly the bytes of the records; records missing are said to be.
TEST_F(IntelHex, ReceivedRecords) {
    const std::string a = pattern_bytes(32, 1), b = pattern_bytes(32, 2), c = pattern_bytes(7, 3);
    const std::string r1 = hex_record(0, 0x0000, a) + "\r\n";
    const std::string r2 = hex_record(0, 0x0020, b) + "\r\n";
    const std::string r3 = hex_record(0, 0x0040, c) + "\r\n";
    const std::string end00 = ":0000000000\r\n";
    const std::string end01 = ":00000001FF\r\n";
    // "Q" parses as the high digit "A" does: the sum cannot tell them apart.
    std::string not_a_digit = hex_record(0, 0x0000, "\xA0") + "\r\n";
    // The record reads :01000000A05F, so the first "A0" found is its data byte.
    not_a_digit[not_a_digit.find("A0")] = 'Q';
    std::string bad_r3 = r3;
    // Index 10 is the second digit of the first data byte, after the colon, length, address and
    // type. Changing it leaves the sum byte wrong.
    bad_r3[10] = bad_r3[10] == '0' ? '1' : '0';
    // Only a record at the address expected next is stored. After r1 that is 0020h, so r3 at 0040h
    // shows a gap, and r2 is dropped even though it comes later with the right address. An r2
    // repeated when 0040h is expected is passed over without counting as a gap.
    struct Case {
        const char* name;
        std::string host;
        std::string file;
        bool whole;
    } cases[] = {
        {"records then the closing record", r1 + r2 + r3 + end00, a + b + c, true},
        {"the standard end-of-file record", r1 + r2 + end01, a + b, true},
        {"a record received twice is stored once", r1 + r2 + r2 + r3 + end00, a + b + c, true},
        {"a first record not at 0 leaves the file empty", r2 + r3 + end00, "", false},
        {"a gap drops the records after it", r1 + r3 + end00, a, false},
        {"even one at the address expected, as after a wrap", r1 + r3 + r2 + end00, a, false},
        {"a bad last record is missing", r1 + r2 + bad_r3 + end00, a + b, false},
        {"a bad record sent again is whole", not_a_digit + r1 + end00, a, true},
        {"text between records is passed by", "junk\r\n" + r1 + "more junk" + r2 + end01, a + b,
         true},
        {"address and start records carry no data",
         hex_record(4, 0, std::string("\x00\x00", 2)) + r1 +
             hex_record(2, 0, std::string("\x10\x00", 2)) +
             hex_record(3, 0, std::string("\x00\x00\x01\x00", 4)) +
             hex_record(5, 0, std::string("\x00\x00\x01\x00", 4)) + r2 + end01,
         a + b, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const HexReceived got = receive_hex(k.host, true);
        EXPECT_EQ(got.file, k.file);
        EXPECT_EQ(got.saved, k.whole);
        EXPECT_EQ(got.partial, !k.whole);
    }
}

TEST_F(IntelHex, ReceiverAnswersEachRecord) {
    const std::string good = hex_record(0, 0, "abc");
    std::string bad = good;
    // Changes the high digit of the first data byte: "a" is 61h, so the 6 becomes 0 and the sum no
    // longer fits.
    bad[9] = bad[9] == '0' ? '1' : '0';
    std::string with, without;
    EXPECT_EQ(receive_hex(bad + good + ":0000000000", true, &with).file, "abc");
    // NAK for the damaged record, ACK for its repeat, and ACK for the closing record too.
    EXPECT_EQ(with, "\x15\x06\x06");
    EXPECT_EQ(receive_hex(bad + good + ":0000000000", false, &without).file, "abc");
    EXPECT_EQ(without, "");
}

TEST_F(IntelHex, LongRecordsAreTaken) {
    // 255 is the most that the two digits of the length field can hold, far above the 32 that
    // kestrel's own records carry.
    const std::string data = pattern_bytes(255);
    EXPECT_EQ(receive_hex(hex_record(0, 0, data) + ":00000001FF", true).file, data);
}

// A receive whose host stops before the end keeps what arrived, however it is ended: the
// closing record damaged on the line and then silence, the stop key, EXIT.
TEST_F(IntelHex, AReceiveThatStopsShortKeepsWhatArrived) {
    const std::string a = pattern_bytes(32, 1), b = pattern_bytes(20, 2);
    const std::string records = hex_record(0, 0, a) + "\r\n" + hex_record(0, 0x20, b) + "\r\n";
    struct Case {
        const char* name;
        bool acknowledge;
        std::string host;
        std::string keys;
        const char* text;
    } cases[] = {
        {"a damaged closing record, then silence", true, records + ":00000^F001FF\r\n", "",
         "Data missing . . . Partial file saved"},
        {"the same without acknowledgement", false, records + ":00000^F001FF\r\n", "",
         "Data missing . . . Partial file saved"},
        {"the stop key", true, records, "\x1A", "Transmission stopped . . . Partial file saved"},
        {"EXIT", true, records,
         "\x1B"
         "Ey",
         "Transmission stopped . . . Partial file saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HexRun t;
        t.tm.env.armed_passes_take_their_bound = true;
        t.acknowledge(c.acknowledge);
        t.then_receive("IN.BIN");
        t.then_host(c.host);
        t.then_wait();
        // The cases of silence type nothing here, so those receives have to end by themselves.
        t.then_type(c.keys);
        t.then_serve_until(
            "ile saved", [] {}, 1000);
        const uint64_t start_us = t.tm.clock.now_us();
        t.run();
        EXPECT_TRUE(screen_shows(t.tm, c.text));
        EXPECT_EQ(t.tm.dir.read("IN.BIN"), a + b);
        if (std::string_view(c.text).starts_with("Data missing")) {
            // The two records hold 32 + 20 = 52 bytes, so the first address missing is 52, or 34h.
            EXPECT_EQ(t.tm.machine().progress().note,
                      "IN.BIN: records missing from address 0034h; the file holds the 52 bytes "
                      "before them");
        }
        // However the receive ends, it must let go of the file.
        EXPECT_EQ(t.program.files().in_use(), FileUse::none);
        // The bound is 12 seconds on the test machine's clock, not real time.
        EXPECT_LT(t.tm.clock.now_us() - start_us, 12000000u);
    }
}

// A host that prints the records and never reads the answers (cat) fills the line with them:
// the receive goes on without them instead of waiting for ever to send the next.
TEST_F(IntelHex, AHostThatReadsNoAnswersGetsNoMore) {
    std::string host, data;
    // One byte to a record makes 5000 records to answer out of a small file. The data byte wraps
    // modulo 256.
    for (uint16_t a = 0; a < 5000; ++a) {
        const std::string byte(1, static_cast<char>(a * 7));
        host += hex_record(0, a, byte) + "\r\n";
        data += byte;
    }
    host += ":00000001FF\r\n";
    // A pty, whose flow control holds the reading instead of sending XOFF.
    tm.stage_like_a_pty(PortId::J2);
    // Set before the receive starts, so that the port takes none of the answers from the first one
    // on.
    tm.j2.set_accepting(false);
    then_receive("IN.BIN");
    then_host(host);
    then_serve_until(
        "ile saved", [] {}, 1000);
    EXPECT_FALSE(run());
    EXPECT_TRUE(screen_shows(tm, "Transmission completed . . . File saved"));
    EXPECT_TRUE(tm.dir.read("IN.BIN") == data);
    EXPECT_EQ(tm.machine().progress().note,
              "IN.BIN: the host reads no acknowledgements; kestrel sends no more (Data Transfer "
              "Acknowledge No fits such a host)");
}

TEST_F(IntelHex, TenChecksumErrorsAbandonTheReceive) {
    std::string bad = hex_record(0, 0, "abc");
    bad[9] = bad[9] == '0' ? '1' : '0';
    std::string host;
    // No good record comes between the ten, and each is the same damaged one.
    for (int i = 0; i < 10; ++i)
        host += bad + "\r\n";
    HexRun t;
    t.then_receive("IN.BIN");
    t.then_host(host);
    t.then_serve_until(
        "Keyboard now in control.", [] {}, 1000);
    EXPECT_FALSE(t.run());
    // The receiver gives up with the same message as a sender whose record is refused ten times.
    EXPECT_TRUE(screen_shows(t.tm, "External Computer did not acknowledge data"));
    EXPECT_TRUE(screen_shows(t.tm, "CHECKSUM ERROR"));
}

}  // namespace
}  // namespace kestrel::testing
