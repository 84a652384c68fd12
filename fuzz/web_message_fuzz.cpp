// What a page may send kestrel's web front end, any bytes: the first byte sets the crosshair
// mode, the rest is one message. Checked: every key that comes out is one the program knows
// (ASCII, the ESC key typed alone, a crosshair code while that mode is on) or one of kestrel's
// own keys, and only a key message gives one of those; a paste gives only RETURN, tab and
// printable ASCII, so that it never starts a command; a message gives at most a few codes for
// each of its bytes.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "ui/key_table.h"
#include "ui/web/web_keys.h"

namespace {

bool crosshair_code(uint8_t k) {
    const uint8_t base = k & ~0x40;
    return (base >= 0xA5 && base <= 0xA9) || (base >= 0xB1 && base <= 0xB9);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool crosshair = data[0] & 1;
    const std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string keys;
    kestrel::page_message_keys(message, kestrel::KeyModes{crosshair}, keys);
    FUZZ_CHECK(keys.size() <= 8 + 2 * message.size());
    const bool paste = !message.empty() && message[0] == 'P';
    for (char c : keys) {
        const auto k = static_cast<uint8_t>(c);
        if (paste) {
            FUZZ_CHECK(c == '\r' || c == '\t' || (k >= 0x20 && k < 0x7F));
            continue;
        }
        FUZZ_CHECK(k < 0x80 || c == kestrel::kEscAlone || kestrel::own_key_of(c) ||
                   (crosshair && crosshair_code(k)));
    }
    if (!paste && !keys.empty()) FUZZ_CHECK(message[0] == 'K');
    return 0;
}
