/*
 * Scans terminal output from front to back and describes the first thing that is not on a fixed
 * list of what kestrel itself sends; an empty result means that nothing else was found. Each
 * branch of first_foreign recognises one whole unit and moves `i` past it, and a unit cut off by
 * the end of the output counts as foreign. allowed_modes judges the parameters of mode sequences
 * for it.
 */
#include "support/terminal_output_check.h"

#include <algorithm>
#include <cstdio>

namespace kestrel::testing {

namespace {
// kestrel's own private modes, one or several (?1036;1039).
bool allowed_modes(std::string_view params) {
    if (params.empty() || params[0] != '?') return false;
    params.remove_prefix(1);
    for (;;) {
        // Without a further semicolon, find gives npos and min turns that into the end of the
        // text. For 1036;1039 the first pass checks 1036 and drops five characters, and the second
        // checks 1039 and returns true. An empty mode, as after a trailing semicolon, is not known
        // and refuses the whole list.
        const size_t end = std::min(params.find(';'), params.size());
        const std::string_view mode = params.substr(0, end);
        bool known = false;
        for (std::string_view m : {"25", "1049", "2004", "7", "80", "1", "1035", "1036", "1039"})
            known = known || mode == m;
        if (!known) return false;
        if (end == params.size()) return true;
        params.remove_prefix(end + 1);
    }
}

}  // namespace

std::string first_foreign(std::string_view out) {
    size_t i = 0;
    auto context = [&](size_t at) {
        std::string c;
        // Shows at most 24 bytes, the unprintable ones in hex: ESC [5n at offset 10 reads "at 10:
        // <1B>[5n".
        for (size_t k = at; k < out.size() && k < at + 24; ++k) {
            const unsigned char ch = static_cast<unsigned char>(out[k]);
            if (ch >= 0x20 && ch < 0x7F) {
                c += static_cast<char>(ch);
            } else {
                char hex[8];
                snprintf(hex, sizeof hex, "<%02X>", ch);
                c += hex;
            }
        }
        return "at " + std::to_string(at) + ": " + c;
    };
    while (i < out.size()) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if ((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == 0x07 || c == 0x08) {
            ++i;
        } else if (c == 0x1b) {
            if (i + 1 >= out.size()) return context(i);
            const char next = out[i + 1];
            // The keypad modes, which are complete after two bytes.
            if (next == '=' || next == '>') {
                i += 2;
                continue;
            }
            if (next == ']') {
                // kestrel's own title: OSC 2, printable ASCII, BEL.
                if (out.substr(i + 2, 2) != "2;") return context(i);
                // Skips ESC ] 2 and the semicolon.
                size_t k = i + 4;
                while (k < out.size() && out[k] >= 0x20 && out[k] < 0x7F)
                    ++k;
                if (k >= out.size() || out[k] != 0x07) return context(i);
                i = k + 1;
                continue;
            }
            if (next != '[') return context(i);
            size_t k = i + 2;
            while (k < out.size() &&
                   (out[k] == '?' || out[k] == ';' || (out[k] >= '0' && out[k] <= '9')))
                ++k;
            const std::string_view params = out.substr(i + 2, k - i - 2);
            if (k < out.size() && out[k] == ' ') ++k;  // cursor shape: CSI n SP q
            if (k >= out.size()) return context(i);
            const char final_byte = out[k];
            // The first group passes with any parameters, the second only with known private
            // modes: ESC [?25h is accepted, while ESC [4h and ESC [1;24r are foreign.
            const bool ok = std::string_view("HJKmq").find(final_byte) != std::string_view::npos ||
                            // set, reset, save and restore
                            (std::string_view("hlsr").find(final_byte) != std::string_view::npos &&
                             allowed_modes(params)) ||
                            (final_byte == 'c' && params.empty()) ||  // kestrel's own question
                            // the title saved and put back
                            (final_byte == 't' && (params == "22;0" || params == "23;0"));
            if (!ok) return context(i);
            i = k + 1;
        } else if (c >= 0xC2 && c <= 0xF4) {
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            // The shift leaves the lead byte's own data bits: 0x1F for two bytes, 0x0F for three,
            // 0x07 for four. C3 A9 starts as 3 and becomes 3 << 6 | 0x29, which is 0xE9.
            uint32_t code = c & (0x3F >> (length - 1));
            for (int k = 1; k < length; ++k) {
                if (i + k >= out.size()) return context(i);
                const unsigned char cont = static_cast<unsigned char>(out[i + k]);
                if ((cont & 0xC0) != 0x80) return context(i);
                code = code << 6 | (cont & 0x3F);
            }
            // C2 9B, for example, decodes to 0x9B, the single-character form of ESC [, which would
            // slip past the checks above.
            if (code < 0xA0) return context(i);  // C1 controls in UTF-8
            i += static_cast<size_t>(length);
        } else {
            return context(i);
        }
    }
    return {};
}

}  // namespace kestrel::testing
