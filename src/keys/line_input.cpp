// The line input of the dialogues: each line typed is kept as a history entry after the key
// messages, most recent first, and earlier lines come back with the arrow keys.
#include "core/program.h"
#include "keys/key_area.h"
#include "keys/key_messages.h"

namespace kestrel {

namespace {
constexpr const char kMessageNotFound[] = "Message not found.\r\n";
constexpr const char kCommandAborted[] = "\r\nCommand aborted\r\n\n";
}  // namespace

// Runs an edit of a new history entry and returns its tag and text. The text is a view into the
// record's key message area, not a copy, so it must be used before that area changes.
std::optional<LineEntry> KeyMessages::line_input() {
    p_.print_text("\x1Bw");
    KeyArea area(p_.record());
    begin_edit(Mode::LineInput, area.first_history());
    ed_.entry_shown = false;
    edit();
    // Printed ahead of both returns, so the sequence sent at the start has its counterpart even
    // when no line results.
    p_.print_text("\x1Bv");
    const int end = area.text_end(ed_.entry);
    // A line with no characters counts as no line: its end is where its text starts.
    if (!ed_.entry_shown || end == text_start()) return std::nullopt;
    const char* text = reinterpret_cast<const char*>(p_.record().key_message_area());
    return LineEntry{area[ed_.entry], std::string_view(text + text_start(),
                                                       static_cast<size_t>(end - text_start()))};
}

// No tag gives nullopt silently, while an unknown tag prints two messages and restarts.
std::optional<std::string_view> KeyMessages::find_entry(std::optional<uint8_t> tag) {
    if (!tag) return std::nullopt;
    KeyArea area(p_.record());
    const int pos = area.find_history(*tag);
    if (pos < 0) {
        p_.print_text(kMessageNotFound);
        p_.print_text(kCommandAborted);
        p_.jump(Entry::Restart);
    }
    const char* text = reinterpret_cast<const char*>(p_.record().key_message_area());
    // Skips the tag byte: with pos 40 and text end 45, the view holds the 4 characters from 41.
    return std::string_view(text + pos + 1, static_cast<size_t>(area.text_end(pos) - pos - 1));
}

OpenResult KeyMessages::prompt_open_file(const char* prompt, std::optional<LineEntry>* named) {
    p_.print_text(prompt);
    const std::optional<LineEntry> line = line_input();
    if (named) *named = line;
    if (!line) {
        p_.print_text(kCommandAborted);
        return OpenResult::Cancelled;
    }
    return p_.files().open_read_file(line->text) ? OpenResult::Opened : OpenResult::NotFound;
}

}  // namespace kestrel
