#pragma once
// The program: its state and every routine of it, on a Machine. The routines are written in
// one file per subject (main loop, console output, serial line, key dispatch, display, ...);
// this class ties them together, as they all share the setup record and the hook table.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_services.h"
#include "core/flow.h"
#include "core/parts.h"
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

// The seconds deadline of the waits for the host's answer: an acknowledgement, a prompt
// character, the next Xmodem block or Intel-hex record.
constexpr int kWaitSeconds = 10;

// Receive flow control and the host's XOFF (serial line).
struct LineState {
    bool xoff_sent = false;
    bool host_xoff_seen = false;
    bool watch_host_xoff = false;
    uint8_t user_format = 0x4C;     // SerialConfig byte 6 as the user chose it
    PortId line_port = PortId::J2;  // the port whose waiting count flow control reads
    uint16_t waiting = 0;           // the count the last poll read
    uint8_t deadline_second = 0;    // target second, may exceed 59
    uint8_t deadline_minute = 0;
};

// What start-up found and exit puts back.
struct MachineState {
    uint8_t dos_major = 0;
    MachineType type = MachineType::Z100;
    uint16_t j1_address = 0;
    uint16_t j2_address = 0;
    SerialConfig found_line{};
    SerialConfig found_printer{};
    bool restore_line = false;
    bool restore_printer = false;
    ReceiveBufferDescriptor found_j1{};
    ReceiveBufferDescriptor found_j2{};
};

// Keys typed that stop or cancel a transfer, and the ICHR key.
struct KeyState {
    bool literal_next = false;
    uint8_t stop_typed = 0;
    bool cancel_typed = false;
};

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

class Program {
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
    const PopupState& popup() const { return popup_; }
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
    Entry exit_to_dos();
    // The end of EXIT: 25th line off, wrap off, devices and receive areas restored.
    void leave_to_dos();
    bool ask_yes();

    // --- Console output, pop-ups, status line ---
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
    // Puts a saved row back from the cursor on, each cell as it looked.
    void put_saved_row(const SavedRow& chars, const SavedRow& looks);
    void status_field(int column, std::string_view text, bool bell = false);
    Entry status_line_off();
    Entry show_help();
    void press_any_key(int row);
    // The pause after a failure that ends a dialogue, before its pop-up closes: "  Press any
    // key to continue" after the failure's text, which stays until a key is typed; that key is
    // used up, not sent to the host. Received characters wait in the receive area.
    void failure_pause();
    void print_spaces();
    void print_bar();
    void show_caret_char(uint8_t ch);
    void show_hex_byte(uint8_t b);
    void show_filter_entry(uint8_t code);
    void drain_line();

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
    uint16_t port_address(PortId port) const {
        return port == PortId::J1 ? machine_state_.j1_address : machine_state_.j2_address;
    }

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
    // The far end of the line has hung up (the port stays closed until a key reopens it).
    bool line_hung_up() {
        const SerialPort* port = m_.line_device_port();
        return port && port->hung_up_reported();
    }
    void console_line_end(uint8_t ch);
    Entry enter(Entry e);
    Entry run_passes(Entry at);
    IdleWait idle_wait() const;
    // The send stage has its next character to give: the gate is open to a send source (a
    // retry has just opened it, say), so the pass must not wait for input.
    bool send_ready() const {
        return rec_.hook(Slot::send_gate) == Routine::no_op &&
               rec_.hook(Slot::send_source) != Routine::no_op;
    }
    void plan_receive_stage();
    size_t receive_text_run();
    void restart_hooks();
    void restore_devices();
    static void ctrl_break(void* self);

    Machine& m_;
    SetupRecord rec_;
    std::optional<Protocol> start_protocol_;
    LineState line_;
    MachineState machine_state_;
    KeyState keys_;
    PopupState popup_;
    // The receive stage of plain text: every slot no_op but the recording and the console
    // display, so that a received character costs no hook dispatch.
    bool plain_receive_ = false;
    bool plain_records_ = false;
    uint64_t planned_hooks_ = ~0ull;
    uint8_t ch_ = kNoChar;  // the character in hand
    // The key source's character of a pass whose typed key went first: it follows in the next
    // key stage, unless key_source has been set since (another message, a restart, ...).
    bool held_back_ = false;
    uint8_t held_char_ = kNoChar;
    uint64_t held_under_ = 0;      // key_source_sets() when it was held back
    bool moved_ = true;            // the current pass moved a character
    bool printer_failed_ = false;  // printer copy failed on the last character received
    FileServices files_{*this};
    bool cr_breaks_line_ = true;
    RecordingRing recording_{rec_};
    std::unique_ptr<Parts> parts_;
};

}  // namespace kestrel
