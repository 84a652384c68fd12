// Ymodem on the test machine: block 0 as kestrel sends and takes it, the batch's files with
// their names, sizes and times, the receiver's requests, Ymodem-G's streamed blocks, and the
// names a hostile sender gives, which land only in the current directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/transfer_fixture.h"
#include "support/xmodem_peer.h"
#include "transfer/ymodem_header.h"

namespace kestrel::testing {
namespace {

struct YmodemRun : TransferRun {
    explicit YmodemRun(Protocol p = Protocol::ymodem) { protocol(p); }
};

std::string fields_of(const std::string& header) {
    const size_t nul = header.find('\0');
    return std::string(header.c_str() + nul + 1);
}

time_t mtime_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

void set_mtime(const std::string& path, time_t t) {
    const utimbuf times{t, t};
    utime(path.c_str(), &times);
}

// Every entry beneath `dir`, as paths relative to it.
std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        out.insert(std::filesystem::relative(e.path(), dir).string());
    return out;
}

TEST(YmodemHeader, FieldsAreParsedAndFormatted) {
    uint8_t block[128];
    ASSERT_TRUE(format_ymodem_header("a.bin", 1029, 01234567, 0100644, block, sizeof block));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 22), std::string("a.bin\0"
                                                                           "1029 1234567 100644",
                                                                           25)
                                                                   .substr(0, 22));
    const YmodemHeader h = parse_ymodem_header(block, sizeof block);
    EXPECT_EQ(h.name, "a.bin");
    EXPECT_EQ(h.size, 1029u);
    EXPECT_EQ(h.time, 01234567);
    EXPECT_EQ(h.mode, 0100644u);

    struct Case {
        std::string data;
        std::optional<uint32_t> size;
        std::optional<int64_t> time;
    } cases[] = {
        {std::string("f\0", 2), std::nullopt, std::nullopt},
        {std::string("f\0"
                     "12",
                     4),
         12, std::nullopt},
        {std::string("f\0"
                     "12 777",
                     8),
         12, 0777},
        {std::string("f\0"
                     "12x 777",
                     9),
         12, std::nullopt},
        {std::string("f\0"
                     "99999999999 1",
                     15),
         std::nullopt, 1},
        {std::string("f\0"
                     "1 99999999999999999999999",
                     26),
         1, std::nullopt},
        {std::string("f\0"
                     "-5 1",
                     6),
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fields_of(c.data));
        std::string padded = c.data;
        padded.resize(128, '\0');
        const YmodemHeader p =
            parse_ymodem_header(reinterpret_cast<const uint8_t*>(padded.data()), padded.size());
        EXPECT_EQ(p.name, "f");
        EXPECT_EQ(p.size, c.size);
        EXPECT_EQ(p.time, c.time);
    }
    // A name that fills the block has no fields, and no NUL to end it.
    const std::string full(128, 'n');
    EXPECT_EQ(parse_ymodem_header(reinterpret_cast<const uint8_t*>(full.data()), 128).name, full);
}

