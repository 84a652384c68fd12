#pragma once
// The machine the program runs on: the BIOS devices (console with its keyboard queue, serial
// line, printer), the console driver's data, video memory and I/O ports, the receive buffer
// descriptors, the ROM word that tells the machine type, and the MS-DOS services. Everything
// the program knows of the outside world goes through this class.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/printer.h"
#include "platform/serial_port.h"
#include "platform/transfer_progress.h"
#include "platform/video_memory.h"

namespace kestrel {

enum class MachineType : uint8_t { Z100, Z200 };

// The addresses of the serial ports J1 and J2 on each machine type.
constexpr uint16_t kZ100J1Address = 0xE8;
constexpr uint16_t kZ100J2Address = 0xEC;
constexpr uint16_t kZ200J1Address = 0x3F8;
constexpr uint16_t kZ200J2Address = 0x2F8;
enum class PortId : uint8_t { J1 = 0, J2 = 1 };

// kestrel's own: the commands of the protocol program on the line (--send-cmd and
// --receive-cmd), empty where none was given.
struct LinePrograms {
    std::string send;
    std::string receive;
};

struct MachineConfig {
    MachineType type = MachineType::Z100;
    uint32_t delay_unit_us = 100000;  // the length of one delay unit
    // The top of the memory MS-DOS gives the program, in paragraphs (the word at offset 2 of
    // its program prefix): 640 KB.
    uint16_t memory_top = 0xA000;
    // The console's grammar: the ANSI mode unless the run asks for the strict Z19.
    ConsoleGrammar console_grammar = ConsoleGrammar::ansi;
};

// What a pass of the main loop that moved nothing waits for, besides input and a key.
enum class IdleWait : uint8_t {
    Quiet,     // nothing is armed: nothing else
    Deadline,  // a wait runs on the seconds deadline: a bound of a few tens of milliseconds
    Counted,   // a wait counts the passes (the XON wait), or a key source has more to give:
               // a short bound, so that 65,536 passes last about ten seconds
};

// Thrown out of a wait of the program when the machine has been asked to end (a signal, a
// hangup with the exit policy). The program ends as its EXIT command does.
struct ExitRequested {
    int status;
};

class Machine {
  public:
    static constexpr uint16_t kVideoControlPort = 0xD8;
    static constexpr uint16_t kVideoPortD9 = 0xD9;

    Machine(const MachineConfig& config, Clock& clock, Environment& environment,
            DosFileSystem& files, LineBackend* j1, LineBackend* j2, PrinterBackend* printer);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Console: con_put, con_get (waits), con_ready, con_peek (waits, leaves the key).
    void con_put(uint8_t ch) {
        spin_ = 0;
        if (transcript_) [[unlikely]]
            transcript_->push_back(static_cast<char>(ch));
        console_.put(ch);
    }
    // Every byte con_put writes from now on is also kept in `t` (what went over the screen,
    // pop-ups that closed again included: for tests, and for a script's transfer).
    void set_transcript(std::string* t) { transcript_ = t; }
    uint8_t con_get();
    bool con_ready() {
        if (keyboard().key_ready()) return true;
        note_spin();
        return keyboard().key_ready();
    }
    uint8_t con_peek();
    // Whether the key con_get returned last was the ESC key typed alone (console.h).
    bool con_key_alone() const { return keyboard().last_key_alone(); }

    // Console driver data.
    const GlyphTable* font_base() const { return console_.font_base(); }
    void set_font_base(const GlyphTable* table) { console_.set_font_base(table); }
    uint8_t cursor_row() const { return console_.cursor_row(); }
    uint8_t cursor_col() const { return console_.cursor_col(); }
    // The console's modes, which no sequence reads back: kept aside and put back whole.
    ConsoleModes console_modes() const { return console_.modes(); }
    void set_console_modes(const ConsoleModes& m) { console_.set_modes(m); }
    // The looks of the cells of a text row (CellFlag), which the text shadow does not hold.
    void text_looks(int row, uint8_t* looks) const {
        const Cell* cells = console_.screen().row(row);
        for (int c = 0; c < Screen::kCols; ++c)
            looks[c] = cells[c].flags;
    }

