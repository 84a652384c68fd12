/*
 * Turns a block 0 into name, size, time and mode and back, and reduces a sender's path to a local
 * file name. Parsing reads the fields left to right and stops at the first bad one, keeping those
 * before it. The functions share no state; the receiver parses first, then passes the name on for
 * reduction.
 */
#include "transfer/ymodem_header.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos_files.h"
#include "platform/dos_names.h"

namespace kestrel {

namespace {

// The number that starts `text` at `pos` in base 8 or 10, its digits passed; none when there
// are no digits or it does not fit in 63 bits.
std::optional<uint64_t> take_number(std::string_view text, size_t& pos, unsigned base) {
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    uint64_t value = 0;
    size_t digits = 0;
    bool fits = true;
    for (; pos < text.size(); ++pos, ++digits) {
        const char c = text[pos];
        if (c < '0' || c >= static_cast<char>('0' + base)) break;
        const unsigned d = static_cast<unsigned>(c - '0');
        // Tested by division, so the test itself cannot overflow. Once a number is too big its
        // remaining digits are still passed, leaving `pos` behind it.
        if (value > (static_cast<uint64_t>(INT64_MAX) - d) / base) fits = false;
        if (fits) value = value * base + d;
    }
    if (digits == 0 || !fits) return std::nullopt;
    return value;
}

}  // namespace

YmodemHeader parse_ymodem_header(const uint8_t* data, size_t n) {
    YmodemHeader h;
    const char* text = reinterpret_cast<const char*>(data);
    const size_t name_end = strnlen(text, n);
    h.name.assign(text, name_end);
    // No NUL within the n bytes, or nothing after it: only the name is known.
    if (name_end + 1 >= n) return h;
    const std::string_view fields(text + name_end + 1,
                                  strnlen(text + name_end + 1, n - name_end - 1));
    size_t pos = 0;
    const std::optional<uint64_t> size = take_number(fields, pos, 10);
    if (!size) return h;
    // A size beyond 32 bits stays unset, so the receiver does not cut the data at a length; the
    // time is still read.
    if (*size <= UINT32_MAX) h.size = static_cast<uint32_t>(*size);
    if (pos < fields.size() && fields[pos] != ' ') return h;
    const std::optional<uint64_t> time = take_number(fields, pos, 8);
    if (!time) return h;
    h.time = static_cast<int64_t>(*time);
    if (pos < fields.size() && fields[pos] != ' ') return h;
    if (const std::optional<uint64_t> mode = take_number(fields, pos, 8); mode && *mode <= 0177777)
        h.mode = static_cast<uint32_t>(*mode);
    return h;
}

bool format_ymodem_header(std::string_view name, uint32_t size, std::optional<int64_t> time,
                          uint32_t mode, uint8_t* out, size_t n) {
    // Cleared before the fit is tested: after a false return the block is all NUL, which parses as
    // the end of a batch.
    std::memset(out, 0, n);
    char fields[64];
    const int length =
        std::snprintf(fields, sizeof fields, "%lu %llo %o", static_cast<unsigned long>(size),
                      static_cast<unsigned long long>(time && *time > 0 ? *time : 0),
                      static_cast<unsigned>(mode));
    // Both NULs count: with n = 128 and "1024 0 100644" (13 characters), a name may have up to
    // 113.
    if (length < 0 || name.size() + 1 + static_cast<size_t>(length) + 1 > n) return false;
    std::memcpy(out, name.data(), name.size());
    std::memcpy(out + name.size() + 1, fields, static_cast<size_t>(length));
    return true;
}

std::string ymodem_local_name(std::string_view sent) {
    const size_t cut = sent.find_last_of("/\\:");
    const std::string_view last = cut == std::string_view::npos ? sent : sent.substr(cut + 1);
    if (is_dos_83_name(last)) return std::string(last);
    bool any = false;
    for (char c : last) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80 && is_dos_name_char(u)) any = true;
    }
    // The empty result makes the receiver use its fallback name.
    if (!any) return {};
    return dos_short_names({std::string(last)})[0];
}

}  // namespace kestrel
