#pragma once
// The program's console output: the text printers, the pop-up windows that dialogues open over
// the rows they need (and put back, each cell as it looked, with the host's console modes),
// the status line's fields, the pauses, the small formatters, and the routine that empties the
// serial line.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace kestrel {

// Pop-up window: the rows saved under it (their characters minus 20h, as the text shadow holds
// them, and the looks of their cells), where the cursor was and the console's modes.
using SavedRow = std::array<uint8_t, 80>;
struct PopupState {
    uint8_t saved_rows = 0;
    std::array<uint8_t, 4> restore{};
    std::array<SavedRow, 24> save{};
    std::array<SavedRow, 24> looks{};
    bool row23_saved = false;  // the pop-up's dialogue clears the whole screen
    SavedRow row23{};
    SavedRow row23_looks{};
    ConsoleModes host_modes{};
};

class ConsoleOutput {
  public:
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    void print_dollar(const char* text);
    void print_text(const char* text);
    void print_far_text(const char* text) { print_text(text); }
    void print(std::string_view text);      // every byte through con_put
    void dos_print(std::string_view text);  // every byte through MS-DOS function 02h
    void move_cursor(int row, int col);
    void open_popup(int rows, bool ruled);
    // The 23-row pop-up without rules of a dialogue that clears the screen (ESC E): row 23 is
    // kept as well and put back with the rest.
    void open_screen_popup();
    void close_popup();
    const PopupState& popup() const { return popup_; }
    // Puts a saved row back from the cursor on, each cell as it looked.
    void put_saved_row(const SavedRow& chars, const SavedRow& looks);
    void status_field(int column, std::string_view text, bool bell = false);
    void press_any_key(int row);
    // The pause after a failure that ends a dialogue, before its pop-up closes: "  Press any
    // key to continue" after the failure's text, which stays until a key is typed; that key is
    // used up, not sent to the host. Received characters wait in the receive area.
    void failure_pause();
    void print_spaces();
    void print_bar();
    void show_caret_char(uint8_t ch);
    void show_hex_byte(uint8_t b);
    void drain_line();

  protected:
    explicit ConsoleOutput(Machine& machine) : m_(machine) {}
    ~ConsoleOutput() = default;

    Machine& m_;
    PopupState popup_;
};

}  // namespace kestrel
