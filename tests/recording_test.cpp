// The recording of received text: what a save writes for each amount received, the commands
// that start and save it, and the ring shared with the transfer buffer on a small machine.
#include <gtest/gtest.h>

#include "support/file_size_limit.h"
#include "support/transfer_fixture.h"

namespace kestrel::testing {
namespace {

using RecordingTest = TransferTest;

// Host bytes that the program has taken in full.
void then_host_all(TransferRun& t, std::string bytes) {
    t.then_serve([&t, bytes, sent = false]() mutable {
        // The step is called again until it returns false. The first call queues the bytes; later
        // ones only check that neither the host's side nor the machine's receive line still holds
        // any, so the next step starts with everything taken in.
        if (!sent) t.tm.host(bytes);
        sent = true;
        return t.tm.j2.pending() > 0 || t.tm.machine().line_rx_count(PortId::J2) > 0;
    });
}

TEST_F(RecordingTest, SaveWritesTheLastCharactersHeldAndSub) {
    struct Case {
        size_t received;
        size_t kept;  // the last `kept` characters received, then SUB
    } cases[] = {{0, 0}, {100, 100}, {65279, 65279}, {65280, 65279}, {70000, 65279}};
    // SUB takes one place of the largest save: 65279 characters and SUB make 65280 bytes. So 65280
    // received lose the first one, and 70000 lose the first 4721.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        TransferRun t;
        // Received text without the characters that flow control or the screen act on.
        std::string data(c.received, 'x');
        // The letters differ by position, so a save that starts at the wrong character shows:
        // after 70000 the file must begin at index 4721, and 4721 % 26 = 15 gives 'P'.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>('A' + i % 26);
        then_host_all(t, data);
        // The literal is split because a hex escape takes every hex digit that follows: "\x1B1"
        // would not be ESC and then 1.
        t.then_type(
            "\x1B"
            "1HREC.TXT\r");
        t.then_wait();
        EXPECT_FALSE(t.run());
        EXPECT_EQ(t.program.files().in_use(), FileUse::none);
        EXPECT_EQ(t.tm.dir.read("REC.TXT"), data.substr(data.size() - c.kept) + "\x1A");
        // The buffer is empty again.
        EXPECT_EQ(t.program.recording().state().pos, 0);
        EXPECT_FALSE(t.program.recording().state().wrapped);
    }
}

// The byte after ESC is read by the 4010 interpreter outside the receive stage; the recording
// keeps it all the same, in its place.
TEST_F(RecordingTest, EveryReceivedByteIsKeptInOrderInTextAndFourTenMode) {
    // ESC is followed in turn by a form feed, ENQ, DEL, a small letter and another ESC, with a
    // plain letter after each pair to show a lost or swapped byte.
    const std::string received =
        "A\fB\x1B\fC\x1B\x05"
        "D\x1B\x7F"
        "E\x1B"
        "aF\x1B\x1B"
        "G\x1B"
        "bH\r\n";
    for (const bool tek : {false, true}) {
        SCOPED_TRACE(tek ? "4010 mode" : "text mode");
        TransferRun t;
        if (tek)
            t.then_type(
                "\x1B"
                "1I");  // Shift F9
        then_host_all(t, received);
        t.then_type(
            "\x1B"
            "1HREC.TXT\r");
        t.then_wait();
        EXPECT_FALSE(t.run());
        // The received escape sequences must not have changed the mode, or both passes could end
        // up testing the same one.
        EXPECT_EQ(t.program.tek_mode(), tek);
        EXPECT_EQ(t.tm.dir.read("REC.TXT"), received + "\x1A");
    }
}

TEST_F(RecordingTest, ShiftF7EmptiesTheBufferAndShowsRecording) {
    then_host("before");
    then_type(
        "\x1B"
        "1G");
    then_host("after");
    // Checked in a step of the script, while the recording is still on; the save typed at its end
    // takes the label away again.
    tm.env.then([this] {
        EXPECT_EQ(program.files().in_use(), FileUse::recording);
        EXPECT_EQ(tm.row(24).substr(50, 9), "Recording");
        tm.type(
            "\x1B"
            "1HREC.TXT\r");
    });
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.row(24).substr(50, 9), "         ");
    EXPECT_EQ(tm.dir.read("REC.TXT"), "after\x1A");
    EXPECT_EQ(tm.machine().console().screen().bell_count, 1u);
}

