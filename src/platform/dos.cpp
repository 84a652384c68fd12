#include "platform/dos.h"

#include "platform/ascii.h"
#include "platform/machine.h"

namespace kestrel {

TimeOfDay Dos::time_of_day() {
    return machine_.clock().time_of_day();
}

// MS-DOS shows "^C" and a new line before it runs the Ctrl-Break handler. True when the
// handler has run and returned: the ^C is used up and the function starts again.
bool Dos::break_taken(uint8_t ch) {
    if (ch != kCtrlC || !break_handler_) return false;
    machine_.con_put('^');
    machine_.con_put('C');
    machine_.con_put(kCr);
    machine_.con_put('\n');
    break_handler_(break_context_);
    return true;
}

void Dos::echo(uint8_t ch) {
    machine_.con_put(ch);
}

uint8_t Dos::read_key_echo() {
    uint8_t ch;
    do {
        ch = machine_.con_get();
    } while (break_taken(ch));
    echo(ch);
    return ch;
}

void Dos::display_char(uint8_t ch) {
    machine_.con_put(ch);
}

bool Dos::direct_input(uint8_t& ch) {
    if (!machine_.con_ready()) return false;
    ch = machine_.con_get();
    return true;
}

void Dos::direct_output(uint8_t ch) {
    machine_.con_put(ch);
}

uint8_t Dos::read_key_raw() {
    return machine_.con_get();
}

uint8_t Dos::read_key() {
    uint8_t ch;
    do {
        ch = machine_.con_get();
    } while (break_taken(ch));
    return ch;
}

void Dos::display_string(const char* text) {
    for (const char* p = text; *p != '$'; ++p)
        machine_.con_put(static_cast<uint8_t>(*p));
}

// MS-DOS checks for ^C here too: a waiting ^C is taken and the Ctrl-Break handler runs.
bool Dos::key_available() {
    if (!machine_.con_ready()) return false;
    if (machine_.keyboard().peek_key() != kCtrlC || !break_handler_) return true;
    break_taken(machine_.con_get());
    return false;
}

void Dos::flush_keys() {
    Keyboard& keyboard = machine_.keyboard();
    while (keyboard.key_ready())
        keyboard.take_key();
}

// Line input as MS-DOS does it: characters are echoed (control characters in caret form),
// BS and DEL take back the last one, a full line rings the bell, ESC alone starts the line
// again. A function key (ESC with its code already waiting) has no meaning here and is ignored.
void Dos::buffered_input(uint8_t* buffer) {
    const uint8_t size = buffer[0];
    uint8_t* text = buffer + 2;
    uint8_t count = 0;
    auto shown_width = [](uint8_t ch) { return ch < 0x20 ? 2 : 1; };
    auto show = [this](uint8_t ch) {
        if (ch < 0x20) {
            machine_.con_put('^');
            machine_.con_put(static_cast<uint8_t>(ch | 0x40));
        } else {
            machine_.con_put(ch);
        }
    };
    for (;;) {
        uint8_t ch = machine_.con_get();
        if (break_taken(ch)) {
            count = 0;
            continue;
        }
        if (ch == kCr) {
            text[count] = kCr;
            machine_.con_put(kCr);
            buffer[1] = count;
            return;
        }
        if (ch == kBs || ch == kDel) {
            if (count > 0) {
                --count;
                for (int i = shown_width(text[count]); i > 0; --i) {
                    machine_.con_put(kBs);
                    machine_.con_put(' ');
                    machine_.con_put(kBs);
                }
            }
            continue;
        }
        if (ch == kEsc) {
            if (machine_.keyboard().key_ready()) {
                uint8_t code = machine_.con_get();
                if ((code == '0' || code == '1') && machine_.keyboard().key_ready())
                    machine_.con_get();
                continue;
            }
            machine_.con_put('\\');
            machine_.con_put(kCr);
            machine_.con_put('\n');
            count = 0;
            continue;
        }
        if (size == 0 || count + 1 >= size) {
            machine_.con_put(kBel);
            continue;
        }
        text[count++] = ch;
        show(ch);
    }
}

}  // namespace kestrel
