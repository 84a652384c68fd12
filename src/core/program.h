#pragma once
// The program: the core's state and routines on a Machine (the main loop and its hook table,
// the serial line, key dispatch, the display path), written in one file per subject, and the
// owner of the parts, which it reaches through core/parts.h.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/console_output.h"
#include "core/file_services.h"
#include "core/flow.h"
#include "core/line_choices.h"
#include "core/parts.h"
#include "core/program_state.h"
#include "core/recording_ring.h"
#include "core/routine.h"
#include "core/setup_record.h"
#include "platform/machine.h"

namespace kestrel {

// The parts the program owns (core/parts.h); their headers are theirs.
class DiskMenu;
class KeyMessages;
class RecordingCommands;
class Setup;
class Tek;
class Transfer;

class Program : public ConsoleOutput {
  public:
    explicit Program(Machine& machine);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Start-up, then the main loop until the program ends; returns the exit status.
    int run();

    Machine& machine() { return m_; }
    SetupRecord& record() { return rec_; }
    LineState& line() { return line_; }
    KeyState& keys() { return keys_; }
    RecordingRing& recording() { return recording_; }
    const MachineState& machine_state() const { return machine_state_; }
    FileServices& files() { return files_; }
    bool& cr_breaks_line() { return cr_breaks_line_; }
    // What the core and the parts ask of the parts.
    Parts& parts() { return *parts_; }
    // The parts themselves, for those who know them (the assembly, the front ends' wiring, the
    // tests); a part reaches another through parts() only.
    Setup& setup();
    Tek& tek();
    Transfer& transfer();
    KeyMessages& key_messages();
    DiskMenu& disk_menu();
    RecordingCommands& recording_commands();

    // --- Main loop and hook table ---
    [[gnu::noinline]] Flow call(Routine r, uint8_t ch);
    // Most slots hold no_op most of the time; that case costs one comparison.
    [[gnu::always_inline]] Flow hook(Slot s, uint8_t ch) {
        Routine r = rec_.hook(s);
        if (r == Routine::no_op) return {ch};
        return call(r, ch);
    }
    bool tek_mode() const { return rec_.hook(Slot::display) == Routine::tek_display; }
    [[noreturn]] void jump(Entry e) { throw Jump{e}; }

    // --- Start-up and exit ---
    void startup();
    // The file transfer protocol of this run, over the setup file's; set before run().
    void set_start_protocol(Protocol protocol) { start_protocol_ = protocol; }
    // The line settings of this run, over the setup file's; set before run().
    void set_start_line(const StartLine& line) { start_line_ = line; }
    Entry exit_to_dos();
    // The end of EXIT: 25th line off, wrap off, devices and receive areas restored.
    void leave_to_dos();
    bool ask_yes();

    // --- Commands of the core: the status line off (HOME), HELP ---
    Entry status_line_off();
    Entry show_help();

    // --- Serial line ---
    // The line poll of every pass and every wait: status, then receive flow control.
    uint8_t poll_line() {
        const uint8_t status = m_.line_status();
        if (status & kStatusDeviceError) jump(Entry::IoError);
        const uint16_t waiting = m_.line_rx_count(line_.line_port);
        line_.waiting = waiting;
        if (line_.xoff_sent ? waiting > 512 || waiting <= 10 : waiting >= 256)
            flow_control(waiting);
        return status;
    }
    uint8_t read_line_char() {
        const uint8_t ch = m_.line_get();
        if (line_.watch_host_xoff && ch == 0x13) host_xoff_arrived();
        return ch;
    }
    uint8_t wait_line_char();
    void device_wait(WaitKind kind);
    void line_send(uint8_t ch);
    uint8_t line_out(uint8_t ch);
    void send_xoff();
    void send_xon();
    uint8_t echo_back(uint8_t ch);
    Entry send_break();
    void delay(int units);
    void set_deadline(int seconds);
    bool deadline_passed();
    void default_serial_config();
    // The steps of default_serial_config before the configuration is applied.
    void fill_default_serial_config();
    void apply_serial_config();
    void force_serial_config();
    void select_port(PortId port);
    uint16_t port_address(PortId port) const;

    // --- Key dispatch ---
    Entry dispatch_key(uint8_t key);

    // Exit puts back the line device's or the printer device's configuration as found.
    void mark_restore_line() { machine_state_.restore_line = true; }
    void mark_restore_printer() { machine_state_.restore_printer = true; }

    // --- Receive display path ---
    uint8_t console_display(uint8_t ch) {
        m_.con_put(ch);
        if (ch == 0x0D || ch == 0x0A) console_line_end(ch);
        return ch;
    }
    uint8_t visible_display(uint8_t ch);
    void put_glyph(int n);
    void hold_screen();
    uint8_t printer_copy_out(uint8_t ch);
    void printer_out(uint8_t ch);
    // Prints one character, waiting while the printer is not ready; false when it has failed.
    bool print_char(uint8_t ch);
    Entry printer_copy_on();
    Entry printer_copy_off();

    // --- Option hooks ---
    void apply_protocol();
    void apply_echo_display();

  private:
    KESTREL_RUNS_ROUTINES;
    // The core's routines of the hook table that need nothing but the character.
    Flow no_op(uint8_t ch) { return {ch}; }
    Flow idle_key(uint8_t) { return {kNoChar}; }
    Flow idle_gate(uint8_t ch) { return {ch, ch == kNoChar ? Entry::LoopTop : Entry::None}; }
    Flow no_ack_abort(uint8_t ch) { return {ch, Entry::NoAckAbort}; }
    uint8_t recording_store(uint8_t ch) { return recording_.store(ch); }

    void flow_control(uint16_t waiting);
    void host_xoff_arrived();
    bool line_hung_up();
    void console_line_end(uint8_t ch);
    Entry enter(Entry e);
    Entry run_passes(Entry at);
    IdleWait idle_wait() const;
    bool send_ready() const;
    void plan_receive_stage();
    size_t receive_text_run();
    void restart_hooks();
    void restore_devices();
    void apply_start_line();
    static void ctrl_break(void* self);

    SetupRecord rec_;
    std::optional<Protocol> start_protocol_;
    StartLine start_line_;
    LineState line_;
    MachineState machine_state_;
    KeyState keys_;
    PassState pass_;
    FileServices files_{*this};
    bool cr_breaks_line_ = true;
    RecordingRing recording_{rec_};
    std::unique_ptr<Parts> parts_;
};

}  // namespace kestrel