TEST_F(RecordingTest, ReplaceAnsweredNoKeepsTheText) {
    tm.dir.write("REC.TXT", "old");
    then_host("kept text");
    then_type(
        "\x1B"
        "1HREC.TXT\rn");
    // The n has left the old file alone; the second save, answered y, shows that the refusal did
    // not empty the buffer.
    tm.env.then([this] {
        EXPECT_EQ(tm.dir.read("REC.TXT"), "old");
        tm.type(
            "\x1B"
            "1HREC.TXT\ry");
    });
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.dir.read("REC.TXT"), "kept text\x1A");
}

TEST_F(RecordingTest, AFileThatCannotBeCreatedEmptiesTheBuffer) {
    then_host("lost text");
    // Nobody, root included, can create a file directly in /proc, so the open fails whoever runs
    // the test.
    then_type(
        "\x1B"
        "1H/proc/kestrel.txt\r");
    then_type("k");  // the key that the failure waits for
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_TRUE(printed(tm, "Disk is full . . . File not transfered"));
    EXPECT_EQ(program.recording().state().pos, 0);
}

TEST_F(RecordingTest, AWriteThatStoresLessKeepsTheTextWithItsSub) {
    then_host(std::string(1000, 'r'));
    then_type(
        "\x1B"
        "1HREC.TXT\r");
    then_wait();
    {
        // The steps above are only queued and the writing happens in run(), so the limit needs to
        // cover just that call. Of the 1001 bytes to write, 500 fit.
        FileSizeLimit limit(500);
        EXPECT_FALSE(run());
    }
    EXPECT_TRUE(printed(tm, "Disk is full . . . Partial file saved"));
    EXPECT_EQ(tm.dir.read("REC.TXT"), std::string(500, 'r'));
    // 1000 characters and the SUB, which was put in the buffer for the save and stays there after
    // the short write.
    EXPECT_EQ(program.recording().state().pos, 1001);
    EXPECT_EQ(program.recording().state().buffer[1000], 0x1A);
    EXPECT_EQ(program.files().in_use(), FileUse::none);
}

TEST_F(RecordingTest, ATransferPausesKeepingAndItsEndResumesIt) {
    then_host("one ");
    then_receive("IN.TXT");
    then_host("file text");
    then_type("\x1A");
    // Without this wait "two" could arrive while the transfer is still open and go to its file.
    then_serve_until("File saved");
    then_host("two");
    then_type(
        "\x1B"
        "1HREC.TXT\r");
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.dir.read("REC.TXT"), "one two\x1A");
}

struct SmallMachine : TransferRun {
    // Static, because it is called for the base's constructor argument, before the object is
    // built.
    static MachineConfig config() {
        MachineConfig c;
        c.memory_top = 0x2000;
        return c;
    }
    SmallMachine() : TransferRun(config()) {}
};

TEST(RecordingSmallMachine, TheRingIsTheTransferBufferAndATransferEmptiesIt) {
    SmallMachine t;
    t.then_host("one ");
    t.then_receive("IN.TXT");
    t.then_host("file text");
    t.then_type("\x1A");
    t.then_serve_until("File saved");
    t.then_host("two");
    t.then_wait();
    t.tm.env.then([&] {
        EXPECT_EQ(t.program.recording().state().buffer, t.program.files().buffer().data());
        t.tm.type(
            "\x1B"
            "1HREC.TXT\r");
    });
    t.then_wait();
    EXPECT_FALSE(t.run());
    // "file text" with CR, LF and SUB is 12 bytes; whatever follows them in the file is not
    // compared.
    EXPECT_EQ(t.tm.dir.read("IN.TXT").substr(0, 12), "file text\r\n\x1A");
    // "one " is gone, where a ring of its own kept it in the test above: the transfer used the
    // same memory.
    EXPECT_EQ(t.tm.dir.read("REC.TXT"), "two\x1A");
}

}  // namespace
}  // namespace kestrel::testing
