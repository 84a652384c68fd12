// The Xmodem receiver of the whole program on the test machine, fed by a sender that sends any
// bytes whatever the answers. Checked: a file reported as saved, whole or partial, holds whole
// blocks, each the data of a block in the stream (128 or 1,024 bytes) with the right number
// whose complement and checksum or CRC are right: never a byte the checks did not vouch for.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"
#include "fuzz_check.h"
#include "host_run.h"
#include "support/screen_search.h"
#include "support/transfer_keys.h"
#include "transfer/crc16.h"

namespace {

using namespace kestrel;
using namespace kestrel::testing;

// Shift F4, the file, no command
const std::string kReceive = shift_f4_keys("IN.BIN\r\r");

// The data of every well-formed block in the stream, by block number: 128 bytes after SOH or
// 1,024 after STX, the number's complement right, and the checksum or the CRC-16 right.
std::map<uint8_t, std::set<std::string>> blocks_in(std::string_view s) {
    std::map<uint8_t, std::set<std::string>> blocks;
    for (size_t at = 0; at + 3 < s.size(); ++at) {
        if (s[at] != 0x01 && s[at] != 0x02) continue;
        const size_t n = s[at] == 0x01 ? 128 : 1024;
        const uint8_t number = static_cast<uint8_t>(s[at + 1]);
        if (static_cast<uint8_t>(s[at + 2]) != static_cast<uint8_t>(255 - number)) continue;
        if (at + 3 + n + 1 > s.size()) continue;
        const auto* d = reinterpret_cast<const uint8_t*>(s.data() + at + 3);
        uint8_t sum = 0;
        for (size_t k = 0; k < n; ++k)
            sum = static_cast<uint8_t>(sum + d[k]);
        const bool by_sum = sum == d[n];
        const bool by_crc =
            at + 3 + n + 2 <= s.size() && xmodem_crc16(d, n) == (d[n] << 8 | d[n + 1]);
        if (by_sum || by_crc) blocks[number].insert(std::string(s.substr(at + 3, n)));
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
    // The file is blocks 1, 2, 3, ... in order, each the data of a well-formed block of its
    // number: the places in the file a chain of them reaches.
    const auto blocks = blocks_in(host);
    // The numbers a chain can have reached each place with.
    std::vector<std::set<uint8_t>> reached(file.size() + 1);
    reached[0].insert(1);
    for (size_t at = 0; at < file.size(); at += 128) {
        for (const uint8_t number : reached[at]) {
            const auto found = blocks.find(number);
            if (found == blocks.end()) continue;
            for (const std::string& data : found->second) {
                if (at + data.size() > file.size() || file.compare(at, data.size(), data) != 0)
                    continue;
                reached[at + data.size()].insert(static_cast<uint8_t>(number + 1));
            }
        }
    }
    FUZZ_CHECK(!reached[file.size()].empty());
    return 0;
}
