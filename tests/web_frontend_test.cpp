// The web front end on the console, on the virtual clock, with a page on a real socket: the
// writing page's keys reach the keyboard, the cursor blinks in the rows sent, the bell is sent,
// and Shift PgUp shows the scrollback, which a typed key leaves without being sent.
#include "ui/web/web_frontend.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/video_memory.h"
#include "support/shell_command.h"
#include "support/web_client.h"
#include "ui/web/web_wire.h"

namespace kestrel::testing {
namespace {

constexpr uint64_t kSecond = 1000000;

class WebFrontendTest : public ::testing::Test {
  protected:
    WebFrontendTest() { page_.next(300); }  // the hello, the screen, the strip

    // One pass of the poll environment at `now_us`, waiting a moment of real time for the
    // page's messages.
    void pump(uint64_t now_us, int wait_ms = 20) {
        pollfd fds[4];
        const int n = web_.watch(fds, 4);
        poll(fds, static_cast<nfds_t>(n), wait_ms);
        web_.service(fds, n, now_us);
    }
    // The messages the page got within `timeout_ms`.
    std::vector<std::string> received(int timeout_ms = 200) {
        std::vector<std::string> out;
        while (std::optional<std::string> m = page_.next(timeout_ms))
            out.push_back(*m);
        return out;
    }
    std::string typed() {
        std::string keys;
        while (console_.key_ready())
            keys += static_cast<char>(console_.take_key());
        return keys;
    }
    void write(const std::string& text) {
        console_.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    static bool has(const std::vector<std::string>& messages, WireType type) {
        for (const std::string& m : messages)
            if (!m.empty() && static_cast<WireType>(m[0]) == type) return true;
        return false;
    }

    VideoMemory video_;
    Console console_{video_};
    WebFrontend web_{console_, video_, WebServerOptions{}, 0, nullptr};
    std::string cookie_ = cookie_for(web_.url());
    WebClient page_{url_port(web_.url()), cookie_, page_origin(url_port(web_.url()))};
};

TEST_F(WebFrontendTest, TheWritingPagesKeysAndPastesReachTheKeyboard) {
    ASSERT_EQ(page_.status(), 101);
    page_.send_text("K0\tKeyL\tl");
    page_.send_text("K0\tKeyS\ts");
    page_.send_text("K0\tEnter\tEnter");
    page_.send_text("K4\tKeyC\tc");
    page_.send_text("Pecho\x1b hi\n");
    std::string keys;
    uint64_t now = 0;
    ASSERT_TRUE(wait_until([&] {
        pump(now += 1000);
        keys += typed();
        return keys.size() >= 12;
    })) << keys;
    EXPECT_EQ(keys,
              "ls\r\x03"
              "echo hi\r");
}

TEST_F(WebFrontendTest, TheCursorBlinksInTheRowsAndTheBellIsSent) {
    write("$ ");
    pump(0);
    std::vector<std::string> first = received();
    ASSERT_TRUE(has(first, WireType::Rows));
    // Half a second later the cursor is off: only its lines change.
    pump(CursorBlink::kPhaseUs + 1);
    const std::vector<std::string> blink = received();
    ASSERT_EQ(blink.size(), 1u);
    EXPECT_LT(blink[0].size(), 40u);
    // Left alone for long, it stays on.
    for (uint64_t t = 1; t <= 24; ++t)
        pump(t * CursorBlink::kPhaseUs + 1, 0);
    received();
    pump(CursorBlink::kIdleUs + 5 * kSecond);
    EXPECT_TRUE(received().empty());

    write("\a");
    pump(CursorBlink::kIdleUs + 6 * kSecond);
    EXPECT_TRUE(has(received(), WireType::Bell));
}

TEST_F(WebFrontendTest, ShiftPageUpShowsTheScrollbackWhichATypedKeyLeaves) {
    for (int i = 0; i < 60; ++i)
        write("line " + std::to_string(i) + "\r\n");
    uint64_t now = kSecond;
    pump(now);
    received();
    page_.send_text("K1\tPageUp\tPageUp");
    std::vector<std::string> shown;
    ASSERT_TRUE(wait_until([&] {
        pump(now += 20000);
        for (std::string& m : received(50))
            shown.push_back(std::move(m));
        for (const std::string& m : shown)
            if (m.find("scrollback: 24 of") != std::string::npos) return true;
        return false;
    }));
    EXPECT_TRUE(has(shown, WireType::Rows));
    page_.send_text("K0\tKeyX\tx");
    std::vector<std::string> back;
    ASSERT_TRUE(wait_until([&] {
        pump(now += 20000);
        for (std::string& m : received(50))
            back.push_back(std::move(m));
        return has(back, WireType::Status);
    }));
    EXPECT_EQ(typed(), "") << "the key that left the scrollback was sent";
    page_.send_text("K0\tKeyY\ty");
    std::string keys;
    ASSERT_TRUE(wait_until([&] {
        pump(now += 20000);
        keys += typed();
        return !keys.empty();
    }));
    EXPECT_EQ(keys, "y");
}

}  // namespace
}  // namespace kestrel::testing