TEST(YmodemHeader, LocalNamesStayInTheDirectory) {
    struct Case {
        std::string sent;
        std::string local;
    } cases[] = {
        {"one.bin", "one.bin"},
        {"../x", "x"},
        {"/etc/passwd", "passwd"},
        {"a/b", "b"},
        {"dir\\sub\\file.txt", "file.txt"},
        {"c:evil.com", "evil.com"},
        {std::string(300, 'a'), "AAAAAA~1"},
        {"ev\x01il\x1b[2J.t\x07xt", "EVIL2J~1.TXT"},
        {"verylongname.tar.gz", "VERYLO~1.GZ"},
        {"with blank.txt", "WITHBL~1.TXT"},
        {"..", ""},
        {".", ""},
        {"/", ""},
        {"sub/", ""},
        {"\x01\x02\x03", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(ymodem_local_name(c.sent), c.local);
    }
}

// --- Sending ---

class YmodemSend : public TransferTest {
  protected:
    YmodemSend() { protocol(Protocol::ymodem); }
};

TEST_F(YmodemSend, EachFileGoesWithItsBlockZeroAndTheBatchEndsWithAnEmptyOne) {
    const std::string one = pattern_bytes(1029, 1), two = pattern_bytes(0, 2),
                      three = pattern_bytes(2048, 3);
    tm.dir.write("ONE.BIN", one);
    tm.dir.write("TWO.BIN", two);
    tm.dir.write("THREE.DAT", three);
    set_mtime(tm.dir.file("ONE.BIN"), 1700000000);
    YmodemReceiverPeer peer;
    then_send("ONE.BIN TWO.BIN THREE.DAT");
    then_peer(peer, peer.start());
    EXPECT_FALSE(run());
    EXPECT_TRUE(peer.done);
    ASSERT_EQ(peer.headers.size(), 3u);
    EXPECT_EQ(std::string(peer.headers[0].c_str()), "one.bin");
    EXPECT_EQ(fields_of(peer.headers[0]), "1029 14524770400 100644");
    EXPECT_EQ(std::string(peer.headers[1].c_str()), "two.bin");
    EXPECT_EQ(fields_of(peer.headers[1]).substr(0, 2), "0 ");
    EXPECT_EQ(std::string(peer.headers[2].c_str()), "three.dat");
    // 1,024 bytes and a short tail; an empty file has no data blocks; a file of whole long
    // blocks no block of SUB alone.
    std::string padded = one;
    padded.resize(1024 + 128, '\x1A');
    EXPECT_EQ(peer.files[0], padded);
    EXPECT_EQ(peer.files[1], "");
    EXPECT_EQ(peer.files[2], three);
    EXPECT_EQ(peer.blocks.size(), 1 + 2 + 1 + 1 + 2 + 1u);
    EXPECT_EQ(static_cast<uint8_t>(peer.blocks[1][0]), 0x02);
    EXPECT_EQ(static_cast<uint8_t>(peer.blocks[2][0]), 0x01);
    EXPECT_EQ(peer.bad_blocks, 0);
    EXPECT_TRUE(screen_shows(tm, "Transmission completed."));
    EXPECT_EQ(program.files().in_use(), FileUse::none);
}

TEST_F(YmodemSend, AWildcardNamesTheFilesTheDirectorySearchFinds) {
    tm.dir.write("A.BIN", "a");
    tm.dir.write("B.BIN", "bb");
    tm.dir.write("C.TXT", "ccc");
    YmodemReceiverPeer peer;
    then_send("*.BIN");
    then_peer(peer, peer.start());
    EXPECT_FALSE(run());
    ASSERT_EQ(peer.headers.size(), 2u);
    std::set<std::string> names{peer.headers[0].c_str(), peer.headers[1].c_str()};
    EXPECT_EQ(names, (std::set<std::string>{"a.bin", "b.bin"}));
}

TEST_F(YmodemSend, ANameThatFindsNoFileEndsTheCommandBeforeAnythingIsSent) {
    tm.dir.write("A.BIN", "a");
    then_type(
        "\x1B"
        "1CA.BIN NONE.BIN\r");
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_TRUE(printed(tm, "File not found"));
    EXPECT_TRUE(printed(tm, "Press any key to continue"));
    EXPECT_EQ(tm.sent(), "");
    EXPECT_EQ(program.files().in_use(), FileUse::none);
}

// A receiver that asks with "G" gets the data blocks without waiting for ACKs.
TEST_F(YmodemSend, ReceiverAskingWithGGetsStreamedBlocks) {
    const std::string file = pattern_bytes(5000, 4);
    tm.dir.write("F.BIN", file);
    YmodemReceiverPeer peer('G');
    then_send("F.BIN");
    then_peer(peer, peer.start());
    EXPECT_FALSE(run());
    EXPECT_TRUE(program.transfer().state().streaming);
    ASSERT_EQ(peer.files.size(), 1u);
    EXPECT_EQ(peer.files[0].substr(0, file.size()), file);
    EXPECT_TRUE(peer.done);
    EXPECT_TRUE(screen_shows(tm, "Transmission completed."));
}

// A receiver that acknowledges block 0 and waits for block 1 without asking for it gets it
// after a second.
TEST_F(YmodemSend, BlockOneGoesToAReceiverThatDoesNotAskForIt) {
    const std::string file = pattern_bytes(300, 9);
    tm.dir.write("F.BIN", file);
    YmodemReceiverPeer peer;
    peer.asks_after_header = false;
    tm.env.armed_pass_us = 100000;
    then_send("F.BIN");
    then_peer(peer, peer.start());
    EXPECT_FALSE(run());
    EXPECT_TRUE(peer.done);
    ASSERT_EQ(peer.files.size(), 1u);
    EXPECT_EQ(peer.files[0].substr(0, file.size()), file);
    // Block 0, the data's three blocks once each, the empty block 0.
    EXPECT_EQ(peer.blocks.size(), 5u);
}

// A damaged block 0 is asked for again with "C" or NAK and sent again.
TEST_F(YmodemSend, BlockZeroAskedForAgainIsSentAgain) {
    for (char again : {'C', kNak}) {
        SCOPED_TRACE(again);
        YmodemRun t;
        t.tm.dir.write("F.BIN", "data");
        YmodemReceiverPeer peer;
        int headers = 0;
        t.then_send("F.BIN");
        t.then_serve([&, first = true]() mutable {
            if (first) t.tm.host("C");
            first = false;
            std::string sent = t.take_sent();
            if (headers == 0 && sent.size() >= 133) {
                ++headers;
                t.tm.host(std::string(1, again));
                return true;
            }
            t.tm.host(peer.feed(sent));
            return !t.ended();
        });
        EXPECT_FALSE(t.run());
        ASSERT_EQ(peer.headers.size(), 1u);
        EXPECT_EQ(std::string(peer.headers[0].c_str()), "f.bin");
        EXPECT_EQ(peer.files[0].substr(0, 4), "data");
    }
}

// --- Receiving ---

class YmodemReceive : public TransferTest {
  protected:
    YmodemReceive() { protocol(Protocol::ymodem); }
};

TEST_F(YmodemReceive, FilesTakeTheirNamesExactSizesAndTimes) {
    const std::string one = pattern_bytes(1029, 5), two = pattern_bytes(128, 6);
    YmodemSenderPeer peer({{"one.bin", "1029 14524770400 100644", one},
                           {"two.bin", "128", two},
                           {"empty.bin", "0 1", ""}});
    then_receive("SPARE.BIN");
    then_peer(peer);
    EXPECT_FALSE(run());
    EXPECT_TRUE(peer.done);
    EXPECT_TRUE(screen_shows(tm, "Transmission completed . . . File saved"));
    EXPECT_EQ(tm.dir.read("one.bin"), one);
    EXPECT_EQ(tm.dir.read("two.bin"), two);
    EXPECT_TRUE(tm.dir.exists("empty.bin"));
    EXPECT_EQ(tm.dir.read("empty.bin"), "");
    EXPECT_EQ(mtime_of(tm.dir.file("one.bin")), 1700000000);
    EXPECT_EQ(mtime_of(tm.dir.file("empty.bin")), 1);
    EXPECT_FALSE(tm.dir.exists("SPARE.BIN"));
    EXPECT_EQ(program.transfer().state().files_saved, 3);
    // Asked with "C" for each block 0 and each block 1, acknowledged; no NAK but the EOTs'.
    EXPECT_EQ(peer.answers.front(), 'C');
    EXPECT_EQ(std::count(peer.answers.begin(), peer.answers.end(), kNak), 3);
    EXPECT_EQ(program.files().in_use(), FileUse::none);
}

// Without a size the blocks are kept whole, as Xmodem keeps them.
TEST_F(YmodemReceive, AFileWithoutASizeKeepsItsBlocksWhole) {
    YmodemSenderPeer peer({{"f.bin", "", "abc"}});
    then_receive("SPARE.BIN");
    then_peer(peer);
    EXPECT_FALSE(run());
    std::string padded = "abc";
    padded.resize(128, '\x1A');
    EXPECT_EQ(tm.dir.read("f.bin"), padded);
}

TEST_F(YmodemReceive, AFileShorterThanItsSizeIsAPartialFile) {
    YmodemSenderPeer peer({{"f.bin", "500", "abc"}, {"g.bin", "1", "g"}});
    then_receive("SPARE.BIN");
    then_peer(peer);
    EXPECT_FALSE(run());
    EXPECT_TRUE(screen_shows(tm, "Data missing . . . Partial file saved"));
    // The block that came is kept, SUB and all: the sender said it was part of the file.
    std::string block = "abc";
    block.resize(128, '\x1A');
    EXPECT_EQ(tm.dir.read("f.bin"), block);
    EXPECT_FALSE(tm.dir.exists("g.bin"));
    EXPECT_TRUE(peer.cancelled);
}

// A file that exists is replaced on Y; N ends the batch and tells the sender.
TEST(YmodemReplace, AnExistingFileIsAskedAbout) {
    for (char answer : {'Y', 'N'}) {
        SCOPED_TRACE(answer);
        YmodemRun t;
        t.tm.dir.write("one.bin", "old");
        YmodemSenderPeer peer({{"new.bin", "3", "new"}, {"ONE.BIN", "3", "one"}});
        t.then_receive("SPARE.BIN");
        t.then_serve([&, typed = false]() mutable {
            if (!typed && screen_shows(t.tm, "Replace it (Y or N)")) {
                t.tm.type(std::string(1, answer));
                typed = true;
            }
            t.tm.host(peer.feed(t.take_sent()));
            return !t.ended() && !screen_shows(t.tm, "Command aborted");
        });
        t.then_wait();
        EXPECT_FALSE(t.run());
        EXPECT_EQ(t.tm.dir.read("new.bin"), "new");
        EXPECT_EQ(t.tm.dir.read("one.bin"), answer == 'Y' ? "one" : "old");
        EXPECT_EQ(peer.cancelled, answer == 'N');
        EXPECT_EQ(peer.done, answer == 'Y');
        // The question and its answer stay above the block counts that follow.
        EXPECT_EQ(printed(t.tm, "Replace it (Y or N): Y\r\n"), answer == 'Y');
    }
}

// Ymodem-G asks with "G" and acknowledges no data block; a damaged one ends the receive, as
// the sender cannot send it again.
TEST(YmodemG, DataComeUnacknowledgedAndADamagedBlockEndsTheReceive) {
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        YmodemRun t(Protocol::ymodem_g);
        const std::string file = pattern_bytes(3000, 8);
        YmodemSenderPeer peer({{"f.bin", "3000", file}});
        if (damaged) {
            peer.block_bytes = [](size_t, size_t number, int, std::string b) {
                if (number == 2) b[100] ^= 1;
                return b;
            };
        }
        t.then_receive("SPARE.BIN");
        t.then_peer(peer);
        EXPECT_FALSE(t.run());
        EXPECT_TRUE(peer.streaming);
        // Only the EOT and the empty block 0 are acknowledged.
        EXPECT_EQ(std::count(peer.answers.begin(), peer.answers.end(), kAck), damaged ? 0 : 2);
        if (!damaged) {
            EXPECT_EQ(t.tm.dir.read("f.bin"), file);
            EXPECT_TRUE(peer.done);
        } else {
            EXPECT_TRUE(screen_shows(t.tm, "Partial file saved"));
            EXPECT_TRUE(peer.cancelled);
            EXPECT_EQ(t.tm.dir.read("f.bin"), file.substr(0, 1024));
        }
    }
}

