#pragma once
// The key message area of a setup record as lists of texts, for setting it up and checking it.

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/setup_record.h"

namespace kestrel::testing {

struct AreaEntry {
    uint8_t tag;
    std::string text;
    friend bool operator==(const AreaEntry&, const AreaEntry&) = default;
    friend std::ostream& operator<<(std::ostream& os, const AreaEntry& e) {
        return os << "{" << static_cast<int>(e.tag) << ", \"" << e.text << "\"}";
    }
};

// The eight messages (tags 1 to 8), then the history entries, then blanks.
inline void set_key_area(SetupRecord& rec, const std::vector<std::string>& messages,
                         const std::vector<AreaEntry>& history) {
    std::string area(1, '\0');
    for (int i = 0; i < 8; ++i) {
        area += static_cast<char>(i + 1);
        if (i < static_cast<int>(messages.size())) area += messages[i];
        area += '\0';
    }
    for (const AreaEntry& e : history) {
        area += static_cast<char>(e.tag);
        area += e.text;
        area += '\0';
    }
    area.resize(SetupRecord::kKeyMessageAreaSize, ' ');
    std::memcpy(rec.key_message_area(), area.data(), area.size());
}

// Every entry of the area, messages first.
inline std::vector<AreaEntry> key_area_entries(const SetupRecord& rec) {
    const uint8_t* a = rec.key_message_area();
    int last = SetupRecord::kKeyMessageAreaSize - 1;
    while (last > 0 && a[last] != 0)
        --last;
    std::vector<AreaEntry> entries;
    for (int pos = 1; pos < last;) {
        AreaEntry e{a[pos], {}};
        for (++pos; a[pos] != 0; ++pos)
            e.text += static_cast<char>(a[pos]);
        ++pos;
        entries.push_back(e);
    }
    return entries;
}

inline std::vector<AreaEntry> history_entries(const SetupRecord& rec) {
    std::vector<AreaEntry> all = key_area_entries(rec);
    return std::vector<AreaEntry>(all.begin() + 8, all.end());
}

inline std::string key_message(const SetupRecord& rec, int n) {
    return key_area_entries(rec)[n - 1].text;
}

}  // namespace kestrel::testing
