#pragma once
// The program on the test machine, not running, for calling the line editor directly. Keys
// are typed in chunks: the first at once, each further one when the editor waits for a key,
// so an ESC that ends a chunk is a lone ESC.

#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "keys/key_messages.h"
#include "support/key_area_text.h"
#include "support/test_machine.h"

namespace kestrel::testing {

// Editing keys as the keyboard delivers them.
inline const std::string kNulKey(1, '\0');
inline const std::string kUp =
    "\x1B"
    "A";
inline const std::string kDown =
    "\x1B"
    "B";
inline const std::string kRight =
    "\x1B"
    "C";
inline const std::string kLeft =
    "\x1B"
    "D";
inline const std::string kDeleteLine = "\x1BM";
inline const std::string kInsertKey = "\x1B@";
inline const std::string kDelKey = "\x7F";

inline std::string repeat(const std::string& keys, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += keys;
    return s;
}

struct EditorSession {
    TestMachine tm;
    Program program{tm.machine()};

    void type(const std::vector<std::string>& chunks) {
        for (size_t i = 0; i < chunks.size(); ++i) {
            if (i == 0)
                tm.type(chunks[0]);
            else
                tm.env.then([this, k = chunks[i]] { tm.type(k); });
        }
    }
    std::optional<AreaEntry> line_input(const std::vector<std::string>& chunks) {
        type(chunks);
        const std::optional<LineEntry> r = program.key_messages().line_input();
        if (!r) return std::nullopt;
        return AreaEntry{r->tag, std::string(r->text)};
    }
    std::vector<std::string> messages() {
        std::vector<std::string> m;
        for (int n = 1; n <= 8; ++n)
            m.push_back(key_message(program.record(), n));
        return m;
    }
    uint32_t bells() { return tm.machine().console().screen().bell_count; }
};

}  // namespace kestrel::testing
