#pragma once
// The function-key messages: playback of the eight messages with their "~" commands, the key
// editor (F0), and the line input with history that every dialogue line goes through. The
// messages and the history share the key message area of the setup record (key_area.h).

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/dialogue_lines.h"
#include "core/flow.h"
#include "core/routine.h"

namespace kestrel {

class Program;
class KeyArea;

class KeyMessages final : public DialogueLines {
  public:
    explicit KeyMessages(Program& program) : p_(program) {}

    // --- Line input (core/dialogue_lines.h) ---
    std::optional<LineEntry> line_input() override;
    std::optional<std::string_view> find_entry(std::optional<uint8_t> tag) override;
    OpenResult prompt_open_file(const char* prompt,
                                std::optional<LineEntry>* line = nullptr) override;

    // --- Key editor ---
    Entry key_editor();

    // --- Playback ---
    Entry select_key(int n);
    Flow key_playback(uint8_t ch);
    Flow match_string(uint8_t ch);
    Flow search_failed(uint8_t ch);
    void reset_key_playback() { play_.current_key = 0; }
    uint8_t current_key() const { return play_.current_key; }

  private:
    KESTREL_RUNS_ROUTINES;
    enum class Mode : uint8_t { KeyEditor, LineInput };

    struct EditorState {
        Mode mode = Mode::LineInput;
        int entry = 0;   // tag position of the current entry
        int cursor = 0;  // area position, from the text's first character to its NUL
        bool entry_shown = false;
        bool insert_mode = true;
        uint8_t row = 0;  // the line start
        uint8_t start_col = 0;
        int view_offset = 0;  // the text offset drawn at view_col
        uint8_t view_col = 0;
        uint8_t key_number = 1;
    };

    struct PlaybackState {
        uint8_t current_key = 0;
        int play_pos = 0;
        int search_start = 0;
        uint16_t parked_gate = 0;
        uint16_t parked_retry = 0;
        bool pausing = false;  // a "~d" pause has time left, until pause_end_us
        uint64_t pause_end_us = 0;
    };

    // The line starts where the cursor stands, with `entry` current and its text start as the
    // cursor.
    void begin_edit(Mode mode, int entry);
    // The editing loop of both modes; false when the very first key of a line input ended it.
    bool edit();
    void put_char(KeyArea& area, uint8_t ch);
    void delete_before_cursor(KeyArea& area);
    void delete_line(KeyArea& area);
    void choose_entry(KeyArea& area, bool up);
    void cursor_right(KeyArea& area);
    void cursor_left(KeyArea& area);
    void start_new_entry(KeyArea& area);
    // The edit line on the screen.
    int text_start() const { return ed_.entry + 1; }
    int cursor_column() const;
    void draw_from(const KeyArea& area, int pos);
    void place_cursor();
    void erase_line();
    void shift_view(const KeyArea& area, int first_offset);
    void show_entry(const KeyArea& area);
    void bell();

    // A change of a message at `pos` ends playback, so that no playing position points into
    // moved bytes; the history lies after the messages, so its changes move none of theirs.
    void area_changed(int pos);
    void end_playback();
    bool waiting() const;
    void restore_wait_hooks();
    void end_wait();
    void start_wait();
    void start_pause(int units);
    bool pause_over();
    uint8_t take_command();

    Program& p_;
    EditorState ed_;
    PlaybackState play_;
};

}  // namespace kestrel
