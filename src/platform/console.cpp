// The console: its parser on its screen and its keyboard, and its modes taken out and put back
// whole.
#include "platform/console.h"

namespace kestrel {

template class Z19Parser<ConsoleScreen>;

Console::Console(VideoMemory& video, ConsoleGrammar grammar)
    : screen_(video, keyboard_), parser_(screen_, grammar == ConsoleGrammar::ansi) {}

void Console::write(const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n;)
        i += write_run(data + i, n - i, false);
}

namespace {
// The modes that are the screen's, by name; the sequence and the saved cursor come apart.
constexpr struct {
    ConsoleMode mode;
    bool ConsoleModes::*field;
} kModeFields[] = {
    {ConsoleMode::wrap, &ConsoleModes::wrap},
    {ConsoleMode::reverse, &ConsoleModes::reverse},
    {ConsoleMode::graphics, &ConsoleModes::graphics},
    {ConsoleMode::insert_chars, &ConsoleModes::insert_chars},
    {ConsoleMode::lf_after_cr, &ConsoleModes::lf_after_cr},
    {ConsoleMode::cr_after_lf, &ConsoleModes::cr_after_lf},
    {ConsoleMode::cursor_visible, &ConsoleModes::cursor_visible},
    {ConsoleMode::block_cursor, &ConsoleModes::block_cursor},
    {ConsoleMode::insert_indicator, &ConsoleModes::insert_indicator},
    {ConsoleMode::crosshair_keys, &ConsoleModes::crosshair_keys},
    {ConsoleMode::keypad_shifted, &ConsoleModes::keypad_shifted},
    {ConsoleMode::alternate_keypad, &ConsoleModes::alternate_keypad},
};
}  // namespace

ConsoleModes Console::modes() const {
    ConsoleModes m;
    for (const auto& f : kModeFields)
        m.*f.field = screen_.mode(f.mode);
    m.sequence = parser_.sequence();
    m.sequence_row = parser_.sequence_row();
    m.saved_row = screen_.saved_row();
    m.saved_col = screen_.saved_col();
    return m;
}

void Console::set_modes(const ConsoleModes& m) {
    screen_.count_changes(1);
    for (const auto& f : kModeFields)
        screen_.set_mode(f.mode, m.*f.field);
    parser_.set_sequence(m.sequence, m.sequence_row);
    screen_.set_saved_cursor(m.saved_row, m.saved_col);
}

}  // namespace kestrel
