// Erasing, scrolling and inserting or deleting lines and characters: the cells change and
// video memory follows them, the text shadow and the pixels of the rows that may hold any.
// Rows move as whole 2 KB blocks of video memory, so graphics go with the
// text as on the Z-100; scrolling and line moves turn the row order of the cells and of the
// plane together rather than copying rows.
#include <cstring>

#include "platform/console_screen.h"

namespace kestrel {

namespace {
constexpr Cell kBlankRow[Screen::kCols]{};
}  // namespace

void ConsoleScreen::erase_cells(int row, int col0, int col1) {
    std::memcpy(screen_.row(row) + col0, kBlankRow,
                static_cast<size_t>(col1 - col0) * sizeof(Cell));
    std::memset(video_.text_shadow(row) + col0, 0, static_cast<size_t>(col1 - col0));
    video_.clear_cells(row, col0, col1);
}

// The whole row: copies of a blank row of fixed size.
void ConsoleScreen::erase_row(int row) {
    std::memcpy(screen_.row(row), kBlankRow, sizeof kBlankRow);
    std::memset(video_.text_shadow(row), 0, Screen::kCols);
    video_.clear_cells(row, 0, Screen::kCols);
}

void ConsoleScreen::erase_rows(int row0, int row1) {
    for (int r = row0; r < row1; ++r)
        erase_row(r);
}

// On the 25th line the "screen" is that line alone; elsewhere it is rows 0-23 and the 25th line
// is left alone.
void ConsoleScreen::erase_to_end_of_screen() {
    const int row = screen_.cursor_row;
    erase_cells(row, screen_.cursor_col, Screen::kCols);
    if (row <= kLastScrollRow) erase_rows(row + 1, kLastScrollRow + 1);
}

void ConsoleScreen::erase_from_start_of_screen() {
    const int row = screen_.cursor_row;
    if (row <= kLastScrollRow) erase_rows(0, row);
    erase_cells(row, 0, screen_.cursor_col + 1);
}

// Rows first..23 turn by one, their blocks of video memory with them.
void ConsoleScreen::turn_rows_up(int first) {
    screen_.turn_up(first, kLastScrollRow);
    video_.turn_rows_up(first, kLastScrollRow);
}

void ConsoleScreen::turn_rows_down(int first) {
    screen_.turn_down(first, kLastScrollRow);
    video_.turn_rows_down(first, kLastScrollRow);
}

void ConsoleScreen::scroll_up() {
    if (rows_leaving_top_) rows_leaving_top_->row_left_top(screen_.row(0));
    turn_rows_up(0);
    erase_row(kLastScrollRow);
}

void ConsoleScreen::scroll_down() {
    turn_rows_down(0);
    erase_row(0);
}

void ConsoleScreen::insert_line() {
    const int row = screen_.cursor_row;
    if (row < kLastScrollRow) turn_rows_down(row);
    erase_row(row);
    screen_.cursor_col = 0;
}

void ConsoleScreen::delete_line() {
    const int row = screen_.cursor_row;
    if (row < kLastScrollRow) {
        turn_rows_up(row);
        erase_row(kLastScrollRow);
    } else {
        erase_row(row);
    }
    screen_.cursor_col = 0;
}

// Opens the cell at col for a character: the cells from it to column 78 move one to the
// right and column 79 falls off the end.
void ConsoleScreen::insert_char(int row, int col) {
    const size_t n = static_cast<size_t>(kLastCol - col);
    if (n == 0) return;
    Cell* cells = screen_.row(row);
    std::memmove(cells + col + 1, cells + col, n * sizeof(Cell));
    uint8_t* shadow = video_.text_shadow(row);
    std::memmove(shadow + col + 1, shadow + col, n);
    video_.insert_cell(row, col);
}

// The cells right of the cursor move one to the left; column 79 becomes blank.
void ConsoleScreen::delete_char() {
    const int row = screen_.cursor_row, col = screen_.cursor_col;
    const size_t n = static_cast<size_t>(kLastCol - col);
    Cell* cells = screen_.row(row);
    std::memmove(cells + col, cells + col + 1, n * sizeof(Cell));
    uint8_t* shadow = video_.text_shadow(row);
    std::memmove(shadow + col, shadow + col + 1, n);
    video_.delete_cell(row, col);
    erase_cells(row, kLastCol, Screen::kCols);
}

// Rows 0-23 blank, the whole plane clear (graphics of the 25th line too), cursor home.
// The 25th line keeps its text and so its text shadow.
void ConsoleScreen::clear_screen() {
    for (int r = 0; r <= kLastScrollRow; ++r)
        std::memcpy(screen_.row(r), kBlankRow, sizeof kBlankRow);
    if (video_.drawn_since_cleared()) {
        uint8_t status_text[Screen::kCols];
        std::memcpy(status_text, video_.text_shadow(Screen::kStatusRow), Screen::kCols);
        video_.clear_all();
        std::memcpy(video_.text_shadow(Screen::kStatusRow), status_text, Screen::kCols);
    } else {
        for (int r = 0; r <= kLastScrollRow; ++r)
            std::memset(video_.text_shadow(r), 0, Screen::kCols);
    }
    screen_.cursor_row = screen_.cursor_col = 0;
}

}  // namespace kestrel
