#pragma once
// Rows of a captured screen (tmux, a window's text), as a failing test shows them and looks
// through them.

#include <string>
#include <vector>

namespace kestrel::testing {

// Each row with its number before it, one a line.
inline std::string listing(const std::vector<std::string>& rows) {
    std::string text;
    for (size_t row = 0; row < rows.size(); ++row)
        text += std::to_string(row) + ": " + rows[row] + "\n";
    return text;
}

// Whether a row holds `text` anywhere in it.
inline bool has_row(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace kestrel::testing
