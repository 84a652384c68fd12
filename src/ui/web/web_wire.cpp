/*
 * Builds and reads the messages between server and page, as plain functions without state. A
 * message starts with a byte that tells its kind; towards the page binary data follows, from the
 * page text. The screen travels as groups of neighbouring lines, each packed by pack_bits, and
 * apply_rows_message undoes what rows_message made.
 */
#include "ui/web/web_wire.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kestrel {

namespace {

constexpr uint8_t kVersion = 1;
constexpr size_t kLineBytes = ScreenPicture::kStride;

// Red, green, blue; the top byte is dropped: FF336699h gives 33h 66h 99h.
void put_colour(uint32_t argb, std::string& out) {
    out += static_cast<char>(argb >> 16 & 0xFF);
    out += static_cast<char>(argb >> 8 & 0xFF);
    out += static_cast<char>(argb & 0xFF);
}

}  // namespace

// A count byte n below 128 stands before n + 1 bytes as they are, one above 128 before a byte to
// repeat 257 - n times. A B C C C becomes 1 A B 254 C. Runs and literals end at 128 bytes, which
// keeps the count in one byte.
void pack_bits(const uint8_t* data, size_t size, std::string& out) {
    size_t i = 0;
    while (i < size) {
        size_t run = 1;
        while (i + run < size && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 2) {
            out += static_cast<char>(257 - run);
            out += static_cast<char>(data[i]);
            i += run;
            continue;
        }
        // Bytes as they are, up to the next run of three (a run of two costs as much either way).
        size_t literal = 1;
        while (i + literal < size && literal < 128) {
            const size_t j = i + literal;
            if (j + 2 < size && data[j] == data[j + 1] && data[j] == data[j + 2]) break;
            ++literal;
        }
        out += static_cast<char>(literal - 1);
        out.append(reinterpret_cast<const char*>(data + i), literal);
        i += literal;
    }
}

// Checks each count against both the input left and the room left before it copies. On failure
// `out` may be partly written and `used` is unchanged.
bool unpack_bits(std::string_view packed, uint8_t* out, size_t size, size_t& used) {
    size_t in = 0;
    size_t done = 0;
    while (done < size) {
        if (in >= packed.size()) return false;
        const auto n = static_cast<uint8_t>(packed[in++]);
        if (n < 128) {
            const size_t count = n + 1u;
            if (in + count > packed.size() || done + count > size) return false;
            std::memcpy(out + done, packed.data() + in, count);
            in += count;
            done += count;
        } else if (n > 128) {
            const size_t count = 257u - n;
            if (in >= packed.size() || done + count > size) return false;
            std::memset(out + done, static_cast<uint8_t>(packed[in++]), count);
            done += count;
        } else {
            return false;  // 128 is no count
        }
    }
    used = in;
    return true;
}

std::string rows_message(const ScreenPicture& picture, const PictureLines& lines) {
    std::string out;
    int y = 0;
    while (y < ScreenPicture::kHeight) {
        if (!lines[y]) {
            ++y;
            continue;
        }
        int end = y;
        while (end < ScreenPicture::kHeight && lines[end])
            ++end;
        if (out.empty()) out += static_cast<char>(WireType::Rows);
        out += static_cast<char>(y);
        out += static_cast<char>(end - y);
        pack_bits(picture.line(y), static_cast<size_t>(end - y) * kLineBytes, out);
        y = end;
    }
    return out;
}

std::string whole_screen_message(const ScreenPicture& picture) {
    return rows_message(picture, PictureLines{}.set());
}

bool apply_rows_message(std::string_view message, ScreenPicture& picture) {
    if (message.empty() || static_cast<uint8_t>(message[0]) != static_cast<uint8_t>(WireType::Rows))
        return false;
    // Works on a copy, so a message that proves bad halfway leaves the picture untouched.
    ScreenPicture out = picture;
    size_t at = 1;
    while (at < message.size()) {
        if (at + 2 > message.size()) return false;
        const int first = static_cast<uint8_t>(message[at]);
        const int count = static_cast<uint8_t>(message[at + 1]);
        at += 2;
        if (count < 1 || first + count > ScreenPicture::kHeight) return false;
        size_t used = 0;
        if (!unpack_bits(message.substr(at), out.line(first),
                         static_cast<size_t>(count) * kLineBytes, used))
            return false;
        at += used;
    }
    picture = out;
    return true;
}

std::string hello_message(const FramePalette& palette, bool read_only) {
    std::string out;
    out += static_cast<char>(WireType::Hello);
    out += static_cast<char>(kVersion);
    out += static_cast<char>(read_only ? 1 : 0);
    put_colour(palette.lit, out);
    put_colour(palette.dark, out);
    put_colour(palette.dim, out);
    return out;
}

// Bytes outside printable ASCII become a space each, so a character of two UTF-8 bytes gives two
// spaces.
std::string status_message(std::string_view text) {
    std::string out(1, static_cast<char>(WireType::Status));
    for (char c : text)
        out += (c >= 0x20 && c < 0x7F) ? c : ' ';
    return out;
}

std::string one_byte_message(WireType type) {
    return std::string(1, static_cast<char>(type));
}

// A key is 'K', the modifiers in decimal, a tab, the code, a tab and the key: "K5\tKeyA\ta" gives
// mods 5, code KeyA and key a. The code may be empty, and the key is all that follows the second
// tab.
std::optional<PageMessage> read_page_message(std::string_view message) {
    if (message.empty()) return std::nullopt;
    PageMessage m;
    if (message[0] == 'P') {
        m.kind = PageMessage::Kind::Paste;
        m.text = std::string(message.substr(1));
        return m;
    }
    if (message[0] != 'K') return std::nullopt;
    const size_t tab1 = message.find('\t', 1);
    if (tab1 == std::string_view::npos) return std::nullopt;
    const size_t tab2 = message.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return std::nullopt;
    const std::string_view mods = message.substr(1, tab1 - 1);
    int value = 0;
    const auto [end, error] = std::from_chars(mods.data(), mods.data() + mods.size(), value);
    // The number must fill its field and lie from 0 to 15, so "5x" and an empty field are refused.
    if (error != std::errc() || end != mods.data() + mods.size() || value < 0 || value > 15)
        return std::nullopt;
    m.key.mods = value;
    m.key.code = std::string(message.substr(tab1 + 1, tab2 - tab1 - 1));
    m.key.key = std::string(message.substr(tab2 + 1));
    return m;
}

}  // namespace kestrel
