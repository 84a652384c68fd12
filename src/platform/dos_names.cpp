#include "platform/dos_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/dos_files.h"

namespace kestrel {

namespace {

constexpr size_t kNameField = 8;
constexpr size_t kExtField = 3;
constexpr size_t kShortStem = 6;  // leaves room for "~" and a one-digit number

// A name and an extension as a file control block holds them: blank-padded, upper case.
using FcbName = std::array<char, kNameField + kExtField>;

// Fills `field` from `text` as MS-DOS parses a name into a file control block: "*" turns the
// rest of the field into "?", characters beyond the field's width are dropped.
void fill_field(std::string_view text, char* field, size_t width) {
    for (size_t pos = 0, i = 0; i < text.size() && pos < width; ++i) {
        if (text[i] == '*') {
            while (pos < width)
                field[pos++] = '?';
            return;
        }
        field[pos++] = to_upper_ascii(text[i]);
    }
}

FcbName to_fcb(std::string_view name) {
    FcbName fcb;
    fcb.fill(' ');
    size_t dot = name.find('.');
    fill_field(name.substr(0, dot), fcb.data(), kNameField);
    if (dot != std::string_view::npos) {
        std::string_view ext = name.substr(dot + 1);
        fill_field(ext.substr(0, ext.find('.')), fcb.data() + kNameField, kExtField);
    }
    return fcb;
}

// Name characters of a shortened name: those MS-DOS accepts, but only from the ASCII range,
// since a host name's higher bytes are UTF-8 and would show as nonsense on the Z-100.
bool is_short_name_char(unsigned char c) {
    return c < 0x80 && is_dos_name_char(c);
}

std::string valid_prefix(std::string_view text, size_t max) {
    std::string out;
    for (char c : text) {
        if (out.size() == max) break;
        if (is_short_name_char(static_cast<unsigned char>(c))) out += to_upper_ascii(c);
    }
    return out;
}

// The number a numbered short name carries, after "~".
std::string numbered(const std::string& stem, const std::string& ext, unsigned n) {
    const std::string tail = "~" + std::to_string(n);
    std::string out = stem.substr(0, std::min(stem.size(), kNameField - tail.size())) + tail;
    if (!ext.empty()) out += "." + ext;
    return out;
}

}  // namespace

bool is_dos_name_char(unsigned char c) {
    if (c >= 0x80) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

bool has_wildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

char to_upper_ascii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string to_upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = to_upper_ascii(c);
    return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (to_upper_ascii(a[i]) != to_upper_ascii(b[i])) return false;
    }
    return true;
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name83) {
    FcbName want = to_fcb(pattern);
    FcbName have = to_fcb(name83);
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] != '?' && want[i] != have[i]) return false;
    }
    return true;
}

bool is_dos_83_name(std::string_view name) {
    size_t dot = name.find('.');
    std::string_view stem = name.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (stem.empty() || stem.size() > kNameField) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > kExtField)) return false;
    for (std::string_view part : {stem, ext}) {
        for (char c : part) {
            if (!is_short_name_char(static_cast<unsigned char>(c))) return false;
        }
    }
    return true;
}

// A host name that is no 8.3 name, or whose 8.3 name another one of the directory has
// already, is numbered as MS-DOS numbers long names: up to six of its name characters, "~"
// and the first number from 1 that no other name has (fewer name characters once the number
// needs the room), and up to three characters of its last extension: "Makefile.orig" ->
// "MAKEFI~1.ORI". Leading dots are skipped, so that ".profile" shows its name rather than an
// empty one.
std::vector<std::string> dos_short_names(const std::vector<std::string>& host_names) {
    std::vector<std::string> out(host_names.size());
    std::unordered_set<std::string> taken;
    for (size_t i = 0; i < host_names.size(); ++i) {
        if (!is_dos_83_name(host_names[i])) continue;
        std::string upper = to_upper_ascii(host_names[i]);
        if (taken.insert(upper).second) out[i] = std::move(upper);
    }
    for (size_t i = 0; i < host_names.size(); ++i) {
        if (!out[i].empty()) continue;
        std::string_view base = host_names[i];
        while (!base.empty() && base.front() == '.')
            base.remove_prefix(1);
        const size_t dot = base.rfind('.');
        const std::string stem =
            valid_prefix(dot == std::string_view::npos ? base : base.substr(0, dot), kShortStem);
        const std::string ext = dot == std::string_view::npos
                                    ? std::string()
                                    : valid_prefix(base.substr(dot + 1), kExtField);
        for (unsigned n = 1; out[i].empty(); ++n) {
            std::string name = numbered(stem, ext, n);
            if (taken.insert(name).second) out[i] = std::move(name);
        }
    }
    return out;
}

}  // namespace kestrel
