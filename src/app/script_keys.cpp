/*
 * Looks a key's name up in a fixed table and gives the bytes that typing it puts in the keyboard
 * queue.
 */
#include "app/script_keys.h"

#include <algorithm>
#include <cctype>

namespace kestrel {

namespace {

struct NamedKey {
    // Held in upper case, as the lookup folds the asked name to upper case and not this one.
    const char* name;
    // A hex escape takes every hex digit after it, so the literal is split where the next
    // character is one: F9 is ESC, 0, I. Before J or ~ no split is needed.
    const char* codes;
};

// Shift F0 is EXIT, Shift F11 the setup screen, F0 the key editor, F11 the special menu.
constexpr NamedKey kKeys[] = {
    {"F0", "\x1BJ"},
    {"F1", "\x1BS"},
    {"F2", "\x1BT"},
    {"F3", "\x1BU"},
    {"F4", "\x1BV"},
    {"F5", "\x1BW"},
    {"F6", "\x1BP"},
    {"F7", "\x1BQ"},
    {"F8", "\x1BR"},
    {"F9",
     "\x1B"
     "0I"},
    {"F10",
     "\x1B"
     "0J"},
    {"F11",
     "\x1B"
     "0K"},
    {"F12",
     "\x1B"
     "0L"},
    {"SHIFT F0",
     "\x1B"
     "E"},
    {"SHIFT F1",
     "\x1B"
     "1A"},
    {"SHIFT F2",
     "\x1B"
     "1B"},
    {"SHIFT F3",
     "\x1B"
     "1C"},
    {"SHIFT F4",
     "\x1B"
     "1D"},
    {"SHIFT F5",
     "\x1B"
     "1E"},
    {"SHIFT F6",
     "\x1B"
     "1F"},
    {"SHIFT F7",
     "\x1B"
     "1G"},
    {"SHIFT F8",
     "\x1B"
     "1H"},
    {"SHIFT F9",
     "\x1B"
     "1I"},
    {"SHIFT F10",
     "\x1B"
     "1J"},
    {"SHIFT F11",
     "\x1B"
     "1K"},
    {"SHIFT F12",
     "\x1B"
     "1L"},
    {"HELP", "\x1B~"},
    {"HOME", "\x1BH"},
    {"UP",
     "\x1B"
     "A"},
    {"DOWN",
     "\x1B"
     "B"},
    {"RIGHT",
     "\x1B"
     "C"},
    {"LEFT",
     "\x1B"
     "D"},
    {"ICHR", "\x1B@"},
    {"DELETE LINE", "\x1BM"},
    {"BREAK", "\x1B|"},
    {"DELETE", "\x7F"},
    {"RETURN", "\r"},
    {"TAB", "\t"},
    {"ESC", "\x1B\x06"},
    {"BACKSPACE", "\b"},
    {"LINE FEED", "\n"},
};

}  // namespace

std::optional<std::string> z100_key_codes(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const NamedKey& key : kKeys)
        if (upper == key.name) return std::string(key.codes);
    return std::nullopt;
}

}  // namespace kestrel