    // The serial line device: the port that its configuration's address selects.
    void line_put(uint8_t ch);
    uint8_t line_get() {
        spin_ = 0;
        return line_port_ ? line_port_->get() : 0;
    }
    uint8_t line_status() {
        if (++service_tick_ == 0) maybe_service();
        if (!line_port_) return kStatusOutputReady;
        uint8_t s = line_port_->status();
        if (!(s & kStatusInputWaiting)) note_spin();
        return s;
    }
    SerialConfig line_get_config() const { return line_config_; }
    // The receive flow control of a line that is no serial device (a program, a socket): its
    // XOFF holds the reading, its XON lets it go on. A serial device gets them as bytes.
    bool line_flow_by_reading() const { return line_port_ && line_port_->staged(); }
    void line_hold_reading(bool held) {
        if (line_port_) line_port_->hold_reading(held);
    }
    // The port the line device talks to; none when its address names no port.
    SerialPort* line_device_port() { return line_port_; }
    // Takes `n` bytes from the head of the line's receive area at once (see
    // SerialPort::waiting_data), as line_get would one by one.
    void line_consume(size_t n) {
        spin_ = 0;
        line_port_->consume(n);
    }
    void line_set_config(const SerialConfig& config);
    // The line's rate as kestrel knows it, for the program's time estimates: the baud code's,
    // a serial device's rate of its own (kestrel's, over the baud code), or none for a line
    // that has no rate (a program on a pty, a socket).
    struct LineRate {
        enum class Kind : uint8_t { BaudCode, Exact, None };
        Kind kind = Kind::BaudCode;
        uint32_t bits_per_second = 0;  // of an exact rate
    };
    LineRate line_rate() const;
    // The program has chosen a baud rate of its own: the device's rate of its own ends, and
    // the baud code rules from now on.
    void line_end_exact_rate();
    // The tap that sees what the line carries (line_tap.h): it follows the line to the port
    // that the configuration names. nullptr for none.
    void set_line_tap(LineTap* tap);

    // The printer device.
    void printer_put(uint8_t ch) {
        spin_ = 0;
        printer_.put(ch);
    }
    uint8_t printer_status() {
        uint8_t s = printer_.status();
        if (!(s & kStatusOutputReady)) note_spin();
        return s;
    }
    SerialConfig printer_get_config() const { return printer_.config(); }
    void printer_set_config(const SerialConfig& config) { printer_.set_config(config); }

    // BIOS data: the receive buffer descriptors and the waiting count of each port.
    ReceiveBufferDescriptor receive_descriptor(PortId id) const { return port(id).descriptor(); }
    void set_receive_descriptor(PortId id, const ReceiveBufferDescriptor& d) {
        port(id).set_descriptor(d);
    }
    uint16_t line_rx_count(PortId id) const { return port(id).rx_count(); }

    // Hardware: the ROM word F000:800Ch (445Ah on a Z-200), I/O ports, interrupts.
    uint16_t rom_word(uint16_t segment, uint16_t offset) const;
    uint8_t port_in(uint16_t address);
    void port_out(uint16_t address, uint8_t value);
    void interrupts_off();
    void interrupts_on();

    // Time: the clock, delays during which the devices keep running, and the main loop's way
    // of letting time pass when a pass moved nothing.
    Clock& clock() { return clock_; }
    uint32_t delay_unit_us() const { return config_.delay_unit_us; }
    void sleep_us(uint64_t us);
    // A delay that a typed key cuts short: sleeps until the clock reaches `end_us` unless a key
    // waits in the queue first. True when the time is over, false when a key waits.
    bool sleep_until_key(uint64_t end_us);
    void idle(IdleWait wait);

    Dos& dos() { return dos_; }

    // kestrel's own: the command of a key message's ~[NAME] (a script to start), which the
    // program's playback hands over; without one the playback reads ~[ as the program does.
    using MessageCommand = std::function<void(std::string_view name)>;
    void set_message_command(MessageCommand command) { message_command_ = std::move(command); }
    const MessageCommand& message_command() const { return message_command_; }

    void set_line_programs(LinePrograms programs) { line_programs_ = std::move(programs); }
    const LinePrograms& line_programs() const { return line_programs_; }

    // The file a transfer moves, for the front end to show.
    TransferProgress& progress() { return progress_; }
    const TransferProgress& progress() const { return progress_; }

