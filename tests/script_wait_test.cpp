// A script's waits on the test machine's virtual clock: what expect finds in the line's bytes
// and when it gives up, sleep, keys typed faster than the queue takes them, and a script that
// never waits.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/script_run.h"
#include "support/test_machine.h"

namespace kestrel::testing {
namespace {

// A script run on the test machine, served as the poll environment would serve it; its log()
// texts are kept.
class ScriptWait : public ::testing::Test {
  protected:
    void start(const std::string& lua) {
        tm.dir.write("t.lua", lua);
        ScriptSeams seams;
        seams.show = [this](std::string_view text) { said.emplace_back(text); };
        seams.protocol = [] { return Protocol::xmodem; };
        seams.choose_protocol = [](Protocol) {};
        seams.ended = [this](int s) { status = s; };
        run = std::make_unique<ScriptRun>(tm.machine(), std::move(seams), tm.dir.file("t.lua"),
                                          std::vector<std::string>{});
        serve();
    }
    void serve() { run->service(nullptr, 0, tm.clock.now_us()); }
    // Bytes from the host, as the line's tap hands them over.
    void host(std::string_view bytes) {
        run->received(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                      tm.clock.now_us());
    }
    // The run is served whenever its deadline says, up to `ms` from now.
    void pass_ms(uint64_t ms) {
        const uint64_t end = tm.clock.now_us() + ms * 1000;
        while (!run->ended()) {
            const uint64_t due = std::max(run->deadline_us(), tm.clock.now_us());
            if (due > end) break;
            tm.clock.advance_us(due - tm.clock.now_us());
            serve();
        }
        if (tm.clock.now_us() < end) tm.clock.advance_us(end - tm.clock.now_us());
    }
    std::string typed() {
        std::string keys;
        while (tm.machine().keyboard().key_ready())
            keys += static_cast<char>(tm.machine().keyboard().take_key());
        return keys;
    }

    TestMachine tm;
    std::unique_ptr<ScriptRun> run;
    std::vector<std::string> said;
    std::optional<int> status;
};

TEST_F(ScriptWait, ExpectFindsTextsInTheLinesBytesAndTakesThemOnce) {
    struct Case {
        const char* lua;
        std::vector<std::string> blocks;  // from the host, before the script starts
        std::vector<std::string> said;
        size_t at_once;  // how many of them come with no time passing: the texts were there
    } cases[] = {
        // Bytes that came before the expect count, and each match takes them up to its end.
        {"log(expect('ok', 1000)) log(tostring(expect('ok', 1000)))",
         {"ok then ok"},
         {"ok", "ok"},
         2},
        {"log(expect('ok', 1000)) log(tostring(expect('ok', 1000)))",
         {"just ok"},
         {"ok", "nil"},
         1},
        // A text split between two reads of the line.
        {"log(expect('login: ', 1000))", {"log", "in: "}, {"login: "}, 1},
        // A pattern gives the match and its captures.
        {"local m, crc = expect('==> (%x+)\\r', 1000) log(m) log(crc)",
         {"crc32 ==> 1a2b3c4d\r\n"},
         {"==> 1a2b3c4d\r", "1a2b3c4d"},
         2},
        // A list holds plain texts, and the first in the bytes wins.
        {"log(expect({'b.c', 'a+'}, 1000)) log(expect({'b.c'}, 1000))",
         {"xx a+ b.c"},
         {"a+", "b.c"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        said.clear();
        status.reset();
        run.reset();
        ScriptSeams seams;
        seams.show = [this](std::string_view text) { said.emplace_back(text); };
        seams.ended = [this](int s) { status = s; };
        tm.dir.write("t.lua", c.lua);
        run = std::make_unique<ScriptRun>(tm.machine(), std::move(seams), tm.dir.file("t.lua"),
                                          std::vector<std::string>{});
        for (const std::string& block : c.blocks)
            host(block);
        pass_ms(0);
        EXPECT_EQ(said.size(), c.at_once);
        pass_ms(1000);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(status, 0);
    }
}

TEST_F(ScriptWait, ExpectAnswersAsSoonAsTheTextComesAndNilAtItsTimeOut) {
    start("local t = expect('Ready', 2000) log(tostring(t)) log(tostring(expect('never', 500)))");
    pass_ms(700);
    EXPECT_TRUE(said.empty());
    host("## Ready for binary");
    pass_ms(0);
    ASSERT_EQ(said, std::vector<std::string>{"Ready"});
    pass_ms(499);
    EXPECT_EQ(said.size(), 1u) << "the time-out came early";
    pass_ms(1);
    EXPECT_EQ(said, (std::vector<std::string>{"Ready", "nil"}));
    EXPECT_EQ(status, 0);
}

TEST_F(ScriptWait, SleepLastsItsTimeOnTheMachinesClock) {
    start("sleep(250) log('slept') sleep(0) log('again')");
    pass_ms(249);
    EXPECT_TRUE(said.empty());
    pass_ms(1);
    EXPECT_EQ(said, (std::vector<std::string>{"slept", "again"}));
}

// More keys than the keyboard queue holds go in as the program takes them, all of them and in
// their order, and send returns only then.
TEST_F(ScriptWait, SendTypesMoreKeysThanTheQueueHolds) {
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += static_cast<char>('a' + i % 26);
    start("send(string.rep('abcdefghijklmnopqrstuvwxyz', 24):sub(1, 600)) log('sent')");
    std::string got;
    for (int i = 0; i < 10 && said.empty(); ++i) {
        got += typed();
        pass_ms(20);
    }
    got += typed();
    EXPECT_EQ(got, text);
    EXPECT_EQ(said, std::vector<std::string>{"sent"});
}

// A script that never waits gives the machine its turn back after a slice of instructions, and
// goes on at the next.
TEST_F(ScriptWait, AScriptThatNeverWaitsYieldsToTheMachine) {
    start("local n = 0 while true do n = n + 1 if n == 1000000 then log('million') end end");
    EXPECT_FALSE(run->ended());
    EXPECT_EQ(run->deadline_us(), 0u) << "it can go on at once";
    for (int i = 0; i < 1000 && said.empty(); ++i)
        serve();
    EXPECT_EQ(said, std::vector<std::string>{"million"});
    EXPECT_FALSE(run->ended());
}

}  // namespace
}  // namespace kestrel::testing
