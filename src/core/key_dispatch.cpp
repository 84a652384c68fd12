// The keyboard's command keys: ESC sequences that name local commands start them, all other
// ESC sequences go to the host unchanged, ^C, ^Z and CAN are marked for the transfers, and
// every other key goes on to the send stage.
#include "core/program.h"
#include "core/texts.h"
#include "platform/ascii.h"

namespace kestrel {

Entry Program::status_line_off() {
    print_text("\x1By1");
    return Entry::KeyStage;
}

// Prints the key table alone, because the full help text starts with ESC E, which would clear the
// screen around the pop-up.
Entry Program::show_help() {
    open_popup(23, true);
    print_text(help_key_list());
    press_any_key(22);
    return Entry::LoopTop;
}

// Takes a key that run_passes has just read and answers with the stage where the pass goes on. A
// path that returns SendStage sets pass_.ch first, since that stage sends whatever is there; the
// other returns mean the key is used up.
Entry Program::dispatch_key(uint8_t key) {
    // The ESC key typed alone goes to the host at once, as ESC ^F sends it, instead of waiting
    // for a key that would make a command of it.
    if (key == kEsc && m_.con_key_alone()) {
        pass_.ch = kEsc;
        return Entry::SendStage;
    }
    if (key == kEsc) {
        const uint8_t code = m_.con_get();
        // Both are kept so that a sequence naming no command can be sent on whole: prefix stays 0
        // for a two-byte sequence and holds '0' or '1' for a three-byte one.
        uint8_t prefix = 0;
        uint8_t last = code;
        switch (code) {
            case kCtrlF:
                pass_.ch = kEsc;
                return Entry::SendStage;
            case 'J':
                return parts_->command(Command::key_editor);
            case 'S':
            case 'T':
            case 'U':
            case 'V':
            case 'W':
                // S to W give messages 1 to 5, and P to R below give 6 to 8: R is 2 past P, so 8.
                return parts_->command(Command::key_message, code - 'S' + 1);
            case 'P':
            case 'Q':
            case 'R':
                // With the option set, these three keys are no messages and their sequences go to
                // the host.
                if (rec_[Field::f6_f8_option] != 0) break;
                return parts_->command(Command::key_message, code - 'P' + 6);
            case '@':
                // Lets the next ^C or ^Z through as plain data; other keys typed in between do not
                // clear the mark here.
                keys_.literal_next = true;
                return Entry::LoopTop;
            case '~':
                return show_help();
            case 'H':
                return status_line_off();
            case 'E':
                return exit_to_dos();
            case 'L':
                // Outside 4010 mode there is nothing local to clear, so ESC L goes to the host.
                if (!tek_mode()) break;
                return parts_->command(Command::tek_clear_home);
            case '|':
                return send_break();
            case '0':
            case '1': {
                prefix = code;
                last = m_.con_get();
                if (prefix == '0') {
                    if (last == 'I') return parts_->command(Command::tek_leave);
                    if (last == 'J') return printer_copy_off();
                    if (last == 'K') return parts_->command(Command::special_menu);
                } else {
                    switch (last) {
                        case 'A':
                            return parts_->command(Command::save_setup);
                        case 'B':
                            return parts_->command(Command::filter_editor);
                        case 'C':
                            return parts_->command(Command::send_xon_xoff);
                        case 'D':
                            return parts_->command(Command::receive);
                        case 'E':
                            return parts_->command(Command::send_prompted);
                        case 'G':
                            return parts_->command(Command::start_recording);
                        case 'H':
                            return parts_->command(Command::save_recording);
                        case 'I':
                            return parts_->command(Command::tek_enter);
                        case 'J':
                            return printer_copy_on();
                        case 'K':
                            return parts_->command(Command::setup_screen);
                        default:
                            break;
                    }
                }
                break;
            }
            default:
                break;
        }
        // Sent as it came: no echo, no gate.
        line_out(kEsc);
        // ESC 1 Z goes out as three bytes, ESC A as two.
        if (prefix) line_out(prefix);
        line_out(last);
        // The bytes are already out; SendStage would send pass_.ch after them.
        return Entry::KeyStage;
    }
    if (key == kCtrlC || key == kCtrlZ) {
        if (keys_.literal_next) {
            keys_.literal_next = false;
        } else {
            keys_.stop_typed = key;
            if (rec_.protocol_info().text) {
                // A text transfer's receive sink sees the key before the host does. If the sink
                // leaves for another entry point, the key is not sent and stop_key_typed is not
                // called.
                Flow f = hook(Slot::receive_sink, key);
                if (f.entry != Entry::None) return f.entry;
                parts_->stop_key_typed();
            }
        }
        pass_.ch = key;
        return Entry::SendStage;
    }
    // The mark is set only under a block protocol, but CAN itself goes to the send stage either
    // way.
    if (key == kCan && rec_.protocol_info().blocks) keys_.cancel_typed = true;
    pass_.ch = key;
    return Entry::SendStage;
}

}  // namespace kestrel
