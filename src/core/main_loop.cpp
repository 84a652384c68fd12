// The main loop: one pass moves at most one received character and one keyboard-side
// character through the hook slots; commands and hooks re-enter it at its entry points.
#include "core/program.h"
#include "core/texts.h"

namespace kestrel {

namespace {
constexpr const char kIoError[] = "\r\nI/O ERROR OCCURED\r\n";
}  // namespace

Program::Program(Machine& machine) : ConsoleOutput(machine), parts_(make_parts(*this)) {}

Program::~Program() = default;

int Program::run() {
    Entry e = Entry::Restart;
    bool started = false;
    for (;;) {
        try {
            if (!started) {
                started = true;
                startup();
                m_.start_lines();
            }
            e = enter(e);
        } catch (const Jump& j) {
            e = j.entry;
        } catch (const ProgramEnd& end) {
            return end.status;
        } catch (const ExitRequested& x) {
            parts_->line_hung_up(false);
            leave_to_dos();
            return x.status;
        }
    }
}

Entry Program::enter(Entry e) {
    for (;;) {
        switch (e) {
            case Entry::None:
            case Entry::LoopTop:
            case Entry::KeyStage:
            case Entry::SendStage:
                e = run_passes(e == Entry::None ? Entry::LoopTop : e);
                break;
            case Entry::IoError:
                // The far end hung up: a file being received keeps what arrived.
                if (line_hung_up()) parts_->line_hung_up(true);
                print_text(kIoError);
                e = Entry::AbortToKeyboard;
                break;
            case Entry::NoAckAbort:
                parts_->abandon_receive(e);
                print_text(kNoAck);
                e = Entry::AbortToKeyboard;
                break;
            case Entry::AbortToKeyboard:
                parts_->abandon_receive(e);
                print_text(kKeyboardNowInControl);
                parts_->reset_key_playback();
                if (files_.in_use() == FileUse::transfer) files_.close_file();
                files_.set_in_use(FileUse::none);
                e = Entry::Restart;
                break;
            case Entry::Restart:
                rec_.set_hook(Slot::key_source, Routine::idle_key);
                close_popup();
                e = Entry::RestartKeepSource;
                break;
            case Entry::RestartKeepSource:
                restart_hooks();
                e = Entry::LoopTop;
                break;
        }
    }
}

// Steps of the restart that re-derive the hooks and reset the per-run state.
void Program::restart_hooks() {
    const bool was_tek = tek_mode();
    apply_echo_display();
    apply_protocol();
    if (rec_.protocol_info().eight_bit_line() && (line_.user_format & 0x0F) != 0x0C) {
        rec_.serial_config_byte(6) = line_.user_format;
        apply_serial_config();
    }
    rec_.set_hook(Slot::receive_sink, Routine::no_op);
    rec_.set_hook(Slot::send_source, Routine::no_op);
    rec_.set_hook(Slot::prompt_wait, Routine::no_op);
    rec_.set_hook(Slot::string_match, Routine::no_op);
    line_.host_xoff_seen = false;
    parts_->reset_for_restart();
    rec_[Field::prompt_pacing] = 0;
    rec_.set_hook(Slot::ack_wait, Routine::no_op);
    rec_.set_hook(Slot::send_gate, Routine::idle_gate);
    rec_[Field::send_linefeeds_now] = rec_[Field::send_linefeeds];
    // apply_echo_display has already put the saved display back: only the screen is left.
    if (was_tek) parts_->tek_screen_restore();
    line_.watch_host_xoff = false;
    keys_.stop_typed = 0;
    pass_.held_back = false;
    pass_.moved = true;
}

void Program::plan_receive_stage() {
    pass_.planned_hooks = rec_.hook_changes();
    const Routine record = rec_.hook(Slot::record_text);
    pass_.plain_records = record == Routine::recording_store;
    const Routine display = rec_.hook(Slot::display);
    pass_.tek_receive = display == Routine::tek_display;
    pass_.plain_receive = (pass_.plain_records || record == Routine::no_op) &&
                          (display == Routine::console_display || pass_.tek_receive);
    for (Slot s : {Slot::ack_wait, Slot::rx_filter, Slot::prompt_wait, Slot::printer_copy,
                   Slot::special_echo, Slot::receive_sink, Slot::string_match})
        pass_.plain_receive = pass_.plain_receive && rec_.hook(s) == Routine::no_op;
}

// Received text from a pty or socket, in the idle state: the passes over a run of characters
// would each poll the line (nothing to do: fewer than 256 wait and no XOFF is out), keep the
// character, show it and find no key and nothing to send, so the run is kept and shown in one
// go. On the console the run takes CR, LF and escape sequences too when the line end has
// nothing to do (linefeeds as received, no hold screen); it ends after a byte that made the
// console reply, so that the key stage sends the reply at that point. In 4010 mode it ends
// before an ESC or a LF that holds (Tek::tek_display_run). Returns how many characters it took
// (0: none, the pass goes on one character at a time).
size_t Program::receive_text_run() {
    if (rec_.hook(Slot::key_source) != Routine::idle_key ||
        rec_.hook(Slot::send_gate) != Routine::idle_gate || m_.console().key_ready() ||
        line_.xoff_sent || line_.watch_host_xoff)
        return 0;
    SerialPort* port = m_.line_device_port();
    if (!port || !port->staged() || port->config().translations() != 0 ||
        port != &m_.port(line_.line_port))
        return 0;
    const size_t n = port->contiguous_waiting();
    if (n < 2) return 0;
    const uint8_t* p = port->waiting_data();
    size_t k;
    if (pass_.tek_receive) {
        k = parts_->tek_display_run(p, n);
    } else {
        const bool line_end_free = rec_[Field::rx_linefeeds] != 0 && rec_[Field::hold_vt52] == 0;
        k = m_.console().write_run(p, n, !line_end_free);
    }
    if (k == 0) return 0;
    if (pass_.plain_records) recording_.store_run(p, k);
    pass_.ch = p[k - 1];
    m_.line_consume(k);
    return k;
}

// The send stage has its next character to give: the gate is open to a send source (a retry has
// just opened it, say), so the pass must not wait for input.
bool Program::send_ready() const {
    return rec_.hook(Slot::send_gate) == Routine::no_op &&
           rec_.hook(Slot::send_source) != Routine::no_op;
}

// Only the XON wait counts passes; the other waits run on the seconds deadline or on the
// line's input, and a key source that gave nothing has more soon.
IdleWait Program::idle_wait() const {
    if (rec_.hook(Slot::key_source) != Routine::idle_key) return IdleWait::Counted;
    const Routine gate = rec_.hook(Slot::send_gate);
    if (gate == Routine::closed_gate) return IdleWait::Deadline;
    if (gate != Routine::waiting_gate) return IdleWait::Quiet;
    return line_.host_xoff_seen ? IdleWait::Counted : IdleWait::Deadline;
}

namespace {
// The entry points that go on inside the passes of the loop.
bool within_pass(Entry e) {
    return e == Entry::LoopTop || e == Entry::KeyStage || e == Entry::SendStage;
}
}  // namespace

// Passes of the loop until something leaves it for another entry point.
Entry Program::run_passes(Entry at) {
    for (;;) {
        if (at == Entry::LoopTop) {
            if (!pass_.moved && !send_ready()) m_.idle(idle_wait());
            if (rec_.hook_changes() != pass_.planned_hooks) {
                plan_receive_stage();
                // Printer copy that failed on the last character turned itself off, which
                // brings the plan here: the error is reported now that the character is shown.
                if (pass_.printer_failed) {
                    pass_.printer_failed = false;
                    printer_copy_off();
                    return Entry::IoError;
                }
            }
            const bool received = poll_line() & kStatusInputWaiting;
            pass_.moved = received;
            if (!received) {
            } else if (pass_.plain_receive && receive_text_run() != 0) {
            } else if (pass_.plain_receive && !pass_.tek_receive) {
                const uint8_t ch = read_line_char();
                if (pass_.plain_records) recording_.store(ch);
                console_display(ch);
                pass_.ch = ch;
            } else {
                Flow f{read_line_char()};
                auto through = [&](Slot s) __attribute__((always_inline)) {
                    f = hook(s, f.ch);
                    return f.entry == Entry::None;
                };
                uint8_t before_sink = 0;
                if (through(Slot::ack_wait) && through(Slot::record_text) &&
                    through(Slot::rx_filter) && through(Slot::prompt_wait) &&
                    through(Slot::printer_copy) && through(Slot::special_echo) &&
                    ((before_sink = f.ch), through(Slot::receive_sink))) {
                    f.ch = before_sink;  // display gets the character as it was before the sink
                    if (through(Slot::display)) through(Slot::string_match);
                }
                pass_.ch = f.ch;
                if (f.entry != Entry::None) {
                    at = f.entry;
                    if (within_pass(at)) continue;
                    return at;
                }
            }
            at = Entry::KeyStage;
        }
        if (at == Entry::KeyStage) {
            if (pass_.held_back && pass_.held_under == rec_.key_source_sets()) {
                pass_.ch = pass_.held_char;
            } else {
                Flow f{kNoChar};
                if (rec_.hook(Slot::key_source) != Routine::idle_key)
                    f = hook(Slot::key_source, pass_.ch);
                pass_.ch = f.ch;
                if (f.entry != Entry::None) {
                    pass_.held_back = false;
                    at = f.entry;
                    if (within_pass(at)) continue;
                    return at;
                }
            }
            pass_.held_back = false;
            // A typed key goes first; the key source's character waits for a later pass.
            if (m_.con_ready()) {
                if (pass_.ch != kNoChar) {
                    pass_.held_back = true;
                    pass_.held_char = pass_.ch;
                    pass_.held_under = rec_.key_source_sets();
                }
                pass_.moved = true;
                at = dispatch_key(m_.con_get());
                if (within_pass(at)) continue;
                return at;
            }
            at = Entry::SendStage;
        }
        // Send stage.
        if (pass_.ch == kNoChar && rec_.hook(Slot::send_gate) == Routine::idle_gate) {
            at = Entry::LoopTop;
            continue;
        }
        Flow f = hook(Slot::send_gate, pass_.ch);
        if (f.entry == Entry::None) f = hook(Slot::send_source, f.ch);
        if (f.entry == Entry::None) f = hook(Slot::local_echo, f.ch);
        pass_.ch = f.ch;
        if (f.entry != Entry::None) {
            at = f.entry;
            if (within_pass(at)) continue;
            return at;
        }
        line_out(pass_.ch);
        pass_.moved = true;
        at = Entry::LoopTop;
    }
}

// The core's routines run here; a part's routine goes to its part.
Flow Program::call(Routine r, uint8_t ch) {
    return dispatch_routine<RoutineOwner::core>(
        *this, r, ch,
        [this](RoutineOwner, RoutineRow row, uint8_t c) { return parts_->call(row, c); });
}

}  // namespace kestrel
