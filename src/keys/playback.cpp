// Playback of a function-key message: one character per pass of the main loop, sent as if
// typed, with the "~" commands that pause, stop, or wait for a text from the host.
#include <string>

#include "core/program.h"
#include "keys/key_area.h"
#include "keys/key_messages.h"
#include "platform/ascii.h"

namespace kestrel {

namespace {
constexpr uint8_t kTilde = '~';
constexpr uint8_t kQuote = '"';
constexpr uint8_t kOwnCommand = '[';
constexpr uint8_t kOwnCommandEnd = ']';
constexpr int kSearchSeconds = 59;
constexpr const char kSearchFailed[] =
    "Search string not received.\r\n"
    "\r\nKeyboard now in control.\r\n";
}  // namespace

Entry KeyMessages::select_key(int n) {
    SetupRecord& rec = p_.record();
    if (waiting()) end_wait();
    if (n != play_.current_key) {
        // Only one message plays: the one before is abandoned, and so is a character it has
        // given and not yet sent (the main loop holds it back while a typed key goes first).
        rec.set_hook(Slot::key_source, Routine::idle_key);
        play_.current_key = static_cast<uint8_t>(n);
        play_.pausing = false;
        KeyArea area(rec);
        play_.play_pos = area.entry(n) + 1;
        if (area[play_.play_pos] == kNul) return Entry::LoopTop;
        rec.set_hook(Slot::key_source, Routine::key_playback);
    } else if (rec.hook(Slot::key_source) != Routine::key_playback) {
        rec.set_hook(Slot::key_source, Routine::key_playback);
    }
    p_.keys().stop_typed = 0;
    return Entry::LoopTop;
}

Flow KeyMessages::key_playback(uint8_t) {
    SetupRecord& rec = p_.record();
    KeyArea area(rec);
    if (play_.pausing && !pause_over()) return {kNoChar};
    // After a pause the next byte is taken as any other: a "~" starts another command.
    uint8_t ch = area[play_.play_pos++];
    // The command letter, then what it takes. A byte read here may be the message's NUL, which
    // ends it like any other NUL.
    while (ch == kTilde) {
        const uint8_t letter = area[play_.play_pos++];
        if (letter == 'd' || letter == 'D') {
            ch = area[play_.play_pos++];
            if (ch < '0' || ch > '9') break;
            start_pause(ch - '0');
            if (!pause_over()) return {kNoChar};
            ch = area[play_.play_pos++];
            continue;
        }
        if (letter == 's' || letter == 'S') {
            rec.set_hook(Slot::key_source, Routine::idle_key);
            return {kNoChar};
        }
        if (letter == kQuote) {
            start_wait();
            return {kNoChar};
        }
        if (letter == kOwnCommand && p_.machine().message_command()) {
            // kestrel's own ~[NAME]: the name up to "]" goes to the machine's command, and the
            // message goes on after it. Without the "]" it is the program's "~[", a "[".
            int end = play_.play_pos;
            while (area[end] != kNul && area[end] != kOwnCommandEnd)
                ++end;
            if (area[end] == kOwnCommandEnd) {
                std::string name;
                for (int i = play_.play_pos; i < end; ++i)
                    name += static_cast<char>(area[i]);
                play_.play_pos = end + 1;
                p_.machine().message_command()(name);
                ch = area[play_.play_pos++];
                continue;
            }
        }
        ch = letter;  // "~~" sends one tilde, "~x" sends x
        break;
    }
    if (ch == kNul) {
        play_.current_key = 0;
        rec.set_hook(Slot::key_source, Routine::idle_key);
        return {kNoChar};
    }
    return {ch};
}

void KeyMessages::start_pause(int units) {
    Machine& m = p_.machine();
    play_.pause_end_us = m.clock().now_us() + static_cast<uint64_t>(units) * m.delay_unit_us();
    play_.pausing = true;
}

// A key typed during a pause is taken at once (EXIT, CTRL-C, a function key as any other): the
// pass that plays gives nothing, and the key stage takes the key. The pause goes on in the next
// pass for what is left of it, so a message of many pauses never holds a key back.
bool KeyMessages::pause_over() {
    if (!p_.machine().sleep_until_key(play_.pause_end_us)) return false;
    play_.pausing = false;
    return true;
}

// A wait for an empty text, or for one the message ends before its closing quote has begun,
// is over at once.
void KeyMessages::start_wait() {
    SetupRecord& rec = p_.record();
    KeyArea area(rec);
    const uint8_t first = area[play_.play_pos];
    if (first == kQuote || first == kNul) {
        if (first == kQuote) ++play_.play_pos;
        return;
    }
    play_.parked_gate = rec.hook_code(Slot::send_gate);
    rec.set_hook(Slot::send_gate, Routine::waiting_gate);
    rec.set_hook(Slot::string_match, Routine::match_string);
    play_.parked_retry = rec.hook_code(Slot::retry_action);
    rec.set_hook(Slot::retry_action, Routine::search_failed);
    rec.set_hook(Slot::key_source, Routine::idle_key);
    p_.set_deadline(kSearchSeconds);
    play_.search_start = play_.play_pos;
}

bool KeyMessages::waiting() const {
    return p_.record().hook(Slot::string_match) == Routine::match_string;
}

void KeyMessages::restore_wait_hooks() {
    SetupRecord& rec = p_.record();
    rec.set_hook_code(Slot::send_gate, play_.parked_gate);
    rec.set_hook_code(Slot::retry_action, play_.parked_retry);
    rec.set_hook(Slot::string_match, Routine::no_op);
}

// A wait given up: the playing position moves past the text waited for, so a message that
// goes on plays what follows the wait.
void KeyMessages::end_wait() {
    restore_wait_hooks();
    KeyArea area(p_.record());
    while (area[play_.play_pos] != kQuote && area[play_.play_pos] != kNul)
        ++play_.play_pos;
    if (area[play_.play_pos] == kQuote) ++play_.play_pos;
}

Flow KeyMessages::match_string(uint8_t ch) {
    SetupRecord& rec = p_.record();
    p_.set_deadline(kSearchSeconds);
    KeyArea area(rec);
    const uint8_t expected = area[play_.play_pos++];
    if ((ch & 0x7F) != expected) {
        play_.play_pos = play_.search_start;
        return {ch};
    }
    const uint8_t next = area[play_.play_pos];
    if (next != kQuote && next != kNul) return {ch, Entry::LoopTop};
    if (next == kQuote) ++play_.play_pos;
    restore_wait_hooks();
    rec.set_hook(Slot::key_source, Routine::key_playback);
    p_.set_deadline(kWaitSeconds);
    return {ch};
}

Flow KeyMessages::search_failed(uint8_t ch) {
    p_.print_text(kSearchFailed);
    play_.current_key = 0;
    return {ch, Entry::Restart};
}

void KeyMessages::area_changed(int pos) {
    if (pos < KeyArea(p_.record()).first_history()) end_playback();
}

void KeyMessages::end_playback() {
    SetupRecord& rec = p_.record();
    if (waiting()) restore_wait_hooks();
    if (rec.hook(Slot::key_source) == Routine::key_playback)
        rec.set_hook(Slot::key_source, Routine::idle_key);
    play_.current_key = 0;
    play_.pausing = false;
}

}  // namespace kestrel