// What a hostile sender's names make: files only in the current directory (a directory of the
// test's own, whose parent is watched too), or the dialogue's name for one that names nothing;
// a name that is a directory's is no file and ends the batch.
TEST(YmodemHostileNames, FilesLandOnlyInTheCurrentDirectory) {
    ASSERT_EQ(ymodem_local_name("/etc/passwd"), "passwd");
    struct Case {
        std::string sent;
        std::string lands;  // empty: nothing is written
    } cases[] = {
        {"../x", "x"},
        {"/etc/passwd", "passwd"},
        {"a/b", "b"},
        {std::string(300, 'n') + ".bin", "NNNNNN~1.BIN"},
        {"\x1b[2J\x07\x01"
         "evil\r\n.txt",
         "2JEVIL~1.TXT"},
        {"..", "SPARE.BIN"},
        {"\x01\x02", "SPARE.BIN"},
        {"sub", ""},
        {"../sub/x", "x"},
    };
    std::ifstream passwd("/etc/passwd");
    std::stringstream before;
    before << passwd.rdbuf();
    // The default drive's current directory is the host's own: it is entered for each run and
    // left again after it.
    const std::filesystem::path host_directory = std::filesystem::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        YmodemRun t;
        std::filesystem::create_directories(t.tm.dir.file("in/sub"));
        ASSERT_TRUE(t.tm.machine().dos().files().change_directory("IN").ok());
        YmodemSenderPeer peer({{c.sent, "4", "data"}});
        t.then_receive("SPARE.BIN");
        t.then_peer(peer);
        t.then_wait();
        EXPECT_FALSE(t.run());
        std::filesystem::current_path(host_directory);
        std::set<std::string> expected{"in", "in/sub"};
        if (!c.lands.empty()) expected.insert("in/" + c.lands);
        EXPECT_EQ(entries(t.tm.dir.path()), expected);
        if (!c.lands.empty()) {
            EXPECT_EQ(t.tm.dir.read("in/" + c.lands), "data");
            EXPECT_TRUE(peer.done);
        } else {
            EXPECT_TRUE(screen_shows(t.tm, "File not transfered"));
            EXPECT_TRUE(peer.cancelled);
        }
    }
    std::ifstream after_file("/etc/passwd");
    std::stringstream after;
    after << after_file.rdbuf();
    EXPECT_EQ(after.str(), before.str());
}

}  // namespace
}  // namespace kestrel::testing
