// S-records on the test machine: the records the sender makes and their address sizes, its
// retries, and what the receiver keeps of good and faulty record streams.
#include <gtest/gtest.h>

#include "support/hex_peer.h"
#include "support/transfer_fixture.h"
#include "transfer/s_records.h"

namespace kestrel::testing {

namespace {

struct SRecordRun : TransferRun {
    SRecordRun() { protocol(Protocol::srec); }
};

// The records that send `file`, named F.BIN, from address 0 with `address_bytes`.
std::vector<std::string> records_of(const std::string& file, int address_bytes) {
    std::vector<std::string> records{s_record(0, 0, "F.BIN")};
    for (size_t at = 0; at < file.size(); at += 32)
        records.push_back(
            s_record(address_bytes - 1, static_cast<uint32_t>(at), file.substr(at, 32)));
    records.push_back(s_record(11 - address_bytes, 0, ""));
    return records;
}

TEST(SRecordAddresses, TheFewestBytesThatHoldTheLastAddress) {
    const std::pair<uint32_t, uint8_t> cases[] = {
        {0, 2}, {1, 2}, {0x10000, 2}, {0x10001, 3}, {0x1000000, 3}, {0x1000001, 4}, {0xFFFFFFFF, 4},
    };
    for (const auto& [size, bytes] : cases)
        EXPECT_EQ(s_record_address_bytes(size), bytes) << size;
}

// The header names the file; S1 records up to a last address of FFFF, S2 above it, each with
// its end; an empty file sends the header and the end alone.
TEST(SRecords, SentRecordsCoverTheFileWithTheFewestAddressBytes) {
    const std::pair<size_t, int> cases[] = {{0, 2}, {100, 2}, {65536, 2}, {65537, 3}};
    for (const auto& [size, address_bytes] : cases) {
        SCOPED_TRACE(size);
        SRecordRun t;
        const std::string file = pattern_bytes(size);
        t.tm.dir.write("F.BIN", file);
        HexReceiverPeer peer('S');
        t.then_send("F.BIN");
        t.then_peer(peer);
        EXPECT_FALSE(t.run());
        EXPECT_TRUE(peer.records == records_of(file, address_bytes)) << peer.records.size();
        EXPECT_TRUE(screen_shows(t.tm, "Transmission completed."));
    }
}

// The header names the file without its drive.
TEST(SRecords, RecordTextAndLineEnds) {
    SRecordRun t;
    t.tm.dir.write("F.BIN", std::string("\x01\x02\x03", 3));
    t.send_linefeeds(true);
    t.acknowledge(false);
    t.then_send("C:F.BIN");
    t.then_serve_until("Transmission completed.");
    EXPECT_FALSE(t.run());
    EXPECT_EQ(t.tm.sent(), "S0080000462E42494EAA\r\nS1060000010203F3\r\nS9030000FC\r\n\n");
}

// A refused record, the header or the last data record, is sent again; the end follows the
// last data record only once that is acknowledged.
TEST(SRecords, ANakedRecordIsSentAgain) {
    for (size_t refused : {1u, 3u}) {
        SCOPED_TRACE(refused);
        SRecordRun t;
        const std::string file = pattern_bytes(40);
        t.tm.dir.write("F.BIN", file);
        HexReceiverPeer peer('S');
        peer.answer = [refused](const std::string&, size_t n) {
            return n == refused ? '\x15' : '\x06';
        };
        t.then_send("F.BIN");
        t.then_peer(peer);
        EXPECT_FALSE(t.run());
        std::vector<std::string> sent = records_of(file, 2);
        sent.insert(sent.begin() + static_cast<long>(refused), sent[refused - 1]);
        EXPECT_TRUE(peer.records == sent) << peer.records.size();
        EXPECT_TRUE(screen_shows(t.tm, "Re-transmission required."));
        EXPECT_TRUE(screen_shows(t.tm, "Transmission completed."));
    }
}

// A receive of `host` text, and then silence: the file as it ends up, how the receive ended,
// what the receiver answered and the row under the status line.
struct SReceived {
    std::string file;
    bool saved = false;    // "File saved": every record arrived
    bool partial = false;  // "Partial file saved"
    std::string answers;
    std::string note;
};
SReceived receive_s(const std::string& host, bool acknowledge) {
    SRecordRun t;
    t.tm.env.armed_passes_take_their_bound = true;
    t.acknowledge(acknowledge);
    t.then_receive("IN.BIN");
    t.then_host(host);
    t.then_serve_until(
        "ile saved", [] {}, 1000);
    t.run();
    SReceived got{t.tm.dir.read("IN.BIN"),
                  screen_shows(t.tm, "Transmission completed . . . File saved"),
                  screen_shows(t.tm, "Partial file saved"), "", t.tm.machine().progress().note};
    // Without the XOFF and XON around the write-out.
    for (char c : t.take_sent())
        if (c != '\x13' && c != '\x11') got.answers += c;
    return got;
}

std::string line(const std::string& record) {
    return record + "\r\n";
}

std::string damaged(std::string record) {
    record[8] = record[8] == '0' ? '1' : '0';
    return record;
}

// Good streams give the file exactly; faulty ones (a wrong sum, a gap, a damaged end, a count
// that disagrees) keep the records before the fault as a partial file and say where.
TEST(SRecords, ReceivedRecordStreams) {
    const std::string a = pattern_bytes(32, 1), b = pattern_bytes(32, 2), c = pattern_bytes(7, 3);
    const std::string header = line(s_record(0, 0, "f.srec"));
    const std::string r1 = line(s_record(1, 0x0000, a)), r2 = line(s_record(1, 0x0020, b)),
                      r3 = line(s_record(1, 0x0040, c));
    const std::string s9 = line(s_record(9, 0, ""));
    const std::string gap_note =
        "IN.BIN: records missing from address 0040h; the file holds the 64 bytes before them";
    const std::string header_note = "IN.BIN: S-record header \"f.srec\"";
    struct Case {
        const char* name;
        std::string host;
        bool acknowledge;
        std::string file;
        bool whole;
        std::string note;
    } cases[] = {
        {"header, data, end", header + r1 + r2 + r3 + s9, true, a + b + c, true, header_note},
        {"S2 from the first record's address, S8",
         line(s_record(2, 0x12340, a)) + line(s_record(2, 0x12360, c)) +
             line(s_record(8, 0x12340, "")),
         true, a + c, true, ""},
        {"S3 at 80000000h, S7",
         line(s_record(3, 0x80000000, a)) + line(s_record(3, 0x80000020, b)) +
             line(s_record(7, 0, "")),
         false, a + b, true, ""},
        {"srec_cat's ending: a count that agrees", header + r1 + r2 + line(s_record(5, 2, "")),
         true, a + b, true, header_note},
        {"a count of 24 bits, then an end", r1 + r2 + r3 + line(s_record(6, 3, "")) + s9, true,
         a + b + c, true, ""},
        {"a record received twice is stored once", r1 + r2 + r2 + r3 + s9, true, a + b + c, true,
         ""},
        {"text with S between records, a record cut before its count",
         "cat FILE.S19\r\n" + r1 + "S1\r\nSS" + r2.substr(1) + s9, false, a + b, true, ""},
        {"a record with no data, a reserved S4",
         r1 + line(s_record(1, 0x20, "")) + line(s_record(4, 0, "xy")) + r2 + s9, true, a + b, true,
         ""},
        {"a bad sum sent again is whole", header + damaged(r1) + r1 + r2 + s9, true, a + b, true,
         header_note},
        {"a record cut by a character that is no digit, sent again",
         r1 + r2.substr(0, 20) + "x" + r2 + s9, true, a + b, true, ""},
        {"a long record", line(s_record(1, 0, pattern_bytes(252))) + s9, true, pattern_bytes(252),
         true, ""},
        // Faulty streams.
        {"a gap", r1 + r2 + line(s_record(1, 0x60, c)) + s9, true, a + b, false, gap_note},
        {"a bad sum, not sent again", r1 + r2 + damaged(r3) + s9, false, a + b, false, gap_note},
        {"a bad last record, answered with NAK, then the end", r1 + r2 + damaged(r3) + s9, true,
         a + b, false, gap_note},
        {"a damaged end, then silence", r1 + r2 + r3 + damaged(s9), true, a + b + c, false,
         "IN.BIN: records missing from address 0047h; the file holds the 71 bytes before them"},
        {"a count that disagrees: the last record lost", r1 + r2 + line(s_record(5, 3, "")), false,
         a + b, false,
         "IN.BIN: the count record counts 3 data records, 2 came; the file holds their 64 "
         "bytes"},
        {"the first record lost, no acknowledgement", damaged(r1) + r2 + r3 + s9, false, "", false,
         "IN.BIN: a record before the first at address 0020h was lost; the file holds none"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const SReceived got = receive_s(k.host, k.acknowledge);
        EXPECT_TRUE(got.file == k.file) << got.file.size() << " bytes";
        EXPECT_EQ(got.saved, k.whole);
        EXPECT_EQ(got.partial, !k.whole);
        EXPECT_EQ(got.note, k.note);
    }
}

TEST(SRecords, ReceiverAnswersEachRecord) {
    const std::string good = line(s_record(1, 0, "abc"));
    const std::string host =
        line(s_record(0, 0, "")) + damaged(good) + good + "S1\r\n" + line(s_record(9, 0, ""));
    const SReceived with = receive_s(host, true);
    EXPECT_EQ(with.file, "abc");
    EXPECT_EQ(with.answers, "\x06\x15\x06\x06");
    EXPECT_EQ(receive_s(host, false).answers, "");
}

// kestrel's own records read back by its own receiver: every size, the address sizes across
// the 64 KB boundary.
TEST(SRecords, KestrelsRecordsAreReceivedExactly) {
    for (size_t size : {1u, 33u, 65537u}) {
        SCOPED_TRACE(size);
        const std::string file = pattern_bytes(size, 4);
        std::string host;
        for (const std::string& r : records_of(file, s_record_address_bytes(size)))
            host += line(r);
        const SReceived got = receive_s(host, true);
        EXPECT_TRUE(got.file == file) << got.file.size() << " bytes";
        EXPECT_TRUE(got.saved);
    }
}

}  // namespace
}  // namespace kestrel::testing
