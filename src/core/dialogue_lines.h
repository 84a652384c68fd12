#pragma once
// The line input of the dialogues: every line a dialogue asks for is edited with the one line
// editor and kept in its history (the key messages part gives it), and the file-name step of
// every file dialogue.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrel {

// A line that line_input gave: its history entry's tag and its text, which lies in the key
// message area and holds only until the area next changes.
struct LineEntry {
    uint8_t tag;
    std::string_view text;
};

enum class OpenResult : uint8_t { Cancelled, Opened, NotFound };

class DialogueLines {
  public:
    // Reads a line where the cursor stands, after the caller's prompt. None when the line is
    // left empty.
    virtual std::optional<LineEntry> line_input() = 0;
    // The text of the most recent history entry with this tag (after a later line_input has
    // moved the entries). None gives none; a tag not found aborts the command.
    virtual std::optional<std::string_view> find_entry(std::optional<uint8_t> tag) = 0;
    // The file-name step of a file dialogue: the prompt, a line, then the file opened for
    // reading. `line`, when given, gets the line that names the file.
    virtual OpenResult prompt_open_file(const char* prompt,
                                        std::optional<LineEntry>* line = nullptr) = 0;

  protected:
    ~DialogueLines() = default;
};

}  // namespace kestrel
