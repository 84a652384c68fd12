// ASCII receive: what the file holds for each way a receive ends, the End-of-File string
// across write-outs, and a disk that fills up.
#include <gtest/gtest.h>

#include "support/file_size_limit.h"
#include "support/transfer_fixture.h"

namespace kestrel::testing {
namespace {

using AsciiReceive = TransferTest;

// The file as written: whole records of 128 bytes, the last filled up with SUB.
std::string in_records(std::string s) {
    s.resize((s.size() + 127) / 128 * 128, '\x1A');
    return s;
}

TEST_F(AsciiReceive, EndingsOfAReceivedFile) {
    struct Case {
        const char* name;
        std::string end_text;
        bool linefeeds;  // "Receiving Linefeeds"
        std::string host;
        std::string keys;  // typed after the host's text
        std::string file;
    } cases[] = {
        {"three-character End-of-File string", "END", true, "abc\r\nEND more", "",
         "abc\r\nEND\r\n\x1A"},
        {"a near match does not end it", "END", true, "aNDxEND", "", "aNDxEND\r\n\x1A"},
        {"one-character End-of-File string", "#", true, "ab#cd", "", "ab#\r\n\x1A"},
        {"a string ending in LF gets only SUB", "Z\n", true, "aZ\nb", "", "aZ\n\x1A"},
        {"CTRL-Z is taken away", "", true, "text", "\x1A", "text\r\n\x1A"},
        {"CTRL-Z after a line end", "", true, "text\r\n", "\x1A", "text\r\n\x1A"},
        {"CTRL-C stays in the file", "", true, "text", "\x03", "text\x03\r\n\x1A"},
        {"no linefeeds from the host: LF after CR", "", false, "a\rb\r", "\x1A", "a\r\nb\r\n\x1A"},
        {"no linefeeds, but the host sends them", "", false, "a\r\n", "\x1A", "a\r\n\n\x1A"},
        {"nothing received", "", true, "", "\x1A", "\r\n\x1A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferRun t;
        t.receive_linefeeds(c.linefeeds);
        t.then_receive("IN.TXT", "", c.end_text);
        t.then_host(c.host);
        if (!c.keys.empty()) t.then_type(c.keys);
        t.then_serve_until("Transmission completed . . . File saved");
        EXPECT_FALSE(t.run());
        EXPECT_EQ(t.tm.dir.read("IN.TXT"), in_records(c.file));
        EXPECT_EQ(t.program.files().in_use(), FileUse::none);
        // The stop keys never reach the host.
        EXPECT_EQ(t.tm.sent().find_first_of("\x03\x1A"), std::string::npos);
    }
}

TEST_F(AsciiReceive, TheReceivedTextIsShownAsItArrives) {
    then_receive("IN.TXT");
    then_host("shown on the screen");
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_TRUE(screen_shows(tm, "shown on the screen"));
    EXPECT_EQ(program.files().in_use(), FileUse::transfer);
    // Keeping of received text pauses while the file is received.
    EXPECT_EQ(rec().hook(Slot::record_text), Routine::no_op);
}

TEST_F(AsciiReceive, EndOfFileStringSplitByAWriteOut) {
    const std::string data(65406, 'x');
    then_receive("IN.TXT", "", "END");
    then_serve_until("File saved", [this, data, sent = false]() mutable {
        if (!sent) tm.host(data + "END");
        sent = true;
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.dir.read("IN.TXT"), in_records(data + "END\r\n\x1A"));
    // The host was held with XOFF while the buffer was written out, and let go again.
    const std::string sent = tm.sent();
    const size_t xoff = sent.find('\x13');
    ASSERT_NE(xoff, std::string::npos);
    EXPECT_NE(sent.find('\x11', xoff), std::string::npos);
}

TEST_F(AsciiReceive, CommandStringGoesOutBeforeTheReceive) {
    then_receive("IN.TXT", "type notes", "");
    then_wait();
    tm.env.then([this] { EXPECT_EQ(tm.sent(), "type notes\r"); });
    then_host("the notes");
    then_type("\x1A");
    then_serve_until("File saved");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.dir.read("IN.TXT"), in_records("the notes\r\n\x1A"));
}

// A key typed as the dialogue ends goes out before the command string, which loses none of
// its characters.
TEST_F(AsciiReceive, AKeyTypedAsTheCommandStringStartsGoesFirst) {
    tm.env.then([this] {
        tm.sent();
        tm.type(
            "\x1B"
            "1DIN.TXT\rtype notes\r");
    });
    tm.env.then([this] { tm.type("\rX"); });
    tm.env.then([this] { EXPECT_EQ(tm.sent(), "Xtype notes\r"); });
    EXPECT_FALSE(run());
    EXPECT_TRUE(tm.env.done());
}

TEST_F(AsciiReceive, DiskFullKeepsTheRecordsWrittenSoFar) {
    const std::string data = text_lines(100000);
    then_receive("IN.TXT");
    then_serve_until("Partial file saved", [this, data, n = 0]() mutable {
        if (n == 0) tm.host(data);
        if (n++ == 200) tm.type("\x1A");
    });
    {
        FileSizeLimit limit(70000);
        EXPECT_FALSE(run());
    }
    EXPECT_TRUE(screen_shows(tm, "Disk is full . . . Partial file saved"));
    EXPECT_FALSE(screen_shows(tm, "File saved\n"));
    const std::string file = tm.dir.read("IN.TXT");
    EXPECT_GE(file.size(), 65408u);
    EXPECT_LE(file.size(), 70000u);
    EXPECT_EQ(file, data.substr(0, file.size()));
    EXPECT_EQ(program.files().in_use(), FileUse::none);
}

// SIGTERM while the full buffer is written out (the pause after XOFF) ends the program with
// the file saved whole: the ending's own write-out does not pause again.
TEST_F(AsciiReceive, ARequestToEndDuringAWriteOutSavesTheFile) {
    const std::string data(kAsciiBufferLimit, 'x');
    then_receive("IN.TXT");
    tm.env.then([this, data] {
        tm.host(data);
        tm.env.during_next_sleep([this] { tm.machine().request_exit(143); });
    });
    then_serve_until("never shown");
    EXPECT_TRUE(run());
    EXPECT_EQ(status, 143);
    const std::string file = tm.dir.read("IN.TXT");
    const std::string expected = in_records(data + "\r\n\x1A");
    EXPECT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected);
    EXPECT_TRUE(screen_shows(tm, "File saved"));
    EXPECT_FALSE(program.files().file_open());
}

TEST_F(AsciiReceive, HangupSavesWhatArrived) {
    then_receive("IN.TXT");
    then_host("last words");
    tm.env.then([this] { tm.j2.hang_up(); });
    then_serve_until("File saved");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.dir.read("IN.TXT"), in_records("last words\r\n\x1A"));
    EXPECT_FALSE(screen_shows(tm, "I/O ERROR"));
}

}  // namespace
}  // namespace kestrel::testing
