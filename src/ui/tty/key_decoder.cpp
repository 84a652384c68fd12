#include "ui/tty/key_decoder.h"

#include <algorithm>

#include "platform/ascii.h"

namespace kestrel {

namespace {

constexpr uint8_t kCtrlS = 0x13;
constexpr uint8_t kCtrlH = 0x08;

// The modifier bits of an xterm modifier parameter (1 + bits: Shift 1, Alt 2, Ctrl 4, Meta 8);
// Meta counts as Alt.
int modifier_bits(int param) {
    int bits = param > 1 ? param - 1 : 0;
    if (bits & 8) bits = (bits & ~8) | kKeyAlt;
    return bits & (kKeyShift | kKeyAlt | kKeyCtrl);
}

// Final bytes shared by the CSI and SS3 forms: the cursor keys, Home, End, keypad 5, F1-F4.
bool cursor_or_pf_key(uint8_t final_byte, int mods, KeyModes modes, std::string& keys) {
    PcKey key;
    switch (final_byte) {
        case 'A':
            key = PcKey::Up;
            break;
        case 'B':
            key = PcKey::Down;
            break;
        case 'C':
            key = PcKey::Right;
            break;
        case 'D':
            key = PcKey::Left;
            break;
        case 'H':
            key = PcKey::Home;
            break;
        case 'F':
            key = PcKey::End;
            break;
        case 'E':
            key = PcKey::KeypadBegin;
            break;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            key = function_key(final_byte - 'P' + 1);
            break;
        default:
            return false;
    }
    pc_key_codes(key, mods, modes, keys);
    return true;
}

// The keys of the VT220 form CSI n ~.
void tilde_key(int n, int mods, KeyModes modes, std::string& keys) {
    auto give = [&](PcKey key) { pc_key_codes(key, mods, modes, keys); };
    switch (n) {
        case 1:
        case 7:
            return give(PcKey::Home);
        case 2:
            return give(PcKey::Insert);
        case 3:
            return give(PcKey::Delete);
        case 4:
        case 8:
            return give(PcKey::End);
        case 5:
            return give(PcKey::PageUp);
        case 6:
            return give(PcKey::PageDown);
        default:
            break;
    }
    if (n >= 11 && n <= 15)
        give(function_key(n - 10));
    else if (n >= 17 && n <= 21)
        give(function_key(n - 11));
    else if (n == 23 || n == 24)
        give(function_key(n - 12));
}

// A character typed with Alt: Ctrl Alt D, R and P are kestrel's own keys.
void alt_codes(uint8_t ch, std::string& keys) {
    if (ch < 0x20) {
        if (const std::optional<OwnKey> own =
                ctrl_alt_own_key(static_cast<uint8_t>(ch + 0x40), false)) {
            keys += own_key_code(*own);
            return;
        }
    }
    alt_char_codes(ch, keys);
}

}  // namespace

// A character typed with Alt that came as its eighth bit: Alt ESC is ESC and the ESC key, as
// ESC ESC gives it, and Ctrl Alt S and H the view's keys, as ESC Ctrl S and ESC Ctrl H give them.
void KeyDecoder::meta_codes(uint8_t byte, std::string& keys) {
    const uint8_t ch = byte & 0x7F;
    if (ch == kCtrlS || ch == kCtrlH) {
        view_key(ch == kCtrlS ? ViewKey::Line25 : ViewKey::LineMonitor, keys);
        return;
    }
    if (ch == kEsc) {
        keys += static_cast<char>(kEsc);
        keys += kEscAlone;
        return;
    }
    alt_codes(ch, keys);
}

namespace {

// The length of the UTF-8 character that `lead` begins, 0 for a byte that begins none.
int utf8_length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

constexpr char kPasteEnd[] = "\x1b[201~";
constexpr int kPasteEndLength = sizeof kPasteEnd - 1;

}  // namespace

void KeyDecoder::feed(uint8_t byte, uint64_t now_us, std::string& keys) {
    now_us_ = now_us;
    if (state_ != State::Paste && now_us >= deadline_us()) expire(now_us, keys);
    if (state_ == State::Utf8) {
        if ((byte & 0xC0) == 0x80) {
            in_utf8(byte, keys);
            return;
        }
        meta_bytes(keys);  // no character after all: each byte is a key of its own
    }
    if (byte == kEsc && state_ != State::Paste) {
        if (state_ == State::Escape)
            keys += static_cast<char>(kEsc);  // ESC ESC: the first is Alt ESC
        state_ = State::Escape;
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
        case State::Utf8:
            return;  // taken above
    }
}

uint64_t KeyDecoder::deadline_us() const {
    if (state_ == State::Ground || state_ == State::Paste) return kForever;
    return started_us_ + kEscTimeoutUs;
}

void KeyDecoder::expire(uint64_t now_us, std::string& keys) {
    if (now_us < deadline_us()) return;
    bool bare = seq_bytes_ == 0;
    if (state_ == State::Escape)
        keys += kEscAlone;
    else if (state_ == State::Csi && bare)
        keys += "\x1b[";  // Alt [
    else if (state_ == State::Ss3 && bare)
        keys += "\x1bO";  // Alt O
    else if (state_ == State::Utf8)
        meta_bytes(keys);
    state_ = State::Ground;
}

void KeyDecoder::ground(uint8_t byte, std::string& keys) {
    if (byte < 0x80) {
        keys += static_cast<char>(byte);
    } else if (const int length = utf8_length(byte)) {
        state_ = State::Utf8;
        started_us_ = now_us_;
        utf8_[0] = byte;
        utf8_have_ = 1;
        utf8_length_ = length;
    } else {
        meta_codes(byte, keys);
    }
}

void KeyDecoder::in_utf8(uint8_t byte, std::string& keys) {
    utf8_[utf8_have_++] = byte;
    if (utf8_have_ < utf8_length_) return;
    state_ = State::Ground;
    if (utf8_length_ > 2) return;  // above U+07FF: no key
    const uint32_t code = (utf8_[0] & 0x1Fu) << 6 | (byte & 0x3Fu);
    if (code <= 0xFF) meta_codes(static_cast<uint8_t>(code), keys);
}

void KeyDecoder::meta_bytes(std::string& keys) {
    state_ = State::Ground;
    for (int i = 0; i < utf8_have_; ++i)
        meta_codes(utf8_[i], keys);
    utf8_have_ = 0;
}

void KeyDecoder::after_escape(uint8_t byte, std::string& keys) {
    state_ = State::Ground;
    if (byte >= 0x80) {
        // Alt with a character outside ASCII: the character alone.
        ground(byte, keys);
        return;
    }
    switch (byte) {
        case '[':
            start_sequence(State::Csi);
            return;
        case 'O':
            start_sequence(State::Ss3);
            return;
        case kCtrlS:  // Ctrl Alt S
            view_key(ViewKey::Line25, keys);
            return;
        case kCtrlH:  // Ctrl Alt H
            view_key(ViewKey::LineMonitor, keys);
            return;
        default:
            alt_codes(byte, keys);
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
        if (byte >= 'A' && byte <= 'E')
            pc_key_codes(function_key(byte - 'A' + 1), 0, modes(), keys);
        return;
    }
    if (state_ == State::Csi && first && byte == '[') {
        state_ = State::LinuxFKey;
        return;
    }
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
        p = static_cast<uint16_t>(std::min(9999, p * 10 + (byte - '0')));
    } else if (byte == ';') {
        if (param_count_ == 0) param_count_ = 1;
        if (param_count_ == kMaxParams)
            malformed_ = true;
        else
            ++param_count_;
    } else if (byte < 0x40) {
        malformed_ = true;  // sub-parameters, private markers, intermediates
    } else {
        State was = state_;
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
    if (attribute_ < 64) attributes_seen_ |= uint64_t{1} << attribute_;
    attribute_ = 0;
    if (byte == ';') return;
    if (byte >= 0x40) {
        state_ = State::Ground;
        in_attributes_ = false;
        if (byte == 'c') {
            attributes_ = attributes_seen_;
            attributes_answered_ = true;
        }
    }
}

void KeyDecoder::finish_csi(uint8_t final_byte, std::string& keys) {
    const int mods = modifier_bits(param_count_ >= 2 ? params_[1] : 1);
    // A character key with its modifiers, as terminals that tell Ctrl Alt Shift D from Ctrl Alt D
    // send it: xterm's modifyOtherKeys (CSI 27 ; m ; c ~) and the CSI c ; m u form.
    const bool other_key = final_byte == 'u' || (final_byte == '~' && params_[0] == 27);
    if (other_key) {
        const int code = final_byte == 'u' ? params_[0] : params_[2];
        const bool ctrl_alt = (mods & (kKeyCtrl | kKeyAlt)) == (kKeyCtrl | kKeyAlt);
        if (ctrl_alt && !(mods & kKeyShift) && (code | 0x20) == 'h') {
            view_key(ViewKey::LineMonitor, keys);
            return;
        }
        if (ctrl_alt && code < 0x80) {
            if (const std::optional<OwnKey> own =
                    ctrl_alt_own_key(static_cast<uint8_t>(code), mods & kKeyShift))
                keys += own_key_code(*own);
        }
        return;
    }
    if (final_byte == '~') {
        if (params_[0] == 200) {
            state_ = State::Paste;
            paste_match_ = 0;
            return;
        }
        // In the crosshair Shift PgUp and Shift PgDn are the keypad's 9 and 3, shifted.
        if (mods == kKeyShift && (params_[0] == 5 || params_[0] == 6) && !crosshair_) {
            view_key(params_[0] == 5 ? ViewKey::PageUp : ViewKey::PageDown, keys);
            return;
        }
        tilde_key(params_[0], mods, modes(), keys);
        return;
    }
    if (final_byte == 'G') final_byte = 'E';  // the keypad 5 of the Linux console
    cursor_or_pf_key(final_byte, mods, modes(), keys);
}

void KeyDecoder::finish_ss3(uint8_t final_byte, std::string& keys) {
    // Older terminals put the modifier alone: ESC O 2 P.
    const int mods = modifier_bits(param_count_ >= 2 ? params_[1] : param_count_ ? params_[0] : 1);
    if (cursor_or_pf_key(final_byte, mods, modes(), keys)) return;
    // The application keypad.
    char ch = 0;
    if (final_byte == 'M')
        ch = '\r';
    else if (final_byte == 'X')
        ch = '=';
    else if (final_byte >= 'j' && final_byte <= 'y')
        ch = "*+,-./0123456789"[final_byte - 'j'];
    if (ch) keypad_codes(ch, mods, modes(), keys);
}

void KeyDecoder::in_paste(uint8_t byte, std::string& keys) {
    if (byte == static_cast<uint8_t>(kPasteEnd[paste_match_])) {
        if (++paste_match_ == kPasteEndLength) state_ = State::Ground;
        return;
    }
    // A false start of the terminator was pasted text after all.
    for (int i = 0; i < paste_match_; ++i)
        keys += kPasteEnd[i];
    paste_match_ = 0;
    if (byte == kEsc)
        paste_match_ = 1;
    else if (byte < 0x80)
        keys += static_cast<char>(byte);  // pasted text outside ASCII is dropped
}

}  // namespace kestrel
