// ASCII send: every pacing the host can ask for, the keys that end a send, and the files at
// the edges of the send buffer.
#include <gtest/gtest.h>

#include "support/transfer_fixture.h"

namespace kestrel::testing {
namespace {

using AsciiSend = TransferTest;

// Each line ends in CR LF. While linefeeds are not asked for, the LFs stay behind and the host
// gets `first line\rsecond line\rthird\r`.
const std::string kThreeLines = "first line\r\nsecond line\r\nthird\r\n";

// How the host answers a line: nothing, the echo of what it got, its prompt, or both.
enum class Answer { None, Echo, Prompt, EchoAndPrompt };

// The callback plays the host: it takes what has gone out and answers once a line is complete. How
// the text falls into batches tells whether the sender waited: one line a batch when paced, the
// whole file in one when not.
TEST_F(AsciiSend, EachPacingHoldsTheNextLineUntilTheHostAnswers) {
    struct Case {
        const char* name;
        Pacing pacing;
        uint8_t echo_mode;
        bool acknowledge;
        Answer answer;
        bool paced;
    } cases[] = {
        {"echo acknowledged in full duplex", Pacing::XonXoff, 0, true, Answer::Echo, true},
        {"no acknowledge", Pacing::XonXoff, 0, false, Answer::None, false},
        {"half duplex awaits nothing", Pacing::XonXoff, 1, true, Answer::None, false},
        {"special echo awaits nothing", Pacing::XonXoff, 2, true, Answer::None, false},
        {"prompt character", Pacing::Prompted, 0, false, Answer::Prompt, true},
        {"echo and prompt", Pacing::Prompted, 0, true, Answer::EchoAndPrompt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferRun t;
        t.tm.dir.write("LINES.TXT", kThreeLines);
        t.echo(c.echo_mode);
        t.acknowledge(c.acknowledge);
        t.then_send("LINES.TXT", "", "", c.pacing, '>');
        std::vector<std::string> batches;
        t.then_serve_until("Transmission completed.", [&] {
            const std::string s = t.take_sent();
            // A pass in which nothing went out is no batch; counting it would spoil the comparison
            // below, and s.back() needs a character.
            if (s.empty()) return;
            batches.push_back(s);
            if (s.back() != '\r') return;
            if (c.answer == Answer::Echo || c.answer == Answer::EchoAndPrompt) t.tm.host(s);
            // The echo ends in CR, so the LF completes the line end and the prompt character
            // follows it as the last byte of the answer.
            if (c.answer == Answer::Prompt || c.answer == Answer::EchoAndPrompt) t.tm.host("\n>");
        });
        EXPECT_FALSE(t.run());
        EXPECT_EQ(t.all_sent, "first line\rsecond line\rthird\r");
        if (c.paced) {
            EXPECT_EQ(batches,
                      (std::vector<std::string>{"first line\r", "second line\r", "third\r"}));
        } else {
            EXPECT_EQ(batches.size(), 1u);
        }
        EXPECT_TRUE(screen_shows(t.tm, "Transmission completed."));
        // The prompt character is taken, not shown.
        EXPECT_FALSE(screen_shows(t.tm, ">"));
    }
}

// With both waits on, the echo satisfies only the first of them, so the second line must never go
// out.
TEST_F(AsciiSend, AnAcknowledgementAloneDoesNotOpenThePromptWait) {
    tm.dir.write("LINES.TXT", kThreeLines);
    then_send("LINES.TXT", "", "", Pacing::Prompted, '>');
    // Each pass moves the clock on by 500 ms and the fortieth ends the serving, which gives the
    // sender 20 s of simulated time to give up in.
    then_serve([this, n = 0]() mutable {
        const std::string s = take_sent();
        if (!s.empty()) tm.host(s);  // the echo, never the prompt
        tm.clock.advance_ms(500);
        return ++n < 40;
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(all_sent, "first line\r");
    EXPECT_TRUE(screen_shows(tm, "External Computer did not acknowledge data"));
    EXPECT_TRUE(screen_shows(tm, "File not transfered"));
    EXPECT_TRUE(screen_shows(tm, "Keyboard now in control."));
    EXPECT_EQ(program.files().in_use(), FileUse::none);
}

// 15h is NAK. The test leaves the acknowledge on, since the NAK has to arrive while the echo of
// the first line is awaited.
TEST_F(AsciiSend, ANakInsteadOfTheEchoEndsTheSend) {
    tm.dir.write("LINES.TXT", kThreeLines);
    then_send("LINES.TXT");
    then_host("\x15");
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "first line\r");
    EXPECT_TRUE(screen_shows(tm, "External Computer did not acknowledge data"));
}

TEST_F(AsciiSend, TheFirstLineWaitsForThePromptAfterTheCommandString) {
    // The command string's CR arms the prompt wait, and the first line waits for the host's
    // prompt as every other line does.
    tm.dir.write("LINES.TXT", kThreeLines);
    // Without the echo wait only the prompt can hold one line back from the next, so the splits
    // between the lines come from it alone.
    acknowledge(false);
    then_send("LINES.TXT", "cat>f", "", Pacing::Prompted, '>');
    std::vector<std::string> batches;
    then_serve_until("Transmission completed.", [&] {
        const std::string s = take_sent();
        if (s.empty()) return;
        batches.push_back(s);
        // The command string gets its prompt too; without it the first line would stay held.
        tm.host(">");
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(batches,
              (std::vector<std::string>{"cat>f\r", "first line\r", "second line\r", "third\r"}));
}

// After the command string the file starts once the host has been quiet for 0.3 s (the echo
// of the command, the program it starts), and after 2 s whatever the host does.
TEST_F(AsciiSend, TheFileStartsOnceTheHostIsQuietAfterTheCommandString) {
    struct Case {
        const char* name;
        bool chatty;  // the host sends a byte in every pause
        uint64_t from_ms, to_ms;
    } cases[] = {{"an echo, then quiet", false, 300, 400},
                 {"a host that goes on", true, 1900, 2100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferRun t;
        t.tm.dir.write("LINES.TXT", kThreeLines);
        t.acknowledge(false);
        t.then_send("LINES.TXT", "cat>f");
        uint64_t command_us = 0, file_us = 0;
        t.then_serve_until("Transmission completed.", [&] {
            const std::string sent = t.take_sent();
            if (sent.find("cat>f\r") != std::string::npos) {
                // The echo is put on the line at the very time noted here, so the quiet of 0.3 s
                // counts from command_us.
                command_us = t.tm.clock.now_us();
                t.tm.host("cat>f\r\n");
            }
            if (sent.find("first line") != std::string::npos) file_us = t.tm.clock.now_us();
            // The byte has to fall inside each pause to keep the line from ever being quiet for
            // 0.3 s, which leaves the 2 s limit to start the file. The chatter begins after the
            // command and stops once the file is on its way.
            if (c.chatty && command_us != 0 && file_us == 0)
                t.tm.env.during_next_sleep([&] { t.tm.host("x"); });
        });
        EXPECT_FALSE(t.run());
        // Microseconds to milliseconds: 300,000 gives 300. Had the first line never been seen,
        // file_us would still be 0 and the unsigned difference would wrap to a huge number,
        // failing the upper bound.
        const uint64_t waited_ms = (file_us - command_us) / 1000;
        EXPECT_GE(waited_ms, c.from_ms);
        EXPECT_LE(waited_ms, c.to_ms);
        EXPECT_EQ(t.all_sent, "cat>f\rfirst line\rsecond line\rthird\r");
    }
}

TEST_F(AsciiSend, HostXoffHoldsTheSenderUntilXon) {
    tm.dir.write("LINES.TXT", kThreeLines);
    acknowledge(false);
    // 13h is XOFF, in place before the first byte leaves; the 11h (XON) sent later releases the
    // file. With the acknowledge off nothing else holds the sender.
    on_start = [this] { tm.host("\x13"); };
    then_send("LINES.TXT");
    tm.env.then([this] {
        EXPECT_EQ(tm.sent(), "");
        tm.host("\x11");
    });
    then_serve_until("Transmission completed.");
    EXPECT_FALSE(run());
    EXPECT_EQ(tm.sent(), "first line\rsecond line\rthird\r");
}

TEST_F(AsciiSend, NoXonWithin65536PassesAbandonsTheSend) {
    tm.dir.write("LINES.TXT", kThreeLines);
    acknowledge(false);
    on_start = [this] { tm.host("\x13"); };
    then_send("LINES.TXT");
    // These passes stop six short of 65,536, so the message may not be up yet; the ten that follow
    // bring the count to 65,540, past the limit.
    tm.env.then([this] { tm.env.allow_armed_passes(65530); });
    tm.env.then([this] {
        EXPECT_FALSE(screen_shows(tm, "did not return XON"));
        tm.env.allow_armed_passes(10);
    });
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_TRUE(screen_shows(tm, "External computer did not return XON."));
    EXPECT_TRUE(screen_shows(tm, "Keyboard now in control."));
    EXPECT_EQ(tm.sent(), "");
}

// The XON wait counts passes, each a short sleep when nothing comes: 65,536 of them last
// a sensible wall time.
TEST_F(AsciiSend, TheXonWaitLastsSecondsOfQuietPasses) {
    tm.dir.write("LINES.TXT", kThreeLines);
    acknowledge(false);
    on_start = [this] { tm.host("\x13"); };
    then_send("LINES.TXT");
    uint64_t started = 0;
    // The 70,000 passes allowed are more than the 65,536 of the wait, so the sender's own count
    // ends it. The start is noted in this step to leave the time before the wait out of the
    // measurement.
    tm.env.then([&] {
        tm.env.armed_passes_take_their_bound = true;
        tm.env.allow_armed_passes(70000);
        started = tm.clock.now_us();
    });
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_TRUE(screen_shows(tm, "External computer did not return XON."));
    // Spread over 65,536 passes, 5 s to 20 s come to about 76 to 305 microseconds a pass.
    EXPECT_GE(tm.clock.now_us() - started, 5000000u);
    EXPECT_LE(tm.clock.now_us() - started, 20000000u);
}

TEST_F(AsciiSend, StopKeyDuringAWaitAbortsAtOnce) {
    for (const char* key : {"\x1A", "\x03"}) {
        // The keys are control characters, so the trace gives their numbers, 26 and 3.
        SCOPED_TRACE(static_cast<int>(key[0]));
        TransferRun t;
        t.tm.dir.write("LINES.TXT", kThreeLines);
        t.then_send("LINES.TXT", "", "save");
        t.tm.env.then([&] {
            // Reading the sent text also takes it away. The empty result after the run therefore
            // means that nothing followed the first line, not even the terminate string `save`.
            EXPECT_EQ(t.tm.sent(), "first line\r");
            t.tm.type(key);
        });
        t.then_wait();
        EXPECT_FALSE(t.run());
        EXPECT_EQ(t.tm.sent(), "");
        EXPECT_TRUE(screen_shows(t.tm, "Keyboard now in control."));
        EXPECT_FALSE(screen_shows(t.tm, "Transmission completed."));
    }
}

// Unlike a stop key during a wait, one that comes while bytes flow ends the send in good order:
// the rest of the file is left out, the terminate string goes out and the completion is reported.
TEST_F(AsciiSend, StopKeyWhileBytesFlowEndsWithTheTerminateString) {
    const std::string file = text_lines(20000);
    tm.dir.write("LINES.TXT", file);
    acknowledge(false);
    // The host stops taking bytes, so that a key can be typed while the file goes out.
    on_start = [this] { tm.j2.set_accepting(false); };
    then_send("LINES.TXT", "", "save");
    tm.env.then([this] {
        // The key is typed before the line takes bytes again, so it is already waiting when the
        // held output moves on.
        tm.type("\x1A");
        tm.j2.set_accepting(true);
        tm.machine().port(PortId::J2).flush();
    });
    then_serve_until("Transmission completed.");
    EXPECT_FALSE(run());
    const std::string sent = tm.sent();
    // Fatal on failure, since with fewer than five bytes the subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent.substr(sent.size() - 5), "save\r");
    // Less than half of the file shows that the send was cut short and did not merely end at the
    // end of the file.
    EXPECT_LT(sent.size(), file.size() / 2);
    EXPECT_EQ(sent.find('\x1A'), std::string::npos);
}

// In the last case CR CR LF keeps both CRs and loses only the LF, while a bare LF becomes a CR.
// The literal with the SUB is split because an f right after \x1A would be read as one more hex
// digit.
TEST_F(AsciiSend, FileContents) {
    struct Case {
        const char* name;
        std::string file;
        std::string sent;
    } cases[] = {
        {"a SUB ends the file",
         "abc\r\nde\x1A"
         "fgh\r\n",
         "abc\rde"},
        {"an empty file sends nothing", "", ""},
        {"a last line without CR LF", "abc\r\nlast", "abc\rlast"},
        {"no CR at all", "just text", "just text"},
        {"a line feed alone ends a line", "a\nb\n\nc", "a\rb\r\rc"},
        {"CR LF and LF mixed", "a\r\nb\nc\r\r\n", "a\rb\rc\r\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferRun t;
        t.tm.dir.write("F.TXT", c.file);
        t.acknowledge(false);
        t.then_send("F.TXT", "", "end");
        t.then_serve_until("Transmission completed.");
        EXPECT_FALSE(t.run());
        // The terminate string follows whatever the file held, so the empty file gives just
        // `end\r`.
        EXPECT_EQ(t.tm.sent(), c.sent + "end\r");
    }
}

TEST_F(AsciiSend, SendLinefeedsFollowEveryCr) {
    tm.dir.write("F.TXT", "ab\r\ncd\r\n");
    acknowledge(false);
    send_linefeeds(true);
    then_send("F.TXT", "go", "end");
    then_serve_until("Transmission completed.");
    EXPECT_FALSE(run());
    // The command and the terminate string get their LF as the lines do, and the file's own CR LF
    // is not doubled: `ab` is followed by one LF, not two.
    EXPECT_EQ(tm.sent(), "go\r\nab\r\ncd\r\nend\r\n");
}

TEST_F(AsciiSend, FilesAtTheEdgeOfTheSendBuffer) {
    // 65,408 bytes fill the buffer exactly; longer files go on after each refill.
    for (size_t size : {size_t{65408}, size_t{65409}, size_t{200000}}) {
        SCOPED_TRACE(size);
        TransferRun t;
        std::string file(size, 'x');
        // The letters repeat every 23 bytes, which does not divide 65,408 (19 are left over), so a
        // buffer sent twice or skipped would break the pattern. The largest file takes three full
        // buffers and 3,776 bytes more.
        for (size_t i = 0; i < size; ++i)
            file[i] = static_cast<char>('a' + i % 23);
        t.tm.dir.write("BIG.TXT", file);
        t.acknowledge(false);
        t.then_send("BIG.TXT", "", "end");
        t.then_serve_until("Transmission completed.");
        EXPECT_FALSE(t.run());
        EXPECT_EQ(t.tm.sent(), file + "end\r");
    }
}

TEST_F(AsciiSend, AHangupEndsTheSendWithTheAbortText) {
    tm.dir.write("LINES.TXT", kThreeLines);
    then_send("LINES.TXT");
    // The line drops while the echo of the first line is awaited, so the send ends with the same
    // text as when no echo comes.
    tm.env.then([this] { tm.j2.hang_up(); });
    then_wait();
    EXPECT_FALSE(run());
    EXPECT_TRUE(printed(tm, "External Computer did not acknowledge data"));
    EXPECT_TRUE(printed(tm, "Keyboard now in control."));
    EXPECT_FALSE(printed(tm, "I/O ERROR"));
    EXPECT_EQ(program.files().in_use(), FileUse::none);
}

TEST_F(AsciiSend, CompletionWaitsForTheLineToGoQuiet) {
    tm.dir.write("F.TXT", "ab");
    acknowledge(false);
    // The output is on the line from the start, and the two-byte file is sent long before all of
    // it has been shown.
    on_start = [this] { tm.host(std::string(200, '.') + "busy host output"); };
    then_send("F.TXT");
    then_serve_until("Transmission completed.");
    EXPECT_FALSE(run());
    const std::string screen = screen_text(tm);
    // If the host's text were not on the screen, find would give npos, the largest value, and the
    // comparison would fail.
    EXPECT_LT(screen.find("busy host output"), screen.find("Transmission completed."));
    // Keeping of received text resumes.
    EXPECT_EQ(rec().hook(Slot::record_text), Routine::recording_store);
}

}  // namespace
}  // namespace kestrel::testing
