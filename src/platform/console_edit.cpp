// Erasing, scrolling and inserting or deleting lines and characters: the cells change and
// video memory follows them, the text shadow always and the pixels of the plane whenever the
// plane may hold any. Rows move as whole 2 KB blocks of video memory, so graphics go with the
// text as on the Z-100.
#include <algorithm>
#include <cstring>

#include "platform/console.h"

namespace kestrel {

namespace {
constexpr Cell kBlank{};
constexpr size_t kRowBytes = VideoMemory::kRowStride;
}  // namespace

void Console::erase(int row, int col0, int col1) {
    Cell* cells = screen_.cells[row];
    std::fill(cells + col0, cells + col1, kBlank);
    std::memset(video_.text_shadow(row) + col0, 0, static_cast<size_t>(col1 - col0));
    if (plane_has_pixels()) {
        video_.clear_cells(row, col0, col1);
        note_pixels_changed();
    }
}

void Console::erase_rows(int row0, int row1) {
    for (int r = row0; r < row1; ++r)
        erase(r, 0, Screen::kCols);
}

// On the 25th line the "screen" of ESC J and ESC b is that line alone; elsewhere it is rows
// 0-23 and the 25th line is left alone.
void Console::erase_to_end_of_screen() {
    const int row = screen_.cursor_row;
    erase(row, screen_.cursor_col, Screen::kCols);
    if (row <= kLastScrollRow) erase_rows(row + 1, kLastScrollRow + 1);
}

void Console::erase_from_start_of_screen() {
    const int row = screen_.cursor_row;
    if (row <= kLastScrollRow) erase_rows(0, row);
    erase(row, 0, screen_.cursor_col + 1);
}

void Console::move_rows(int to, int from, int count) {
    std::memmove(screen_.cells[to], screen_.cells[from], sizeof(screen_.cells[0]) * count);
    if (plane_has_pixels()) {
        uint8_t* plane = video_.plane();
        std::memmove(plane + to * kRowBytes, plane + from * kRowBytes, kRowBytes * count);
        note_pixels_changed();
        return;
    }
    // No pixels to move: the text shadow rows alone, in the order that does not overwrite a
    // row before it has moved.
    const int step = to < from ? 1 : -1;
    for (int i = step > 0 ? 0 : count - 1; i >= 0 && i < count; i += step)
        std::memcpy(video_.text_shadow(to + i), video_.text_shadow(from + i), Screen::kCols);
}

void Console::scroll_up() {
    move_rows(0, 1, kLastScrollRow);
    erase(kLastScrollRow, 0, Screen::kCols);
}

void Console::scroll_down() {
    move_rows(1, 0, kLastScrollRow);
    erase(0, 0, Screen::kCols);
}

// ESC L and ESC M: the rows below the cursor down to row 23 move, the cursor goes to the start
// of its row. On the 25th line, which never moves, they blank that line.
void Console::insert_line() {
    const int row = screen_.cursor_row;
    if (row < kLastScrollRow) move_rows(row + 1, row, kLastScrollRow - row);
    erase(row, 0, Screen::kCols);
    screen_.cursor_col = 0;
}

void Console::delete_line() {
    const int row = screen_.cursor_row;
    if (row < kLastScrollRow) {
        move_rows(row, row + 1, kLastScrollRow - row);
        erase(kLastScrollRow, 0, Screen::kCols);
    } else {
        erase(row, 0, Screen::kCols);
    }
    screen_.cursor_col = 0;
}

// Opens the cell at col for a character: the cells from it to column 78 move one to the
// right and column 79 falls off the end.
void Console::insert_char(int row, int col) {
    const size_t n = static_cast<size_t>(kLastCol - col);
    if (n == 0) return;
    std::memmove(&screen_.cells[row][col + 1], &screen_.cells[row][col], n * sizeof(Cell));
    uint8_t* shadow = video_.text_shadow(row);
    std::memmove(shadow + col + 1, shadow + col, n);
    if (plane_has_pixels()) {
        uint8_t* line = video_.plane() + row * kRowBytes + col;
        for (int s = 0; s < VideoMemory::kScanLinesPerRow;
             ++s, line += VideoMemory::kScanLineStride)
            std::memmove(line + 1, line, n);
        note_pixels_changed();
    }
}

// ESC N: the cells right of the cursor move one to the left; column 79 becomes blank.
void Console::delete_char() {
    const int row = screen_.cursor_row, col = screen_.cursor_col;
    const size_t n = static_cast<size_t>(kLastCol - col);
    std::memmove(&screen_.cells[row][col], &screen_.cells[row][col + 1], n * sizeof(Cell));
    uint8_t* shadow = video_.text_shadow(row);
    std::memmove(shadow + col, shadow + col + 1, n);
    if (plane_has_pixels()) {
        uint8_t* line = video_.plane() + row * kRowBytes + col;
        for (int s = 0; s < VideoMemory::kScanLinesPerRow;
             ++s, line += VideoMemory::kScanLineStride)
            std::memmove(line, line + 1, n);
        note_pixels_changed();
    }
    erase(row, kLastCol, Screen::kCols);
}

// ESC E: rows 0-23 blank, the whole plane clear (graphics of the 25th line too), cursor home.
// The 25th line keeps its text and so its text shadow.
void Console::clear_screen() {
    for (int r = 0; r <= kLastScrollRow; ++r)
        std::fill(screen_.cells[r], screen_.cells[r] + Screen::kCols, kBlank);
    if (plane_has_pixels()) {
        uint8_t status_text[Screen::kCols];
        std::memcpy(status_text, video_.text_shadow(Screen::kStatusRow), Screen::kCols);
        video_.clear_all();
        std::memcpy(video_.text_shadow(Screen::kStatusRow), status_text, Screen::kCols);
        note_pixels_changed();
        blank_plane_mark_ = video_.graphics_changes;
    } else {
        for (int r = 0; r <= kLastScrollRow; ++r)
            std::memset(video_.text_shadow(r), 0, Screen::kCols);
    }
    screen_.cursor_row = screen_.cursor_col = 0;
}

// Power-up: all of video memory zero, pixels and text shadow.
void Console::clear_video_memory() {
    if (plane_has_pixels()) note_pixels_changed();
    video_.clear_all();
    blank_plane_mark_ = video_.graphics_changes;
}

}  // namespace kestrel
