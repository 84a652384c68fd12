// The transfer commands: the size and time report of a send, and what a command does while
// a file is in use.
#include <gtest/gtest.h>

#include "support/transfer_fixture.h"
#include "transfer/transfer.h"

namespace kestrel::testing {
namespace {

using TransferCommands = TransferTest;

// The block count is size / 128 + 1 in whole numbers: 1000 gives 7 + 1 = 8, 1024 gives 8 + 1 = 9
// although it fills exactly eight, and an empty file gives 1. The seconds come from the file's
// bytes and not its blocks, rounded down: 1000 bytes at 30 a second give 33, and 100000 at 1920 a
// second give 52.
TEST_F(TransferCommands, SizeReport) {
    struct Case {
        size_t size;
        uint8_t baud;  // the Baud Rate choice last applied
        uint8_t protocol;
        const char* text;
    } cases[] = {
        {1000, 1, kProtocolXmodem,
         "\r\nFile to be sent is    1000 bytes long. (   8 Xmodem blocks)"
         "\r\nTransmission time will be    33 seconds.\r\nFile transmission started . . . .\r\n\n"},
        {1024, 1, kProtocolXmodem,
         "\r\nFile to be sent is    1024 bytes long. (   9 Xmodem blocks)"
         "\r\nTransmission time will be    34 seconds.\r\nFile transmission started . . . .\r\n\n"},
        {0, 1, kProtocolXmodem,
         "\r\nFile to be sent is       0 bytes long. (   1 Xmodem blocks)"
         "\r\nTransmission time will be     0 seconds.\r\nFile transmission started . . . .\r\n\n"},
        {1000, 0, kProtocolAscii,
         "\r\nFile to be sent is    1000 bytes long."
         "\r\nTransmission time will be   100 seconds.\r\nFile transmission started . . . .\r\n\n"},
        {100000, 7, kProtocolIntelHex,
         "\r\nFile to be sent is  100000 bytes long."
         "\r\nTransmission time will be    52 seconds.\r\nFile transmission started . . . .\r\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // A fresh run for each case, so no applied rate, protocol or open file carries over.
        TransferRun t;
        t.protocol(c.protocol);
        t.rec()[Field::baud_applied] = c.baud;
        t.tm.dir.write("F.BIN", std::string(c.size, 'x'));
        // The step runs inside the program's run, when its files and record are set up. The file
        // is closed again so that it does not count as in use afterwards.
        t.tm.env.then([&] {
            ASSERT_TRUE(t.program.files().open_read_file("F.BIN"));
            EXPECT_EQ(t.program.transfer().size_report(), c.text);
            t.program.files().close_file();
        });
        // The result is false where the program was not told to end; the tests that exit expect
        // true.
        EXPECT_FALSE(t.run());
    }
}

TEST_F(TransferCommands, AProtocolGivenForTheRunStandsOverTheSetupFile) {
    SetupRecord saved;
    // The setup file names another protocol in both fields, so finding Xmodem in either one
    // afterwards can come only from the protocol given for the run.
    saved[Field::protocol_option] = saved[Field::protocol] = kProtocolIntelHex;
    tm.dir.write("KSTKEY.DAT",
                 std::string(reinterpret_cast<const char*>(saved.data()), SetupRecord::kSize));
    program.set_start_protocol(Protocol::xmodem);
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_EQ(rec()[Field::protocol], kProtocolXmodem);
    EXPECT_EQ(rec()[Field::protocol_option], kProtocolXmodem);
    // The hooks must agree with the protocol byte, since they name the routines that start a send
    // and take in a block.
    EXPECT_EQ(rec().hook(Slot::protocol_send), Routine::xmodem_send_start);
    EXPECT_EQ(rec().hook(Slot::protocol_receive), Routine::xmodem_await_block);
}

TEST_F(TransferCommands, TheDialoguesAskInTheirPopUps) {
    tm.dir.write("F.TXT", "x");
    // The literal is split after the escape code because a hex escape takes in every hex digit
    // that follows, so 1C would become part of it.
    then_type(
        "\x1B"
        "1C");
    // Each step checks the question on the screen before it types the answer, which fixes the
    // order: file name, command string, terminating string.
    tm.env.then([this] {
        EXPECT_TRUE(screen_shows(tm, "To SEND a file:"));
        EXPECT_TRUE(printed(tm, "Enter name of the Z-100 or Z-200 file to send: "));
        tm.type("F.TXT\r");
    });
    tm.env.then([this] {
        EXPECT_TRUE(
            screen_shows(tm, "Enter command to external computer to accept data transmission:"));
        tm.type("cat > f\r");
    });
    tm.env.then([this] {
        EXPECT_TRUE(printed(tm, "Enter character string to terminate external computer file: "));
        tm.type("\x04\r");
    });
    then_serve_until("Transmission completed.");
    EXPECT_FALSE(run());
    // The command string is looked up again after the second line moved it.
    EXPECT_EQ(tm.sent(), "cat > f\rx\x04\r");
    EXPECT_TRUE(screen_shows(tm, "File to be sent is       1 bytes long."));
    EXPECT_FALSE(screen_shows(tm, "To SEND a file:"));
}

TEST_F(TransferCommands, ThePromptCharacterIsShownAndKept) {
    tm.dir.write("F.TXT", "a\r\nb\r\n");
    acknowledge(false);
    then_type(
        "\x1B"
        "1E");
    tm.env.then([this] {
        EXPECT_TRUE(printed(tm, "Enter the prompt character: "));
        tm.type("\x11");
    });
    tm.env.then([this] {
        // The control character 0x11 is shown as ^Q but stored as the raw byte.
        EXPECT_TRUE(printed(tm, "Enter the prompt character: ^Q    "));
        EXPECT_EQ(state().prompt_char, 0x11);
        // The first RETURN ends the file name; the other two leave the command string and the
        // terminating string empty.
        tm.type("F.TXT\r\r\r");
    });
    then_wait();
    tm.env.then([this] {
        // The sender stops after one line until the prompt character comes. Reading sent() also
        // empties it, so the final check sees just the second line. The LF of each CR LF pair is
        // not sent.
        EXPECT_EQ(tm.sent(), "a\r");
        tm.host("\x11");
    });
    then_serve_until("Transmission completed.");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "b\r");
}

TEST_F(TransferCommands, AbandonedDialogues) {
    // Each row ends a dialogue before a transfer starts, some by an empty answer and some by a
    // file error. A file cannot be created under /proc, which brings up the disk full message.
    struct Case {
        const char* name;
        std::string keys;
        const char* text;
    } cases[] = {
        {"RETURN for the file to send",
         "\x1B"
         "1C\r",
         "Command aborted"},
        {"RETURN for the file to receive",
         "\x1B"
         "1D\r",
         "Command aborted"},
        {"a file to send that is not there",
         "\x1B"
         "1CNOSUCH.TXT\r",
         "File not found"},
        {"a name that cannot be used",
         "\x1B"
         "1Cnodir/x.txt\r",
         "Incorrect file name"},
        {"a file that cannot be created",
         "\x1B"
         "1D/proc/kestrel.txt\r",
         "Disk is full . . . File not transfered"},
        {"replace answered N",
         "\x1B"
         "1DOLD.TXT\rn",
         "Command aborted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferRun t;
        t.tm.dir.write("OLD.TXT", "old");
        t.then_type(c.keys);
        t.then_type("k");  // the key that "Press any key to continue" waits for
        t.then_host("host text");
        t.then_wait();
        EXPECT_FALSE(t.run());
        EXPECT_TRUE(printed(t.tm, c.text));
        // An abandoned dialogue must leave no file in use and the existing file as it was, also
        // when replacing it was refused.
        EXPECT_EQ(t.program.files().in_use(), FileUse::none);
        EXPECT_EQ(t.tm.dir.read("OLD.TXT"), "old");
        // The main loop goes on: the host's text is shown, no transfer runs.
        EXPECT_TRUE(screen_shows(t.tm, "host text"));
        // Both hooks at no_op mean that no routine is left to feed a send or to swallow the host's
        // text.
        EXPECT_EQ(t.rec().hook(Slot::send_source), Routine::no_op);
        EXPECT_EQ(t.rec().hook(Slot::receive_sink), Routine::no_op);
    }
}

TEST_F(TransferCommands, NotFoundWaitsForAKeyAtRow19) {
    then_type(
        "\x1B"
        "1CNOSUCH.TXT\r");
    tm.env.then([this] {
        // The text starts at column 21, counted from 0, and is 25 characters long.
        EXPECT_EQ(tm.row(19).substr(21, 25), "Press any key to continue");
        tm.type("x");
    });
    then_wait();
    EXPECT_FALSE(run());
    // The key is left for the main loop, which sends it.
    EXPECT_EQ(tm.sent(), "x");
}

TEST_F(TransferCommands, ReplaceAnsweredYesEmptiesTheOldFile) {
    tm.dir.write("OLD.TXT", "old content");
    // After the name and the y, the two further RETURNs answer the remaining questions with
    // nothing.
    then_type(
        "\x1B"
        "1DOLD.TXT\ry\r\r");
    then_host("new");
    then_type("\x1A");
    then_serve_until("File saved");
    EXPECT_FALSE(run());
    // Only the start is compared: "new", CR LF and the end mark make six characters. The old text
    // was eleven long, so a file that was not emptied could still show its tail further on.
    EXPECT_EQ(tm.dir.read("OLD.TXT").substr(0, 6), "new\r\n\x1A");
}

TEST_F(TransferCommands, ACommandDuringAReceiveSavesTheFileInstead) {
    // Four transfer and recording commands and EXIT answered with y: each one is used up by ending
    // the receive.
    for (const char* keys : {"\x1B"
                             "1C",
                             "\x1B"
                             "1D",
                             "\x1B"
                             "1E",
                             "\x1B"
                             "1G",
                             "\x1B"
                             "E"
                             "y"}) {
        // Skips the escape character, so the trace shows the printable part of the keys.
        SCOPED_TRACE(keys + 1);
        TransferRun t;
        t.then_receive("IN.TXT");
        t.then_host("received so far");
        t.then_wait();
        t.then_type(keys);
        t.then_serve_until("File saved");
        EXPECT_FALSE(t.run());
        // The 15 characters received are followed by CR LF and the end mark, 18 in all, though the
        // host sent neither.
        EXPECT_EQ(t.tm.dir.read("IN.TXT").substr(0, 18), "received so far\r\n\x1A");
        EXPECT_EQ(t.program.files().in_use(), FileUse::none);
        // The command itself is not carried out.
        EXPECT_FALSE(screen_shows(t.tm, "To SEND a file:"));
        EXPECT_FALSE(screen_shows(t.tm, "Recording"));
    }
}

TEST_F(TransferCommands, ACommandDuringASendAbandonsTheSend) {
    // The text is long enough for the send to be still going when the command arrives.
    const std::string file = text_lines(3000);
    tm.dir.write("F.TXT", file);
    then_send("F.TXT", "", "end");
    then_wait();
    then_type(
        "\x1B"
        "1D");
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_TRUE(screen_shows(tm, "Keyboard now in control."));
    EXPECT_FALSE(screen_shows(tm, "To RECEIVE a file:"));
    // Unlike a receive, an abandoned send has nothing to save, and its source must stay untouched.
    EXPECT_EQ(tm.dir.read("F.TXT"), file);
    EXPECT_EQ(program.files().in_use(), FileUse::none);
}

TEST_F(TransferCommands, ExitDuringAReceiveSavesAndGoesOnThenExits) {
    then_receive("IN.TXT");
    then_host("kept");
    then_wait();
    then_type(
        "\x1B"
        "Ey");
    then_serve_until("File saved");
    // The first EXIT was spent on saving the file, so the program is still running and needs a
    // second one to end.
    then_type(
        "\x1B"
        "Ey");
    EXPECT_TRUE(run());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tm.dir.read("IN.TXT").substr(0, 7), "kept\r\n\x1A");
}

// Asked from outside (the window closed, a stop signal), kestrel ends as EXIT answered with Y
// does, and the file being received keeps what arrived.
TEST_F(TransferCommands, AnEndAskedForDuringAReceiveSavesTheFile) {
    then_receive("IN.TXT");
    then_host("kept");
    then_wait();
    // One request is enough here: it saves the file and ends the program, where the typed command
    // needs to be given twice.
    tm.env.then([this] { tm.machine().request_exit(0); });
    EXPECT_TRUE(run());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tm.dir.read("IN.TXT").substr(0, 7), "kept\r\n\x1A");
}

TEST_F(TransferCommands, ATransferCommandWhileRecordingOpensTheSaveDialogue) {
    then_type(
        "\x1B"
        "1G");
    then_host("recorded");
    then_type(
        "\x1B"
        "1C");
    tm.env.then([this] {
        EXPECT_TRUE(screen_shows(tm, "Enter name of the file to be filled with recorded text"));
        EXPECT_TRUE(printed(tm, "or RETURN to discard recorded text: "));
        EXPECT_FALSE(screen_shows(tm, "To SEND a file:"));
        tm.type("REC.TXT\r");
    });
    then_wait();
    EXPECT_FALSE(run());
    // The whole file is compared: a recording gets the end mark but no CR LF before it, unlike a
    // received file.
    EXPECT_EQ(tm.dir.read("REC.TXT"), "recorded\x1A");
    EXPECT_EQ(program.files().in_use(), FileUse::none);
    // Nine blanks, the length of the word "Recording", show that the indicator is gone from the
    // bottom row.
    EXPECT_EQ(tm.row(24).substr(50, 9), "         ");
}

TEST_F(TransferCommands, ShiftF8ReturnDiscardsTheRecordedText) {
    // Text is captured without any command to start recording. The empty name throws away what has
    // come so far, and capture goes on, so the second save holds only the later text.
    then_host("discarded");
    then_type(
        "\x1B"
        "1H\r");
    then_host("kept");
    then_type(
        "\x1B"
        "1HREC.TXT\r");
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_TRUE(printed(tm, "Command aborted"));
    EXPECT_EQ(tm.dir.read("REC.TXT"), "kept\x1A");
}

}  // namespace
}  // namespace kestrel::testing
