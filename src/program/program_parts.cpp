/*
 * Builds the parts object for a program and passes each request from the core to the part that
 * owns the work. Routines arrive by row and go through a table of function pointers, while
 * commands go through a switch whose result tells the main loop where to continue. The Program
 * accessors at the end reach the same parts by casting the Parts interface back to ProgramParts.
 */
#include "program/program_parts.h"

#include "core/program.h"

namespace kestrel {

std::unique_ptr<Parts> make_parts(Program& program) {
    return std::make_unique<ProgramParts>(program);
}

// Every part is handed the same Program. Setup's constructor already asks it for its record,
// machine and line, so those must be available before the parts are made.
ProgramParts::ProgramParts(Program& program)
    : setup(program),
      tek(program),
      transfer(program),
      key_messages(program),
      disk_menu(program),
      recording(program) {}

namespace {
// A part's routine, run on the part that owns it.
template <RoutineOwner Owner, Routine R>
Flow run_part_routine(ProgramParts& parts, uint8_t ch) {
    // The owner is a template argument, so the branches not taken are discarded at compile time
    // and run_routine<R> is instantiated only for the part that owns R.
    if constexpr (Owner == RoutineOwner::tek) {
        return run_routine<R>(parts.tek, ch);
    } else if constexpr (Owner == RoutineOwner::transfer) {
        return run_routine<R>(parts.transfer, ch);
    } else if constexpr (Owner == RoutineOwner::keys) {
        return run_routine<R>(parts.key_messages, ch);
    } else if constexpr (Owner == RoutineOwner::setup) {
        return run_routine<R>(parts.setup, ch);
    } else {
        return {ch};  // the core's own, which never comes here
    }
}

using PartRoutine = Flow (*)(ProgramParts&, uint8_t);
#define KESTREL_PART_ROUTINE(name, code, owner, slots) \
    &run_part_routine<RoutineOwner::owner, Routine::name>,
#define KESTREL_NO_SLOTS(slot) 0
// One pointer per routine, in the order of KESTREL_ROUTINES; the row number is the index, so the
// two orders must agree.
constexpr PartRoutine kPartRoutines[] = {KESTREL_ROUTINES(KESTREL_PART_ROUTINE, KESTREL_NO_SLOTS)};
#undef KESTREL_PART_ROUTINE
#undef KESTREL_NO_SLOTS
}  // namespace

Flow ProgramParts::call(RoutineRow row, uint8_t ch) {
    // The row is not range-checked here; it must lie within the table.
    return kPartRoutines[static_cast<uint8_t>(row)](*this, ch);
}

// Only key_message uses number; the other commands ignore it.
Entry ProgramParts::command(Command c, int number) {
    switch (c) {
        case Command::key_editor:
            return key_messages.key_editor();
        case Command::key_message:
            return key_messages.select_key(number);
        case Command::tek_enter:
            return tek.tek_enter();
        case Command::tek_leave:
            return tek.tek_leave();
        case Command::tek_clear_home:
            // This command names no entry point of its own, so the main loop resumes at its top.
            tek.tek_clear_home();
            return Entry::LoopTop;
        case Command::special_menu:
            return disk_menu.special_menu();
        case Command::save_setup:
            return setup.save_setup();
        case Command::filter_editor:
            return setup.filter_editor();
        case Command::setup_screen:
            return setup.setup_command();
        case Command::send_xon_xoff:
            return transfer.send_file_xon_xoff();
        case Command::receive:
            return transfer.receive_file();
        case Command::send_prompted:
            return transfer.send_file_prompted();
        case Command::start_recording:
            return recording.start_recording();
        case Command::save_recording:
            return recording.save_recording();
    }
    return Entry::LoopTop;
}

// The parts, for the program's users that know them (the front ends' wiring, the tests).
namespace {
// The cast is unchecked: it holds only while the program's parts are a ProgramParts, which is what
// make_parts creates.
ProgramParts& parts_of(Program& program) {
    return static_cast<ProgramParts&>(program.parts());
}
}  // namespace

Setup& Program::setup() {
    return parts_of(*this).setup;
}
Tek& Program::tek() {
    return parts_of(*this).tek;
}
Transfer& Program::transfer() {
    return parts_of(*this).transfer;
}
KeyMessages& Program::key_messages() {
    return parts_of(*this).key_messages;
}
DiskMenu& Program::disk_menu() {
    return parts_of(*this).disk_menu;
}
RecordingCommands& Program::recording_commands() {
    return parts_of(*this).recording;
}

}  // namespace kestrel
