/*
 * Declares the concrete Parts object, which holds the parts by value and forwards the core's
 * virtual calls to them. The core can work through the Parts interface alone, while routine
 * dispatch and the Program accessors use the public members directly. The parts therefore live
 * exactly as long as this object.
 */
#pragma once
// The program assembled: its parts, made for it, and the answers they give the core and one
// another (core/parts.h). This is the one place that knows every part.

#include "core/parts.h"
#include "disk/disk_menu.h"
#include "disk/recording_commands.h"
#include "keys/key_messages.h"
#include "setup/setup.h"
#include "tek/tek.h"
#include "transfer/transfer.h"

namespace kestrel {

class ProgramParts final : public Parts {
  public:
    explicit ProgramParts(Program& program);

    Flow call(RoutineRow row, uint8_t ch) override;
    Entry command(Command c, int number) override;
    void load_setup_at_start() override { setup.load_setup_at_start(); }
    // KeyMessages itself serves as the DialogueLines, so the reference is valid only as long as
    // this object.
    DialogueLines& lines() override { return key_messages; }
    void reset_key_playback() override { key_messages.reset_key_playback(); }
    void tek_screen_restore() override { tek.tek_screen_restore(); }
    void tek_leave_quiet() override { tek.tek_leave_quiet(); }
    size_t tek_display_run(const uint8_t* data, size_t n) override {
        return tek.tek_display_run(data, n);
    }
    void arm_ack_wait() override { transfer.arm_ack_wait(); }
    void arm_prompt_wait() override { transfer.arm_prompt_wait(); }
    void stop_key_typed() override { transfer.stop_key_typed(); }
    void reset_for_restart() override { transfer.reset_for_restart(); }
    [[noreturn]] void finish_file_in_use() override { transfer.finish_file_in_use(); }
    void abandon_receive(Entry e) override { transfer.abandon_receive(e); }
    void line_hung_up(bool keep_running) override { transfer.line_hung_up(keep_running); }

    // Members are constructed in this order, whatever the initializer list says, and destroyed in
    // reverse; keep the two lists in step.
    Setup setup;
    Tek tek;
    Transfer transfer;
    KeyMessages key_messages;
    DiskMenu disk_menu;
    RecordingCommands recording;
};

}  // namespace kestrel