    // Asked from outside (a signal, a hangup): the program ends at its next wait.
    void request_exit(int status) {
        if (!exit_request_) exit_request_ = status;
    }
    std::optional<int> exit_request() const { return exit_request_; }
    // What happens when a port reports a hangup: true ends the program with the exit status
    // of the program behind the line, quietly (no device error for the program to report).
    void set_exit_on_hangup(PortId id, bool exit) { exit_on_hangup_[static_cast<int>(id)] = exit; }
    // The port whose hangup asked the program to end, if one did.
    std::optional<PortId> ended_by_hangup() const { return ended_by_hangup_; }
    // A wait for a key that nothing could end any more (no key can come, and no line whose
    // hangup ends the program can still hang up) ends the program as EXIT does, and says here
    // which wait it was.
    struct EndedKeyWait {
        bool at_start_up;    // before the lines started
        std::string prompt;  // the text of the cursor's row: what the wait asked for
    };
    const std::optional<EndedKeyWait>& ended_key_wait() const { return ended_key_wait_; }

    // The backends that start programs of their own start them (called once, when the
    // program's start-up is over).
    void start_lines();

    // The pieces, for front ends, backends and tests.
    MachineType type() const { return config_.type; }
    uint16_t memory_top() const { return config_.memory_top; }
    uint16_t port_address(PortId id) const;
    Console& console() { return console_; }
    const Console& console() const { return console_; }
    Keyboard& keyboard() { return console_.keyboard(); }
    const Keyboard& keyboard() const { return console_.keyboard(); }
    VideoMemory& video() { return video_; }
    const VideoMemory& video() const { return video_; }
    SerialPort& port(PortId id) { return id == PortId::J1 ? j1_ : j2_; }
    const SerialPort& port(PortId id) const { return id == PortId::J1 ? j1_ : j2_; }
    Printer& printer() { return printer_; }
    DosFileSystem& files() { return files_; }
    Environment& environment() { return environment_; }

    // Lets the environment run (a wait of the given kind), after which the program goes on.
    // Every wait takes a request to end. Once no key can come any more (the input
    // of a run with no screen has ended), a wait that can last (a key, a poll, a device's
    // output) also takes a hangup while bytes from the far end are still unread: nothing would
    // ever read them; and a wait for a key that no hangup can end either (the start-up's, before
    // a program on the line has started) ends the program as EXIT does. With a user at the
    // keyboard the wait goes on, and a hold screen shows the rest page by page before the
    // hangup ends the run.
    void wait(WaitKind kind, uint64_t max_us);
    // The kind of the wait the program is in while the environment serves it (Idle and
    // IdleArmed: its main loop, between commands), none outside a wait.
    std::optional<WaitKind> current_wait() const { return current_wait_; }

  private:
    static constexpr int kSpinLimit = 4;
    static constexpr uint64_t kPollWaitUs = 10000;
    static constexpr uint64_t kCountedIdleUs = 150;
    static constexpr uint64_t kDeadlineIdleUs = 40000;
    static constexpr uint64_t kServiceIntervalUs = 5000;

    void note_spin() {
        if (++spin_ >= kSpinLimit) wait(WaitKind::Poll, kPollWaitUs);
    }
    void maybe_service();
    void check_exit_request();
    void take_gone_lines();
    bool hangup_may_come() const;
    void end_key_wait();
    static bool hangup_seen(void* context, SerialPort& port);

    MachineConfig config_;
    Clock& clock_;
    Environment& environment_;
    DosFileSystem& files_;
    VideoMemory video_;
    Console console_;
    SerialPort j1_;
    SerialPort j2_;
    Printer printer_;
    Dos dos_;
    TransferProgress progress_;
    LinePrograms line_programs_;
    MessageCommand message_command_;
    SerialConfig line_config_{};
    SerialPort* line_port_;
    LineTap* line_tap_ = nullptr;
    int spin_ = 0;
    uint8_t service_tick_ = 0;
    uint64_t last_service_us_ = 0;
    std::optional<int> exit_request_;
    std::optional<WaitKind> current_wait_;
    bool exit_taken_ = false;  // a wait has thrown the request: the program is ending
    std::string* transcript_ = nullptr;
    bool exit_on_hangup_[2] = {false, false};
    std::optional<PortId> ended_by_hangup_;
    std::optional<EndedKeyWait> ended_key_wait_;
    bool lines_started_ = false;
};

}  // namespace kestrel
