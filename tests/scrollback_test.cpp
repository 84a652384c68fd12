#include "ui/scrollback.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "ui/screen_dump.h"

namespace kestrel {
namespace {

std::string text_of(const Cell* cells) {
    std::string text;
    for (int col = 0; col < Screen::kCols; ++col)
        text += static_cast<char>(cells[col].ch);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string text_of(const Scrollback::Row& row) {
    return text_of(row.data());
}

class ScrollbackTest : public ::testing::Test {
  protected:
    explicit ScrollbackTest(size_t capacity = 100) : scrollback(capacity) {
        console.set_rows_leaving_top(&scrollback);
    }
    // Lines "1" to "n", each ended by CR LF.
    void show(const std::string& text) {
        console.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    void print_lines(int first, int last) {
        std::string text;
        for (int n = first; n <= last; ++n)
            text += std::to_string(n) + "\r\n";
        console.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    const Screen& screen() const { return console.screen(); }

    VideoMemory video;
    Console console{video};
    Scrollback scrollback;
    ScrollbackView view{&scrollback};
};

TEST_F(ScrollbackTest, KeepsTheRowsThatScrollOffTheTopOldestFirst) {
    show("\033pinverse\033q\r\n");
    print_lines(2, 40);
    // Rows 0-23 hold 18 to 40 and the empty row of the cursor: 1 to 17 scrolled off.
    ASSERT_EQ(scrollback.size(), 17u);
    EXPECT_EQ(scrollback.rows_added(), 17u);
    EXPECT_EQ(text_of(scrollback.row(0)), "inverse");
    EXPECT_EQ(scrollback.row(0)[0].flags, kCellReverse);
    EXPECT_EQ(text_of(scrollback.row(16)), "17");
    EXPECT_EQ(screen_row_text(screen(), 0), "18");

    // Reverse line feeds, inserted and deleted lines and clearing keep nothing.
    show("\033H\033I\033L\033M\033E");
    EXPECT_EQ(scrollback.rows_added(), 17u);
}

class SmallScrollbackTest : public ScrollbackTest {
  protected:
    SmallScrollbackTest() : ScrollbackTest(5) {}
};

TEST_F(SmallScrollbackTest, KeepsTheNewestRowsOnceFull) {
    print_lines(1, 1000);
    ASSERT_EQ(scrollback.size(), 5u);
    EXPECT_EQ(scrollback.rows_added(), 977u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(text_of(scrollback.row(i)), std::to_string(973 + i));
}

// Rows are kept in blocks of 256, the attributes only of the rows that have any: a ring over a
// block and a part, whose places take rows with and without attributes in turn.
class BlocksOfScrollbackTest : public ScrollbackTest {
  protected:
    BlocksOfScrollbackTest() : ScrollbackTest(300) {}
};

TEST_F(BlocksOfScrollbackTest, KeepsEachRowsAttributesThroughTheRing) {
    for (int n = 1; n <= 1000; ++n)
        show(n % 7 == 0 ? "\033p" + std::to_string(n) + "\033q\r\n" : std::to_string(n) + "\r\n");
    ASSERT_EQ(scrollback.size(), 300u);
    const int oldest = 1000 - 23 - 300 + 1;  // 23 rows and the cursor's are on the screen
    for (size_t i = 0; i < 300; ++i) {
        const int n = oldest + static_cast<int>(i);
        const Scrollback::Row row = scrollback.row(i);
        EXPECT_EQ(text_of(row), std::to_string(n)) << i;
        EXPECT_EQ(row[0].flags, n % 7 == 0 ? kCellReverse : 0) << n;
        EXPECT_EQ(row[5].flags, 0) << n;
    }
}

TEST_F(ScrollbackTest, ViewShowsKeptRowsAboveTheLiveScreenUntilNewTextComes) {
    print_lines(1, 1000);  // 978 to 1000 on the screen, and the cursor's row
    view.move(ScrollbackView::kPage, screen());
    EXPECT_EQ(view.back(), 24u);
    Screen shown;
    view.compose(screen(), shown);
    EXPECT_FALSE(shown.cursor_visible);
    for (int r = 0; r < ScrollbackView::kRows; ++r)
        EXPECT_EQ(screen_row_text(shown, r), std::to_string(954 + r)) << "row " << r;
    // Up to the oldest kept and no further; down past the live screen is the live screen.
    view.move(1000, screen());
    EXPECT_EQ(view.back(), 100u);
    EXPECT_EQ(text_of(view.row(screen(), 0)), "878");
    view.move(-90, screen());
    EXPECT_EQ(text_of(view.row(screen(), 0)), "968");
    EXPECT_EQ(text_of(view.row(screen(), 9)), "977");
    EXPECT_EQ(text_of(view.row(screen(), 10)), "978");
    EXPECT_FALSE(view.note().empty());

    // What does not change rows 0-23 keeps the view: the cursor, the 25th line.
    show("\033A\033x1\033Y8 Printer");
    EXPECT_FALSE(view.follow(screen()));
    EXPECT_EQ(view.back(), 10u);
    // New text on the screen takes it back to the live screen.
    show("\033kx");
    EXPECT_TRUE(view.follow(screen()));
    EXPECT_TRUE(view.live());
    EXPECT_TRUE(view.note().empty());
    view.move(3, screen());
    print_lines(1001, 1001);
    EXPECT_TRUE(view.follow(screen()));
    view.move(-5, screen());
    EXPECT_TRUE(view.live());
}

}  // namespace
}  // namespace kestrel
