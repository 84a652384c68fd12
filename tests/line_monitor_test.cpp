// The monitor of the line: the traffic kept as rows (one way each, 16 bytes at most, a new row
// after a pause) as the ring of the latest bytes wraps, and the screen the monitor draws of them.
#include "ui/line_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/line_traffic.h"
#include "ui/screen_dump.h"

namespace kestrel {
namespace {

void receive(LineTraffic& t, const std::string& bytes, uint64_t at_us) {
    t.received(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at_us);
}
void send(LineTraffic& t, const std::string& bytes, uint64_t at_us) {
    t.sent(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at_us);
}

// Each row as "<time>ms >|< its bytes".
std::vector<std::string> rows_of(const LineTraffic& t, size_t count) {
    std::vector<std::string> rows;
    for (const LineTraffic::Row& r : t.last_rows(count)) {
        std::string bytes;
        for (uint32_t i = 0; i < r.length; ++i)
            bytes += static_cast<char>(t.at(r.start + i));
        rows.push_back(std::to_string(r.at_us / 1000) + (r.sent ? " > " : " < ") + bytes);
    }
    return rows;
}

TEST(LineTraffic, FallsIntoRowsOfOneWaySixteenBytesAtMostAndNewAfterAPause) {
    LineTraffic t;
    receive(t, "login: ", 0);
    send(t, "al", 100000);
    send(t, "ice\r", 300000);  // the same row: less than a second after
    send(t, "!", 1400000);     // more than a second: a row of its own
    receive(t, "0123456789", 1500000);
    receive(t, "abcdefghij", 1600000);  // fills the row of the last, and starts the next
    EXPECT_EQ(rows_of(t, 10), (std::vector<std::string>{"0 < login: ", "100 > alice\r", "1400 > !",
                                                        "1500 < 0123456789abcdef", "1600 < ghij"}));
    // The last rows alone.
    EXPECT_EQ(rows_of(t, 2), (std::vector<std::string>{"1500 < 0123456789abcdef", "1600 < ghij"}));
    EXPECT_EQ(t.received_total(), 27u);
    EXPECT_EQ(t.sent_total(), 7u);
}

TEST(LineTraffic, KeepsTheLatestRowsWhenTheRingHasWrapped) {
    LineTraffic t;
    // A flood in blocks that do not fall on rows: the rows still count from the flood's start.
    std::string all;
    for (int block = 0; block < 100; ++block) {
        std::string bytes;
        for (int i = 0; i < 1000 + block; ++i)
            bytes += static_cast<char>('a' + (all.size() + bytes.size()) % 26);
        receive(t, bytes, 10);
        all += bytes;
    }
    send(t, "q", 20);
    ASSERT_GT(all.size(), LineTraffic::kBytes);
    const auto rows = t.last_rows(3);
    ASSERT_EQ(rows.size(), 3u);
    const size_t last_row = all.size() / 16 * 16;
    EXPECT_EQ(rows[0].start, last_row - 16);
    EXPECT_EQ(rows[1].start, last_row);
    EXPECT_EQ(rows[1].length, all.size() - last_row);
    EXPECT_TRUE(rows[2].sent);
    EXPECT_EQ(t.at(rows[1].start), static_cast<uint8_t>(all[last_row]));
    // Asked for more than the ring holds: what it holds, the oldest row cut where it begins.
    const auto every = t.last_rows(100000);
    EXPECT_EQ(every.front().start, t.oldest());
    EXPECT_EQ(every.back().start + every.back().length, t.end());
}

TEST(LineMonitor, ShowsTheLatestRowsWithTimeWayHexAndAsciiSentOnesInReverse) {
    LineTraffic t;
    receive(t, "$ ", 1000);
    send(t, "ls\r", 2000);
    receive(t,
            std::string("ls\r\n\x1b"
                        "pa.txt\x7f\xe9\r\n$ ",
                        17),
            3000);
    LineMonitor monitor(t, [](uint64_t at_us) {
        char text[48];
        std::snprintf(text, sizeof text, "00:00:%02d.%03d", static_cast<int>(at_us / 1000000),
                      static_cast<int>(at_us / 1000 % 1000));
        return std::string(text);
    });
    const Screen& screen = monitor.screen();
    EXPECT_EQ(screen_row_text(screen, 20),
              "00:00:00.001 < 24 20                                            $");
    EXPECT_EQ(screen_row_text(screen, 21),
              "00:00:00.002 > 6C 73 0D                                         ls.");
    EXPECT_EQ(screen_row_text(screen, 22),
              "00:00:00.003 < 6C 73 0D 0A 1B 70 61 2E 74 78 74 7F E9 0D 0A 24  ls...pa.txt....$");
    EXPECT_EQ(screen_row_text(screen, 23), "00:00:00.003 < 20");
    EXPECT_EQ(screen_row_text(screen, 19), "");
    EXPECT_EQ(screen.row(21)[13].flags, kCellReverse);
    EXPECT_EQ(screen.row(21)[15].flags, kCellReverse);
    EXPECT_EQ(screen.row(20)[15].flags, 0);
    EXPECT_EQ(screen_row_text(screen, 24).rfind(" Line monitor  < received 19  > sent 3", 0), 0u)
        << screen_row_text(screen, 24);
    EXPECT_FALSE(screen.cursor_visible);

    // Followed as the traffic moves.
    const uint64_t before = monitor.changes();
    send(t, "x", 4000);
    EXPECT_NE(monitor.changes(), before);
    EXPECT_EQ(screen_row_text(monitor.screen(), 23).substr(0, 17), "00:00:00.004 > 78");
}

}  // namespace
}  // namespace kestrel
