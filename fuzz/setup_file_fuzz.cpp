// The setup file loader on a file of any length and content. The program starts with it,
// then Shift F1 saves the setup. Checked: the record in memory keeps its layout word, every
// hook slot holds a routine that slot may hold, the key message area is intact, the saved
// file is one whole record, and starting from the saved file and saving again gives the same
// bytes.
#include <string>

#include "core/program.h"
#include "fuzz_check.h"
#include "support/program_session.h"

namespace {

using namespace kestrel;
using namespace kestrel::testing;

constexpr char kSaveKeys[] =
    "\x1B"
    "1Ay";

void check_record(const SetupRecord& rec) {
    const SetupRecord built_in;
    FUZZ_CHECK(rec.format() == SetupRecord::kFormat);
    for (Slot s : kAllSlots) {
        const uint16_t code = rec.hook_code(s);
        FUZZ_CHECK(code == built_in.hook_code(s) || is_routine_code(code));
    }
    FUZZ_CHECK(rec.key_messages_intact());
    FUZZ_CHECK(rec[Field::next_tag] != 0);
}

// Starts the program on `file` as its setup file, saves the setup and returns what was saved.
std::string start_and_save(const std::string& file, bool check) {
    ProgramSession s;
    s.tm.dir.write("KSTKEY.DAT", file);
    s.tm.env.then([&] { s.tm.type("q"); });  // the key an older layout's message waits for
    s.tm.env.then([&] {
        if (check) check_record(s.program.record());
        s.tm.type(kSaveKeys);
    });
    s.tm.env.then([] {});
    if (s.run()) return {};  // the program ended: the file could not be read
    return s.tm.dir.read("KSTKEY.DAT");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2 * SetupRecord::kSize) return 0;
    const std::string file(reinterpret_cast<const char*>(data), size);
    const std::string saved = start_and_save(file, true);
    if (saved.empty()) return 0;
    FUZZ_CHECK(saved.size() == SetupRecord::kSize);
    FUZZ_CHECK(start_and_save(saved, false) == saved);
    return 0;
}
