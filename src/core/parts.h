#pragma once
// What the core asks of the parts (4010 mode, the transfers, the key messages, setup, the disk
// utilities and the recording's commands), and what one part asks of another: always through
// the program, never through a part's own header. The program's assembly (program/) holds the
// parts and answers for them.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/dialogue_lines.h"
#include "core/flow.h"
#include "core/routine.h"

namespace kestrel {

class Program;

// The local commands that keys start (key dispatch).
enum class Command : uint8_t {
    key_editor,       // F0
    key_message,      // F1 to F8: the message's number
    tek_enter,        // Shift F9
    tek_leave,        // F9
    tek_clear_home,   // Alt Shift L in 4010 mode
    special_menu,     // F11
    save_setup,       // Shift F1
    filter_editor,    // Shift F2
    setup_screen,     // Shift F11
    send_xon_xoff,    // Shift F3
    receive,          // Shift F4
    send_prompted,    // Shift F5
    start_recording,  // Shift F7
    save_recording,   // Shift F8
};

class Parts {
  public:
    virtual ~Parts() = default;

    // A part's routine in a hook slot, by its row of the table.
    virtual Flow call(RoutineRow row, uint8_t ch) = 0;
    // A command key's work; `number` is the key message's for Command::key_message.
    virtual Entry command(Command c, int number = 0) = 0;

    // Setup: start-up's load of the setup file.
    virtual void load_setup_at_start() = 0;

    // The key messages: the dialogues' line input, and the end of a message's playback.
    virtual DialogueLines& lines() = 0;
    virtual void reset_key_playback() = 0;

    // 4010 mode: the text screen back from the plane; the mode left without a word.
    virtual void tek_screen_restore() = 0;
    virtual void tek_leave_quiet() = 0;
    // 4010 mode's display of a received run (Tek::tek_display_run).
    virtual size_t tek_display_run(const uint8_t* data, size_t n) = 0;

    // The transfer: its waits that the line arms (the host's XOFF, a CR sent with prompt
    // pacing), a typed stop key that a record receiver cannot store, the restart's share, a
    // command that finds the file in use (it does not return), the main loop's aborts and a line
    // that has gone.
    virtual void arm_ack_wait() = 0;
    virtual void arm_prompt_wait() = 0;
    virtual void stop_key_typed() = 0;
    virtual void reset_for_restart() = 0;
    [[noreturn]] virtual void finish_file_in_use() = 0;
    virtual void abandon_receive(Entry e) = 0;
    virtual void line_hung_up(bool keep_running) = 0;
};

// The program's parts, made by the assembly.
std::unique_ptr<Parts> make_parts(Program& program);

}  // namespace kestrel
