#pragma once
// The pieces of the ANSI mode's grammar that are not the Z19's: the control sequence that
// follows ESC [ (ECMA-48: parameter bytes 30h-3Fh, then intermediate bytes 20h-2Fh, then one
// final byte 40h-7Eh), the looks that select graphic rendition (SGR) asks for, and the decoding
// of UTF-8. The parser (z19_parser.h) reads the bytes and carries out what they mean.

#include <cstddef>
#include <cstdint>

namespace kestrel::ansi {

inline bool parameter_byte(uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
inline bool intermediate_byte(uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}
inline bool final_byte(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

// The bytes of a control sequence between ESC [ and its final byte, kept so that bytes that
// turn out to form no control sequence can be shown as the Z19 shows them.
class ControlSequence {
  public:
    // Longer than any sequence a program sends (an SGR of 24-bit colours on both planes).
    static constexpr size_t kLongest = 64;

    void clear() { size_ = 0; }
    // Takes a parameter or intermediate byte; false, taking nothing, when it cannot belong
    // there: a parameter byte after an intermediate byte, or one byte more than kLongest.
    bool take(uint8_t b) {
        if (size_ == kLongest) return false;
        if (parameter_byte(b) && size_ > 0 && intermediate_byte(bytes_[size_ - 1])) return false;
        bytes_[size_++] = b;
        return true;
    }
    const uint8_t* bytes() const { return bytes_; }
    size_t size() const { return size_; }

    // A private marker ('<', '=', '>', '?') as the first byte, 0 when there is none.
    uint8_t private_marker() const { return size_ > 0 && bytes_[0] >= 0x3C ? bytes_[0] : 0; }
    bool has_intermediates() const { return size_ > 0 && intermediate_byte(bytes_[size_ - 1]); }

    // The parameters in order, split at ';': empty ones are 0, values stop at 65535. A
    // parameter with sub-parameters (after ':', as in 38:2::255:0:0) says so in `has_sub`.
    struct Parameter {
        uint16_t value;
        bool has_sub;
    };
    template <class Visit>
    void for_each_parameter(Visit visit) const {
        size_t i = private_marker() ? 1 : 0;
        if (i == size_ || intermediate_byte(bytes_[i])) {
            visit(Parameter{0, false});
            return;
        }
        while (i <= size_) {
            uint32_t value = 0;
            bool sub = false;
            for (; i < size_ && bytes_[i] != ';' && !intermediate_byte(bytes_[i]); ++i) {
                if (bytes_[i] == ':') sub = true;
                if (!sub && bytes_[i] <= '9' && value < 65535)
                    value = value * 10 + (bytes_[i] - '0');
            }
            visit(Parameter{static_cast<uint16_t>(value > 65535 ? 65535 : value), sub});
            if (i == size_ || bytes_[i] != ';') return;
            ++i;
        }
    }

  private:
    uint8_t bytes_[kLongest];
    size_t size_ = 0;
};

// The looks SGR sets that the console shows. The Z19 has reverse video alone, so bold and
// underline are shown in reverse too (as programs such as less do on a terminal whose only
// highlight is standout); every other look and every colour is left out.
enum Look : uint8_t { kBold = 1, kUnderline = 2, kInverse = 4 };

struct Rendition {
    uint8_t looks;  // Look bits
    bool touched;   // the sequence named a look the console shows, or reset them all
};

// The looks after the SGR sequence `cs`, from `looks`.
inline Rendition select_rendition(const ControlSequence& cs, uint8_t looks) {
    Rendition r{looks, false};
    // The parameters that still belong to an extended colour: 38;5;N and 38;2;R;G;B, -1 before
    // the 5 or 2.
    int skip = 0;
    cs.for_each_parameter([&](ControlSequence::Parameter p) {
        if (skip == -1) {
            skip = p.value == 5 ? 1 : p.value == 2 ? 3 : 0;
            return;
        }
        if (skip > 0) {
            --skip;
            return;
        }
        auto set = [&](uint8_t look, bool on) {
            r.looks = static_cast<uint8_t>(on ? r.looks | look : r.looks & ~look);
            r.touched = true;
        };
        switch (p.value) {
            case 0:
                r.looks = 0;
                r.touched = true;
                break;
            case 1:
                set(kBold, true);
                break;
            case 4:
                set(kUnderline, true);
                break;
            case 7:
                set(kInverse, true);
                break;
            case 22:  // neither bold nor faint
                set(kBold, false);
                break;
            case 24:
                set(kUnderline, false);
                break;
            case 27:
                set(kInverse, false);
                break;
            case 38:  // extended foreground, background and underline colours
            case 48:
            case 58:
                if (!p.has_sub) skip = -1;
                break;
            default:
                break;
        }
    });
    return r;
}

// A UTF-8 character being put together, its first byte taken.
struct Utf8Character {
    uint32_t code = 0;
    uint8_t bytes[4] = {};
    uint8_t size = 0;  // bytes taken
    uint8_t need = 0;  // bytes in all

    // Starts with `lead`; false when it begins no character (a continuation byte, C0h, C1h,
    // F5h-FFh).
    bool start(uint8_t lead) {
        if (lead < 0xC2 || lead > 0xF4) return false;
        need = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        code = lead & (0x7F >> need);
        bytes[0] = lead;
        size = 1;
        return true;
    }
    // Takes the next byte; false when it cannot continue the character: not 80h-BFh, or a
    // second byte that would make an overlong form, a surrogate or a code past 10FFFFh.
    bool take(uint8_t b) {
        uint8_t low = 0x80, high = 0xBF;
        if (size == 1) {
            if (bytes[0] == 0xE0) low = 0xA0;
            if (bytes[0] == 0xED) high = 0x9F;
            if (bytes[0] == 0xF0) low = 0x90;
            if (bytes[0] == 0xF4) high = 0x8F;
        }
        if (b < low || b > high) return false;
        code = (code << 6) | (b & 0x3F);
        bytes[size++] = b;
        return true;
    }
    bool complete() const { return size == need; }
};

}  // namespace kestrel::ansi
