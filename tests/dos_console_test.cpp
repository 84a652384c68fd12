#include <gtest/gtest.h>

#include <functional>

#include "support/test_machine.h"

namespace kestrel::testing {
namespace {

struct BreakSeen {};

void throw_break(void*) {
    throw BreakSeen{};
}
void count_break(void* context) {
    ++*static_cast<int*>(context);
}

// Runs function 0Ah with a buffer of `size` and returns the text it handed back, after checking
// the count byte, the closing CR and that nothing beyond it was written.
std::string buffered_line(Dos& dos, uint8_t size) {
    uint8_t buffer[260];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    buffer[0] = size;
    dos.buffered_input(buffer);
    const int count = buffer[1];
    EXPECT_LT(count, size > 0 ? size : 1);
    EXPECT_EQ(buffer[2 + count], 0x0D);
    EXPECT_EQ(buffer[3 + count], 0xEE);
    return std::string(reinterpret_cast<char*>(buffer + 2), count);
}

TEST(DosConsole, CtrlCRunsTheBreakHandlerIn01h08h0AhAnd0Bh) {
    const std::pair<const char*, std::function<void(Dos&)>> functions[] = {
        {"01h", [](Dos& d) { d.read_key_echo(); }},
        {"08h", [](Dos& d) { d.read_key(); }},
        {"0Ah", [](Dos& d) { buffered_line(d, 10); }},
        {"0Bh", [](Dos& d) { d.key_available(); }},
    };
    for (const auto& [name, call] : functions) {
        SCOPED_TRACE(name);
        TestMachine tm;
        Dos& dos = tm.machine().dos();
        dos.set_break_handler(&throw_break, nullptr);
        tm.type("\x03z");
        EXPECT_THROW(call(dos), BreakSeen);
        EXPECT_EQ(tm.text(0), "^C");
        EXPECT_EQ(tm.cursor_row(), 1);
        EXPECT_EQ(tm.cursor_col(), 0);
        EXPECT_EQ(dos.read_key_raw(), 'z');  // the key after ^C is still waiting
    }
}

TEST(DosConsole, Functions07hAnd06hPassCtrlCThrough) {
    TestMachine tm;
    Dos& dos = tm.machine().dos();
    int breaks = 0;
    dos.set_break_handler(&count_break, &breaks);
    uint8_t ch = 0;
    EXPECT_FALSE(dos.direct_input(ch));  // 06h does not wait
    EXPECT_FALSE(dos.key_available());
    tm.type("\x03\x03");
    EXPECT_EQ(dos.read_key_raw(), 0x03);
    ASSERT_TRUE(dos.direct_input(ch));
    EXPECT_EQ(ch, 0x03);
    EXPECT_EQ(breaks, 0);
    EXPECT_EQ(tm.text(0), "");
}

TEST(DosConsole, AHandlerThatReturnsRestartsTheFunction) {
    TestMachine tm;
    Dos& dos = tm.machine().dos();
    int breaks = 0;
    dos.set_break_handler(&count_break, &breaks);
    tm.type("\x03x\x03y");
    EXPECT_EQ(dos.read_key(), 'x');
    EXPECT_EQ(dos.read_key_echo(), 'y');
    EXPECT_EQ(breaks, 2);
    EXPECT_EQ(tm.text(0), "^C");
    EXPECT_EQ(tm.text(1), "^C");

    tm.type(
        "ab\x03"
        "cd\r");
    EXPECT_EQ(buffered_line(dos, 10), "cd");  // the line begins anew after "^C"
    EXPECT_EQ(breaks, 3);
    EXPECT_EQ(tm.text(2), "yab^C");
    EXPECT_EQ(tm.text(3), "cd");

    // 0Bh: the ^C is used up, and no key is reported for it.
    tm.type("\x03");
    EXPECT_FALSE(dos.key_available());
    EXPECT_FALSE(tm.machine().console().key_ready());
    EXPECT_EQ(breaks, 4);
}

TEST(DosConsole, BufferedInputKeepsAtMostSizeLessOneAndEditsWithBackspace) {
    struct Case {
        uint8_t size;
        const char* keys;
        const char* text;
        const char* shown;  // the line on the screen, where no backspace was typed
    };
    const Case cases[] = {
        {5, "abcdef\r", "abcd", "abcd"},  {1, "abc\r", "", ""},
        {5, "ab\bc\r", "ac", nullptr},    {5, "ab\177c\r", "ac", nullptr},  // DEL
        {5, "\b\bx\r", "x", nullptr},     {5, "a\x01\r", "a\x01", "a^A"},
        {5, "a\x01\bb\r", "ab", nullptr}, {3, "ab\bcd\r", "ac", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        TestMachine tm;
        tm.type(c.keys);
        EXPECT_EQ(buffered_line(tm.machine().dos(), c.size), c.text);
        if (c.shown) {
            EXPECT_EQ(tm.text(0), c.shown);
        }
        EXPECT_EQ(tm.cursor_row(), 0);  // CR alone, no line feed
        EXPECT_EQ(tm.cursor_col(), 0);
    }
}

TEST(DosConsole, EscapeAloneStartsTheLineAgain) {
    TestMachine tm;
    tm.type("ab\x1b");
    tm.env.then([&] { tm.type("cd\r"); });
    EXPECT_EQ(buffered_line(tm.machine().dos(), 10), "cd");
    EXPECT_EQ(tm.text(0), "ab\\");
    EXPECT_EQ(tm.text(1), "cd");
}

}  // namespace
}  // namespace kestrel::testing
