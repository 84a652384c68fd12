/*
 * Turns the bytes a terminal sends into the key codes of the Z-100 console, one byte at a time,
 * appended to the caller's string. An ESC leaves the ground state, in_sequence() gathers the
 * parameters, and the finish functions pass the final byte to the key tables. A lone ESC looks
 * like the start of a sequence until more bytes come, so the caller has to wake at deadline_us()
 * and call expire() to settle it. Bracketed paste bypasses the key tables until its terminator
 * arrives.
 */
#include "ui/key_decoder.h"

#include <algorithm>

namespace kestrel {

namespace {

constexpr uint8_t kEsc = 0x1B;

enum class Key : uint8_t { Up, Down, Right, Left, Home, End, PgUp, PgDn, Begin, Insert, Delete };

// The values are those of xterm's parameter less one, so modifier_bits() needs no table.
enum Modifier : int { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

// The modifier bits of an xterm modifier parameter (1 + bits); Meta counts as Alt.
int modifier_bits(int param) {
    // Parameter 5 gives 4, Ctrl; 9 gives 8, Meta, which becomes 2, Alt. A missing parameter (0)
    // and 1 both mean no modifier.
    int bits = param > 1 ? param - 1 : 0;
    if (bits & kMeta) bits = (bits & ~kMeta) | kAlt;
    return bits & (kShift | kAlt | kCtrl);
}

void function_key(int n, int mods, std::string& keys) {
    auto put = [&keys](std::initializer_list<char> code) { keys.append(code.begin(), code.end()); };
    switch (mods) {
        case 0:
            if (n <= 5)
                put({kEsc, static_cast<char>('S' + n - 1)});
            else if (n <= 8)
                put({kEsc, static_cast<char>('P' + n - 6)});
            else
                put({kEsc, '0', static_cast<char>('I' + n - 9)});
            return;
        case kShift:
            put({kEsc, '1', static_cast<char>('A' + n - 1)});
            return;
        case kAlt:
            // With Alt or Ctrl just F1 and F10 have a code; the other function keys append
            // nothing.
            if (n == 10) put({kEsc, 'J'});
            if (n == 1) put({kEsc, '0', 'K'});
            return;
        case kCtrl:
            if (n == 10) put({kEsc, 'E'});
            if (n == 1) put({kEsc, '1', 'K'});
            return;
        default:
            return;
    }
}

// The single-byte crosshair code of a cursor or keypad key, 0 for keys that have none.
uint8_t crosshair_code(Key key) {
    switch (key) {
        case Key::Up:
            return 0xA5;
        case Key::Down:
            return 0xA6;
        case Key::Right:
            return 0xA7;
        case Key::Left:
            return 0xA8;
        case Key::Home:
            return 0xA9;
        case Key::End:
            return 0xB1;
        case Key::PgDn:
            return 0xB3;
        case Key::Begin:
            return 0xB5;
        case Key::PgUp:
            return 0xB9;
        default:
            return 0;
    }
}

void editing_key(Key key, int mods, bool crosshair, std::string& keys) {
    // Insert and Delete have no crosshair code, so they fall through to their usual codes below.
    // Shift adds 40h: Up is A5h, Shift Up E5h.
    if (crosshair) {
        if (uint8_t code = crosshair_code(key)) {
            keys += static_cast<char>((mods & kShift) ? code + 0x40 : code);
            return;
        }
    }
    switch (key) {
        case Key::Up:
            keys +=
                "\x1b"
                "A";
            return;
        case Key::Down:
            keys +=
                "\x1b"
                "B";
            return;
        case Key::Right:
            keys +=
                "\x1b"
                "C";
            return;
        case Key::Left:
            keys +=
                "\x1b"
                "D";
            return;
        case Key::Home:
            keys +=
                "\x1b"
                "H";
            return;
        case Key::Insert:
            keys +=
                "\x1b"
                "@";
            return;
        case Key::Delete:
            keys += '\x7f';
            return;
        default:
            return;  // End, PgUp, PgDn and the keypad 5 have no Z-100 key
    }
}

// Final bytes shared by the CSI and SS3 forms: the cursor keys, Home, End, keypad 5, F1-F4.
bool cursor_or_pf_key(uint8_t final_byte, int mods, bool crosshair, std::string& keys) {
    switch (final_byte) {
        case 'A':
            editing_key(Key::Up, mods, crosshair, keys);
            return true;
        case 'B':
            editing_key(Key::Down, mods, crosshair, keys);
            return true;
        case 'C':
            editing_key(Key::Right, mods, crosshair, keys);
            return true;
        case 'D':
            editing_key(Key::Left, mods, crosshair, keys);
            return true;
        case 'H':
            editing_key(Key::Home, mods, crosshair, keys);
            return true;
        case 'F':
            editing_key(Key::End, mods, crosshair, keys);
            return true;
        case 'E':
            editing_key(Key::Begin, mods, crosshair, keys);
            return true;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            function_key(final_byte - 'P' + 1, mods, keys);
            return true;
        default:
            return false;
    }
}

// The keys of the VT220 form CSI n ~.
void tilde_key(int n, int mods, bool crosshair, std::string& keys) {
    switch (n) {
        case 1:
        case 7:
            editing_key(Key::Home, mods, crosshair, keys);
            return;
        case 2:
            editing_key(Key::Insert, mods, crosshair, keys);
            return;
        case 3:
            editing_key(Key::Delete, mods, crosshair, keys);
            return;
        case 4:
        case 8:
            editing_key(Key::End, mods, crosshair, keys);
            return;
        case 5:
            editing_key(Key::PgUp, mods, crosshair, keys);
            return;
        case 6:
            editing_key(Key::PgDn, mods, crosshair, keys);
            return;
        default:
            break;
    }
    // The numbering has gaps at 16 and 22, hence three offsets: 15 is F5, 17 is F6, 21 is F10, 23
    // is F11.
    if (n >= 11 && n <= 15)
        function_key(n - 10, mods, keys);
    else if (n >= 17 && n <= 21)
        function_key(n - 11, mods, keys);
    else if (n == 23 || n == 24)
        function_key(n - 12, mods, keys);
}

constexpr char kPasteEnd[] = "\x1b[201~";
// Leaves out the closing NUL, which would otherwise have to arrive before a paste could end.
constexpr int kPasteEndLength = sizeof kPasteEnd - 1;

}  // namespace

void KeyDecoder::feed(uint8_t byte, uint64_t now_us, std::string& keys) {
    // A byte may be fed after the deadline with no expire() call in between. Settling the old
    // sequence first keeps an ESC typed alone from joining a later key as an Alt combination.
    if (state_ != State::Paste && now_us >= deadline_us()) expire(now_us, keys);
    // An ESC inside an unfinished sequence drops that sequence without a key and starts anew. In a
    // paste it is left to in_paste(), as it may open the terminator.
    if (byte == kEsc && state_ != State::Paste) {
        if (state_ == State::Escape)
            keys += static_cast<char>(kEsc);  // ESC ESC: the first is Alt ESC
        state_ = State::Escape;
        // Time runs from the ESC and later bytes do not extend it, so the whole sequence has to
        // arrive within kEscTimeoutUs.
        started_us_ = now_us;
        return;
    }
    switch (state_) {
        case State::Ground:
            ground(byte, keys);
            return;
        case State::Escape:
            after_escape(byte, keys);
            return;
        case State::Csi:
        case State::Ss3:
        case State::LinuxFKey:
            in_sequence(byte, keys);
            return;
        case State::Paste:
            in_paste(byte, keys);
            return;
    }
}

uint64_t KeyDecoder::deadline_us() const {
    if (state_ == State::Ground || state_ == State::Paste) return kForever;
    return started_us_ + kEscTimeoutUs;
}

void KeyDecoder::expire(uint64_t now_us, std::string& keys) {
    if (now_us < deadline_us()) return;
    // With no byte after the introducer, ESC [ or ESC O was an Alt key. A sequence cut off further
    // on is dropped, since its parts are not typed text.
    bool bare = seq_bytes_ == 0;
    if (state_ == State::Escape)
        keys += kEscAlone;
    else if (state_ == State::Csi && bare)
        keys += "\x1b[";  // Alt [
    else if (state_ == State::Ss3 && bare)
        keys += "\x1bO";  // Alt O
    state_ = State::Ground;
}

void KeyDecoder::ground(uint8_t byte, std::string& keys) {
    // Bytes from 80h up are dropped, so typed text outside ASCII cannot pass for one of the
    // single-byte crosshair codes.
    if (byte < 0x80) keys += static_cast<char>(byte);
}

void KeyDecoder::after_escape(uint8_t byte, std::string& keys) {
    // Set before the switch, because start_sequence() replaces it for the two introducers.
    state_ = State::Ground;
    switch (byte) {
        case '[':
            start_sequence(State::Csi);
            return;
        case 'O':
            start_sequence(State::Ss3);
            return;
        case 'b':
        case 'B':
            keys += "\x1b|";
            return;
        case '?':
        case '/':
            keys += "\x1b~";
            return;
        default:
            if (byte >= 0x80) return;  // Alt with a character outside ASCII
            keys += static_cast<char>(kEsc);
            keys += static_cast<char>(byte);
    }
}

void KeyDecoder::start_sequence(State state) {
    state_ = state;
    std::fill(std::begin(params_), std::end(params_), 0);
    param_count_ = 0;
    seq_bytes_ = 0;
    malformed_ = false;
    in_attributes_ = false;
}

void KeyDecoder::in_sequence(uint8_t byte, std::string& keys) {
    const bool first = seq_bytes_++ == 0;
    if (byte < 0x20 || byte >= 0x7F) {
        // Not part of any sequence: the sequence is broken off and the byte counts alone.
        state_ = State::Ground;
        ground(byte, keys);
        return;
    }
    if (state_ == State::LinuxFKey) {
        state_ = State::Ground;
        if (byte >= 'A' && byte <= 'E') function_key(byte - 'A' + 1, 0, keys);
        return;
    }
    // The Linux console sends F1-F5 as ESC [ [ A to ESC [ [ E, so one more byte completes the key.
    if (state_ == State::Csi && first && byte == '[') {
        state_ = State::LinuxFKey;
        return;
    }
    // A terminal's answer about its attributes, such as ESC [ ? 62 ; 4 c, is collected apart and
    // gives no keys.
    if (state_ == State::Csi && first && byte == '?') {
        in_attributes_ = true;
        attribute_ = 0;
        attributes_seen_ = 0;
        return;
    }
    if (in_attributes_) {
        in_attributes(byte);
        return;
    }
    if (byte >= '0' && byte <= '9') {
        if (param_count_ == 0) param_count_ = 1;
        uint16_t& p = params_[param_count_ - 1];
        // The cap keeps a long run of digits from overflowing the 16-bit parameter.
        p = static_cast<uint16_t>(std::min(9999, p * 10 + (byte - '0')));
    } else if (byte == ';') {
        if (param_count_ == 0) param_count_ = 1;
        // One parameter too many does not stop the reading: the sequence is consumed up to its
        // final byte and then dropped, so its tail does not turn into typed characters.
        if (param_count_ == kMaxParams)
            malformed_ = true;
        else
            ++param_count_;
    } else if (byte < 0x40) {
        malformed_ = true;  // sub-parameters, private markers, intermediates
    } else {
        State was = state_;
        // Has to come before finish_csi(), which may set the paste state instead.
        state_ = State::Ground;
        if (malformed_) return;
        if (was == State::Csi)
            finish_csi(byte, keys);
        else
            finish_ss3(byte, keys);
    }
}

void KeyDecoder::in_attributes(uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        attribute_ = static_cast<uint16_t>(std::min(9999, attribute_ * 10 + (byte - '0')));
        return;
    }
    // Each number becomes a bit: 62;4 sets bits 62 and 4. Numbers from 64 up have no bit, and
    // shifting by them would be undefined.
    if (attribute_ < 64) attributes_seen_ |= uint64_t{1} << attribute_;
    attribute_ = 0;
    if (byte == ';') return;
    if (byte >= 0x40) {
        state_ = State::Ground;
        in_attributes_ = false;
        // Another final byte ends the sequence but leaves the attributes of an earlier answer as
        // they were.
        if (byte == 'c') {
            attributes_ = attributes_seen_;
            attributes_answered_ = true;
        }
    }
}

void KeyDecoder::finish_csi(uint8_t final_byte, std::string& keys) {
    // The modifier is the second parameter: ESC [ 1 ; 5 A is Ctrl Up.
    const int mods = modifier_bits(param_count_ >= 2 ? params_[1] : 1);
    if (final_byte == '~') {
        // CSI 200 ~ opens a bracketed paste; what follows is text, even where it looks like a key
        // sequence.
        if (params_[0] == 200) {
            state_ = State::Paste;
            paste_match_ = 0;
            return;
        }
        tilde_key(params_[0], mods, crosshair_, keys);
        return;
    }
    if (final_byte == 'G') final_byte = 'E';  // the keypad 5 of the Linux console
    cursor_or_pf_key(final_byte, mods, crosshair_, keys);
}

void KeyDecoder::finish_ss3(uint8_t final_byte, std::string& keys) {
    // Older terminals put the modifier alone: ESC O 2 P.
    const int mods = modifier_bits(param_count_ >= 2 ? params_[1] : param_count_ ? params_[0] : 1);
    if (cursor_or_pf_key(final_byte, mods, crosshair_, keys)) return;
    // The application keypad.
    const bool alternate_key =
        final_byte == 'M' || (final_byte >= 'l' && final_byte <= 'y' && final_byte != 'o');
    // While the crosshair is on, the digits 1-9 (q to y) skip the alternate codes and get their
    // crosshair codes below.
    if (alternate_keypad_ && alternate_key &&
        !(crosshair_ && final_byte >= 'q' && final_byte <= 'y')) {
        keys += "\x1b?";
        keys += static_cast<char>(final_byte);
    } else if (final_byte == 'M') {
        keys += '\r';
    } else if (final_byte == 'X') {
        keys += '=';
    } else if (final_byte >= 'j' && final_byte <= 'y') {
        // The final bytes j to y run in the order of this string: q is at index 7, the digit 1.
        // With the crosshair on it becomes B1h, or F1h with Shift; 0 and the signs stay
        // characters.
        char ch = "*+,-./0123456789"[final_byte - 'j'];
        if (crosshair_ && ch >= '1' && ch <= '9') {
            uint8_t code = static_cast<uint8_t>(0xB0 + (ch - '0'));
            keys += static_cast<char>((mods & kShift) ? code + 0x40 : code);
        } else {
            keys += ch;
        }
    }
}

void KeyDecoder::in_paste(uint8_t byte, std::string& keys) {
    // Bytes that match the terminator are held back until it is complete or broken, so none of it
    // reaches the keys.
    if (byte == static_cast<uint8_t>(kPasteEnd[paste_match_])) {
        if (++paste_match_ == kPasteEndLength) state_ = State::Ground;
        return;
    }
    // A false start of the terminator was pasted text after all.
    for (int i = 0; i < paste_match_; ++i)
        keys += kPasteEnd[i];
    // The terminator has its ESC at the start and nowhere else, so after a mismatch only this byte
    // can begin a new match. Pasted ESC [ 2 x comes out whole: three bytes from the loop above,
    // then x.
    paste_match_ = 0;
    if (byte == kEsc)
        paste_match_ = 1;
    else
        ground(byte, keys);
}

}  // namespace kestrel
