// The Xmodem receiver of the whole program on the test machine, fed by a sender that sends any
// bytes whatever the answers. Checked: a file reported as saved, whole or partial, holds whole
// blocks, each the 128 data bytes of a block in the stream with the right number whose
// complement and checksum are right: never a byte the checksums did not vouch for.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "core/program.h"
#include "fuzz_check.h"
#include "host_run.h"
#include "support/screen_search.h"
#include "support/transfer_keys.h"

namespace {

using namespace kestrel;
using namespace kestrel::testing;

// Shift F4, the file, no command
const std::string kReceive = shift_f4_keys("IN.BIN\r\r");

// The data of every well-formed block in the stream, by block number.
std::map<uint8_t, std::set<std::string>> blocks_in(std::string_view s) {
    std::map<uint8_t, std::set<std::string>> blocks;
    for (size_t at = 0; at + 132 <= s.size(); ++at) {
        if (s[at] != 0x01) continue;
        const uint8_t number = static_cast<uint8_t>(s[at + 1]);
        if (static_cast<uint8_t>(s[at + 2]) != static_cast<uint8_t>(255 - number)) continue;
        uint8_t sum = 0;
        for (size_t k = 0; k < 128; ++k)
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(s[at + 3 + k]));
        if (sum == static_cast<uint8_t>(s[at + 131]))
            blocks[number].insert(std::string(s.substr(at + 3, 128)));
    }
    return blocks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16 * 1024) return 0;
    const size_t piece = data[0] + 1u;
    const std::string_view host(reinterpret_cast<const char*>(data + 1), size - 1);

    ProgramSession s;
    s.program.record()[Field::protocol] = kProtocolXmodem;
    s.tm.env.then([&] { s.tm.type(kReceive); });
    kestrel::fuzz::run_host(s, host, piece, 1 << 30, 0);

    if (!printed(s.tm, "File saved") && !printed(s.tm, "Partial file saved")) return 0;
    const std::string file = s.tm.dir.read("IN.BIN");
    FUZZ_CHECK(file.size() % 128 == 0);
    const auto blocks = blocks_in(host);
    for (size_t i = 0; i < file.size() / 128; ++i) {
        const auto found = blocks.find(static_cast<uint8_t>(i + 1));
        FUZZ_CHECK(found != blocks.end() && found->second.count(file.substr(i * 128, 128)) == 1);
    }
    return 0;
}
