/*
 * Interprets a byte stream as a terminal would and keeps the resulting cells, cursor, title and
 * bell count for a test to inspect. feed gathers bytes in pending_ until they form one complete
 * unit, which put, csi, osc or feed itself then carries out, so a sequence or character may be
 * split over several calls. What is not recognised is added to `unknown`, where a test can find
 * it.
 */
#include "support/terminal_model.h"

#include <algorithm>
#include <cstdlib>

namespace kestrel::testing {

namespace {

// An empty parameter counts as 0, and the result has at least one element: "" gives {0} and "5;"
// gives {5, 0}. csi relies on this when it reads n[0] unchecked.
std::vector<int> numbers(std::string_view params) {
    std::vector<int> out;
    std::string current;
    for (char c : params) {
        if (c == ';') {
            out.push_back(current.empty() ? 0 : std::atoi(current.c_str()));
            current.clear();
        } else {
            current += c;
        }
    }
    out.push_back(current.empty() ? 0 : std::atoi(current.c_str()));
    return out;
}

size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    return 4;
}

}  // namespace

TerminalModel::TerminalModel(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<size_t>(cols * rows)) {}

void TerminalModel::feed(std::string_view bytes) {
    for (char c : bytes) {
        pending_ += c;
        const auto lead = static_cast<unsigned char>(pending_[0]);
        if (lead == 0x1B) {
            if (pending_.size() < 2) continue;
            if (pending_[1] == ']') {
                // A title sequence runs on until BEL; the 3 taken off below are ESC, ] and that
                // BEL.
                if (pending_.back() != '\a') continue;
                osc(std::string_view(pending_).substr(2, pending_.size() - 3));
                pending_.clear();
                continue;
            }
            if (pending_[1] != '[') {
                unknown.push_back(pending_);
                pending_.clear();
                continue;
            }
            const auto last = static_cast<unsigned char>(pending_.back());
            // The size matters because '[' (0x5B) itself lies in the range of final bytes, 0x40 to
            // 0x7E: without the check, ESC [ would already pass for a whole sequence.
            if (pending_.size() < 3 || last < 0x40 || last > 0x7E) continue;
            csi(std::string_view(pending_).substr(2, pending_.size() - 3), pending_.back());
        } else if (lead < 0x20) {
            if (lead == 0x07)
                ++bells;
            else if (lead == '\r')
                cursor_col = 0;
            else
                unknown.push_back(pending_);
        } else {
            if (pending_.size() < utf8_length(lead)) continue;
            put(pending_);
        }
        pending_.clear();
    }
}

void TerminalModel::put(std::string glyph) {
    Cell& c = cells_[cursor_row * cols_ + cursor_col];
    c.glyph = std::move(glyph);
    c.reverse = reverse_;
    c.dim = dim_;
    // Autowrap is off: the last column takes every further character.
    if (cursor_col < cols_ - 1) ++cursor_col;
}

void TerminalModel::csi(std::string_view params, char final_byte) {
    const std::string sequence = "\x1b[" + std::string(params) + final_byte;
    if (!params.empty() && params[0] == '?') {
        // Only mode 25 has a state here; 1049, 2004 and 7 are accepted without any effect on the
        // model.
        const int mode = std::atoi(std::string(params.substr(1)).c_str());
        if (mode == 25 && (final_byte == 'h' || final_byte == 'l'))
            cursor_visible = final_byte == 'h';
        else if (!(mode == 1049 || mode == 2004 || mode == 7))
            unknown.push_back(sequence);
        return;
    }
    // The space before q arrives as the last character of the parameters, and atoi stops at it: "4
    // " gives shape 4.
    if (final_byte == 'q' && !params.empty() && params.back() == ' ') {
        cursor_shape = std::atoi(std::string(params).c_str());
        return;
    }
    const std::vector<int> n = numbers(params);
    switch (final_byte) {
        case 'H':
            // Parameters count from 1 and cells from 0, and a missing or zero parameter means 1.
            // On 24 rows, 5;10 goes to row 4, column 9, and 99 is held at row 23.
            cursor_row = std::clamp(std::max(n[0], 1) - 1, 0, rows_ - 1);
            cursor_col = std::clamp((n.size() > 1 ? std::max(n[1], 1) : 1) - 1, 0, cols_ - 1);
            return;
        case 'J':
            // A break leads to the line after the switch that records the sequence as unknown; a
            // return marks it as handled.
            if (n[0] != 2) break;
            std::fill(cells_.begin(), cells_.end(), Cell{});
            return;
        case 'K':
            if (n[0] != 0) break;
            for (int c = cursor_col; c < cols_; ++c)
                cells_[cursor_row * cols_ + c] = Cell{};
            return;
        case 't':
            if (n.size() == 2 && n[1] == 0 && n[0] == 22) {
                titles_.push_back(title);
                return;
            }
            // Putting back a title when none was saved is recorded as unknown.
            if (n.size() == 2 && n[1] == 0 && n[0] == 23 && !titles_.empty()) {
                title = titles_.back();
                titles_.pop_back();
                return;
            }
            break;
        case 'm':
            // Parameters take effect from left to right, so 0;7 ends with reverse alone, and an
            // empty list, read as {0}, resets both attributes.
            for (int p : n) {
                if (p == 0)
                    reverse_ = dim_ = false;
                else if (p == 7)
                    reverse_ = true;
                else if (p == 2)
                    dim_ = true;
                else
                    unknown.push_back(sequence);
            }
            return;
        default:
            break;
    }
    unknown.push_back(sequence);
}

void TerminalModel::osc(std::string_view body) {
    if (body.substr(0, 2) == "2;")
        title = body.substr(2);
    else
        unknown.push_back("\x1b]" + std::string(body) + "\a");
}

std::string TerminalModel::text(int row) const {
    std::string out;
    // Counts bytes, not columns, because a glyph may take several bytes in UTF-8. It marks the end
    // of the last glyph that is not a blank.
    size_t kept = 0;
    for (int c = 0; c < cols_; ++c) {
        out += cell(row, c).glyph;
        if (cell(row, c).glyph != " ") kept = out.size();
    }
    out.resize(kept);
    return out;
}

}  // namespace kestrel::testing
