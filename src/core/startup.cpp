// Start-up, the EXIT command and the yes/no question.
#include "core/program.h"
#include "core/texts.h"

namespace kestrel {

namespace {
// The descriptor of the enlarged receive area: 2048 bytes, in a segment of its own.
ReceiveBufferDescriptor enlarged(const ReceiveBufferDescriptor& found, uint16_t segment) {
    ReceiveBufferDescriptor d = found;
    set_descriptor_word(d, 0, 1);
    set_descriptor_word(d, 2, 0x07FF);
    set_descriptor_word(d, 4, 0x07FF);
    set_descriptor_word(d, 6, 0);
    set_descriptor_word(d, 9, 1);
    set_descriptor_word(d, 11, 0x07FF);
    set_descriptor_word(d, 13, segment);
    return d;
}
}  // namespace

void Program::ctrl_break(void*) {
    throw Jump{Entry::AbortToKeyboard};
}

void Program::startup() {
    machine_state_.dos_major = m_.dos().version_major();

    bool z200 = m_.rom_word(0xF000, 0x800C) == 0x445A;
    machine_state_.type = z200 ? MachineType::Z200 : MachineType::Z100;
    machine_state_.j1_address = z200 ? kZ200J1Address : kZ100J1Address;
    machine_state_.j2_address = z200 ? kZ200J2Address : kZ100J2Address;

    // On a machine with little memory the recording shares the transfer buffer.
    recording_.place(m_.memory_top() > 0x3000 ? nullptr : files_.buffer().data());

    m_.interrupts_off();
    machine_state_.found_j1 = m_.receive_descriptor(PortId::J1);
    machine_state_.found_j2 = m_.receive_descriptor(PortId::J2);
    m_.set_receive_descriptor(PortId::J1, enlarged(machine_state_.found_j1, 0x2000));
    m_.set_receive_descriptor(PortId::J2, enlarged(machine_state_.found_j2, 0x2080));
    m_.dos().set_break_handler(&Program::ctrl_break, this);
    line_.line_port = PortId::J2;
    machine_state_.restore_line = false;
    machine_state_.restore_printer = false;
    machine_state_.found_printer = m_.printer_get_config();
    machine_state_.found_line = m_.line_get_config();
    m_.interrupts_on();

    parts_->load_setup_at_start();
    // A protocol given for this run stands as if chosen on the setup screen; one of kestrel's
    // own is kept beside the record, which holds its family's byte.
    if (start_protocol_) rec_.choose_protocol(*start_protocol_);
    if (start_line_.any()) apply_start_line();
    // A record saved in 4010 mode holds tek_display, but this run never set the screen up for
    // it: the run starts in text mode, and the first restart leaves the start screen alone.
    if (tek_mode()) rec_.set_hook(Slot::display, Routine::console_display);

    drain_line();
    print_text(kHelpText);
    recording_.reset();
}

Entry Program::exit_to_dos() {
    open_popup(5, true);
    print_text("EXIT to MS-DOS\r\nConfirm (Y or N): ");
    if (!ask_yes()) {
        print_text("\r\nCommand aborted\r\n\n");
        return Entry::Restart;
    }
    close_popup();
    if (files_.in_use() != FileUse::none) parts_->finish_file_in_use();
    leave_to_dos();
    throw ProgramEnd{0};
}

void Program::leave_to_dos() {
    print_text("\x1By1");
    if (tek_mode()) parts_->tek_screen_restore();
    print_text("\x1Bw");
    restore_devices();
}

void Program::restore_devices() {
    m_.interrupts_off();
    if (machine_state_.restore_line) m_.line_set_config(machine_state_.found_line);
    if (machine_state_.restore_printer) m_.printer_set_config(machine_state_.found_printer);
    m_.set_receive_descriptor(PortId::J1, machine_state_.found_j1);
    m_.set_receive_descriptor(PortId::J2, machine_state_.found_j2);
    m_.interrupts_on();
}

bool Program::ask_yes() {
    uint8_t key = m_.dos().read_key_raw();
    m_.dos().direct_output(key);
    return (key | 0x20) == 'y';
}

}  // namespace kestrel
